// The operations on dates, numbers and amounts: a date checked, masked and shown as JJ/MM/AAAA, an
// amount written with its currency, a number box read and shown as it is typed.

#include "catalogue/operations_formats.hpp"

#include "appel/operations_interne.hpp"
#include "catalogue/formats.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;
using interne::verificationEnJson;

// Hands the typed text to validerDateFr and passes its verdict through verificationEnJson
// unchanged, so this reply and the one for dates being typed share one shape.
json::object opValiderDateFr(const Arguments& a) { return verificationEnJson(validerDateFr(a.texte("texte"))); }

// Same reply shape as the full check; `obligatoire` is passed on so the checker can treat an empty
// box as an error only when a date is required.
json::object opValiderDateEnCours(const Arguments& a) {
  return verificationEnJson(validerDateEnCours(a.texte("texte"), a.booleen("obligatoire")));
}

json::object opMasquerDateFr(const Arguments& a) { return {{"ok", true}, {"texte", masquerDateFr(a.texte("texte"))}}; }

// The 64-bit cursor is clamped to -1..100 before it is narrowed to int, so an out-of-range
// position cannot overflow the cast: 5000 becomes 100 and -7 becomes -1.
json::object opSegmentDate(const Arguments& a) {
  const std::int64_t position = a.entier("position");
  const Segment s = segmentDate(position > 100 ? 100 : static_cast<int>(position < -1 ? -1 : position));
  return {{"ok", true}, {"debut", s.debut}, {"fin", s.fin}};
}

json::object opIsoVersFr(const Arguments& a) { return {{"ok", true}, {"texte", isoVersFr(a.texte("texte"))}}; }

// Checks the local date itself before formatting it. The `||` chain stops at the first failure, so
// joursDansMois only ever sees a year in 1..9999 and a month in 1..12. A month of 13 is refused
// without that call, and a 31st of April is refused by the day bound.
json::object opAujourdhuiFr(const Arguments& a) {
  const std::int64_t annee = a.entier("annee");
  const std::int64_t mois = a.entier("mois");
  const std::int64_t jour = a.entier("jour");
  if (annee < 1 || annee > 9999 || mois < 1 || mois > 12 || jour < 1 ||
      jour > joursDansMois(static_cast<int>(annee), static_cast<int>(mois))) {
    return echec("La date locale donnée n'existe pas.");
  }
  return {{"ok", true},
          {"texte", aujourdhuiFr(static_cast<int>(annee), static_cast<int>(mois), static_cast<int>(jour))}};
}

// An absent `valeur` reaches formaterMontant as a null JSON value rather than as a missing
// argument. The currency label falls back to "FCFA".
json::object opFormaterMontant(const Arguments& a) {
  const json::value* valeur = a.valeur("valeur");
  return {{"ok", true},
          {"texte", formaterMontant(valeur != nullptr ? *valeur : json::value(), a.texte("devise", "FCFA"))}};
}

// As for amounts, an absent `valeur` becomes a null JSON value. `focus` lets the same stored value
// be shown differently while the box is being edited.
json::object opAfficherNombreSaisi(const Arguments& a) {
  const json::value* valeur = a.valeur("valeur");
  return {{"ok", true},
          {"texte", afficherNombreSaisi(valeur != nullptr ? *valeur : json::value(), a.booleen("focus"))}};
}

// The raw box content goes straight to lireNombreSaisi; the reply carries whatever JSON value it
// returns (an integer or empty text, per the table).
json::object opLireNombreSaisi(const Arguments& a) {
  return {{"ok", true}, {"valeur", lireNombreSaisi(a.texte("texte"))}};
}

}  // namespace

// Each entry gives the name, description, arguments (name, type, required flag, description),
// reply shape and handler. `nombre` in the counter table is the one optional argument there, and
// it has a default.
std::vector<Operation> operationsFormats() {
  return {
      {"validerDateFr",
       "Vérification complète d'une date JJ/MM/AAAA.",
       {{"texte", A::texte, true, "texte saisi"}},
       "{ok, valide, iso?, message?}",
       opValiderDateFr},
      {"validerDateEnCours",
       "Vérification pendant la saisie d'une date.",
       {{"texte", A::texte, true, "texte saisi"}, {"obligatoire", A::booleen, true, "la date est-elle exigée"}},
       "{ok, valide, iso?, message?}",
       opValiderDateEnCours},
      {"masquerDateFr",
       "Masque de saisie d'une case date.",
       {{"texte", A::texte, true, "contenu brut de la case"}},
       "{ok, texte}",
       opMasquerDateFr},
      {"segmentDate",
       "Segment jour, mois ou année sous le curseur.",
       {{"position", A::entier, true, "position du curseur"}},
       "{ok, debut, fin}",
       opSegmentDate},
      {"isoVersFr",
       "Forme JJ/MM/AAAA d'une date ISO ; autre texte inchangé.",
       {{"texte", A::texte, true, "texte"}},
       "{ok, texte}",
       opIsoVersFr},
      {"aujourdhuiFr",
       "Date locale en JJ/MM/AAAA.",
       {{"annee", A::entier, true, "année locale"},
        {"mois", A::entier, true, "mois, 1 à 12"},
        {"jour", A::entier, true, "jour du mois"}},
       "{ok, texte}",
       opAujourdhuiFr},
      {"formaterMontant",
       "Texte d'un montant arrondi à l'unité, groupé par trois, suivi de la devise.",
       {{"valeur", A::valeur, true, "valeur lue comme nombre (0 sinon)"},
        {"devise", A::texte, false, "libellé de devise, \"FCFA\" par défaut"}},
       "{ok, texte}",
       opFormaterMontant},
      {"afficherNombreSaisi",
       "Texte montré dans une case nombre.",
       {{"valeur", A::valeur, true, "valeur stockée"}, {"focus", A::booleen, true, "la case a-t-elle le focus"}},
       "{ok, texte}",
       opAfficherNombreSaisi},
      {"lireNombreSaisi",
       "Valeur d'une case nombre après une frappe : entier ou texte vide.",
       {{"texte", A::texte, true, "contenu brut de la case"}},
       "{ok, valeur}",
       opLireNombreSaisi},
  };
}

}  // namespace tavrin
