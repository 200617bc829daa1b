/*
 * Derives a deposit ticket's money figures from its lines and renders those lines as text.
 * aDesLignes chooses between the lines path and the single quantity × unit price path for
 * totalDuTicket, verifierLignes and appliquerLignes alike. montantDeLigne is the one place a line
 * amount is computed: each factor is floored at zero and the result rounded to whole francs. The
 * total, the discount check, the text rendering and the stored montant therefore all agree.
 * appliquerLignes writes the derived fields back into the ticket.
 */
#include "catalogue/lignes.hpp"

#include "catalogue/formats.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

// Returns null when the member is missing or is not a list; callers that dereference the result
// check aDesLignes first.
const json::array* lignesDe(const json::object& fiche) {
  const json::value* lignes = fiche.if_contains("lignes");
  return lignes != nullptr && lignes->is_array() ? &lignes->get_array() : nullptr;
}

double positif(const json::value* valeur) { return std::max(0.0, nombreOuZero(valeur)); }

//! Whole francs, half up: 2.3 kg at 750 is 1 725, never 1 724.999…, which no payment could settle.
double montantDeLigne(const json::object& ligne) {
  // An overflowing product gives 0 instead of an infinite amount.
  const double montant = positif(ligne.if_contains("quantite")) * positif(ligne.if_contains("prix_unitaire"));
  return std::isfinite(montant) ? std::floor(montant + 0.5) : 0.0;
}

//! A line's text member, trimmed.
std::string texteRogne(const json::object& ligne, std::string_view cle) {
  return std::string(rogner(texteDe(ligne, cle)));
}

}  // namespace

// Every point becomes a comma, so 2.5 reads "2,5"; the digits shown are those texteNombre gives.
std::string texteQuantite(double quantite) {
  std::string texte = texteNombre(quantite);
  std::replace(texte.begin(), texte.end(), '.', ',');
  return texte;
}

bool aDesLignes(const json::object& fiche) {
  const json::array* lignes = lignesDe(fiche);
  return lignes != nullptr &&
         std::any_of(lignes->begin(), lignes->end(), [](const json::value& l) { return l.is_object(); });
}

// With lines, non-object entries add nothing, and two lines of 1 725 and 2 800 less a remise of
// 500 total 4 025. Without lines, the factors are not clamped, only their product. The remise is
// clamped at 0 before it is subtracted, and the result never drops below 0.
double totalDuTicket(const json::object& fiche) {
  double base = 0.0;
  if (aDesLignes(fiche)) {
    for (const json::value& ligne : *lignesDe(fiche)) {
      if (ligne.is_object()) base += montantDeLigne(ligne.get_object());
    }
  } else {
    base =
        std::max(0.0, nombreOuZero(fiche.if_contains("quantite")) * nombreOuZero(fiche.if_contains("prix_unitaire")));
  }
  return std::max(0.0, base - positif(fiche.if_contains("remise")));
}

std::string texteDesLignes(const json::value& lignes, std::string_view devise) {
  // A text value is returned as it is; any other non-list value gives empty text.
  if (!lignes.is_array()) return lignes.is_string() ? std::string(lignes.get_string()) : std::string();
  std::string texte;
  for (const json::value& valeur : lignes.get_array()) {
    if (!valeur.is_object()) continue;
    const json::object& ligne = valeur.get_object();
    const std::string unite = texteRogne(ligne, "unite");
    // A blank unit or "pièce" shows as "pièce(s)"; any other unit is shown trimmed, as stored.
    std::string morceau = texteQuantite(nombreOuZero(ligne.if_contains("quantite"))) + " " +
                          (unite.empty() || unite == "pièce" ? std::string("pièce(s)") : unite);
    for (const char* cle : {"article", "traitement"}) {
      const std::string partie = texteRogne(ligne, cle);
      if (!partie.empty()) morceau += " · " + partie;
    }
    // The unit price goes through formaterMontant and shows rounded half up; the line amount is
    // montantDeLigne's whole francs.
    morceau += " · " + formaterMontant(valeurNombre(nombreOuZero(ligne.if_contains("prix_unitaire"))), devise) + " → " +
               formaterMontant(valeurNombre(montantDeLigne(ligne)), devise);
    if (!texte.empty()) texte += '\n';
    texte += morceau;
  }
  return texte;
}

// Keeps the list's order and skips non-object entries. Units that are "pièce" or blank are
// omitted, and a blank article leaves only the quantity.
std::string resumeDesLignes(const json::array& lignes) {
  std::string resume;
  for (const json::value& valeur : lignes) {
    if (!valeur.is_object()) continue;
    const json::object& ligne = valeur.get_object();
    std::string morceau = texteQuantite(nombreOuZero(ligne.if_contains("quantite")));
    const std::string unite = texteRogne(ligne, "unite");
    if (!unite.empty() && unite != "pièce") morceau += " " + unite;
    const std::string article = texteRogne(ligne, "article");
    if (!article.empty()) morceau += " " + article;
    if (!resume.empty()) resume += " + ";
    resume += morceau;
  }
  return resume;
}

// rang counts every entry, object or not, so "Ligne 3" names the third entry of the list. The
// first fault found is returned, checked in this order: article, quantity, a present price, then
// the price's sign. A quantity that is not a number reads as 0 and fails. The remise is compared
// with the sum of the rounded line amounts, and an equal remise passes.
std::string verifierLignes(const json::object& fiche) {
  if (!aDesLignes(fiche)) return {};
  double somme = 0.0;
  std::size_t rang = 0;
  for (const json::value& valeur : *lignesDe(fiche)) {
    ++rang;
    if (!valeur.is_object()) continue;
    const json::object& ligne = valeur.get_object();
    const std::string debut = "Ligne " + std::to_string(rang) + " : ";
    if (texteRogne(ligne, "article").empty()) return debut + "l'article est obligatoire.";
    if (!(nombreOuZero(ligne.if_contains("quantite")) > 0)) return debut + "la quantité doit être supérieure à 0.";
    const json::value* prix = ligne.if_contains("prix_unitaire");
    if (prix == nullptr || prix->is_null() || (prix->is_string() && rogner(prix->get_string()).empty())) {
      return debut + "le prix unitaire est obligatoire.";
    }
    if (nombreOuZero(prix) < 0) return debut + "le prix unitaire ne peut pas être négatif.";
    somme += montantDeLigne(ligne);
  }
  if (nombreOuZero(fiche.if_contains("remise")) > somme) return "La remise dépasse le montant des lignes.";
  return {};
}

void appliquerLignes(json::object& fiche) {
  if (!aDesLignes(fiche)) return;
  // aDesLignes has just shown that the member exists and is a list.
  json::array& lignes = fiche["lignes"].get_array();
  double quantite = 0.0;
  for (json::value& valeur : lignes) {
    if (!valeur.is_object()) continue;
    json::object& ligne = valeur.get_object();
    // Each object line has its montant overwritten, so a stored amount can't drift from its
    // quantity × unit price.
    ligne["montant"] = valeurNombre(montantDeLigne(ligne));
    quantite += positif(ligne.if_contains("quantite"));
  }
  // 1.2 + 2.4 kg is 3.6, not 3.5999…: quantities are kept to the gram.
  fiche["quantite"] = valeurNombre(std::isfinite(quantite) ? std::round(quantite * 1000) / 1000 : 0.0);
  // A designation typed by hand is kept; only a missing, null or blank one is replaced by the
  // summary of the lines.
  const json::value* designation = fiche.if_contains("designation");
  if (designation == nullptr || designation->is_null() ||
      (designation->is_string() && rogner(designation->get_string()).empty())) {
    fiche["designation"] = resumeDesLignes(lignes);
  }
}

}  // namespace tavrin
