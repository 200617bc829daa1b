/*
 * Sums up one cash day from its cash-book movements and its deposited and handed-over tickets,
 * then turns what was counted into a close record. `resumerJournee` builds a `JourneeCaisse` whose
 * modes start with `compte` equal to `attendu`. `journeeEnJson` hands that summary to the close
 * dialog and `journeeDepuisJson` reads it back. `construireCloture` checks the typed amounts and
 * the note count against the summary and computes the differences. The modes come from the options
 * of the cash register's `mode_paiement` field, so both the summary and the close follow that
 * field's definition.
 */
#include "caisse/cloture.hpp"

#include "caisse/paiements.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/formats.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace tavrin {

namespace {

//! An amount counted in a drawer or read on an account: beyond this it is a slip of the keyboard.
constexpr double montantMax = 1e12;
//! Notes or coins of one kind in a drawer: beyond this it is a slip of the keyboard.
constexpr double pieceMax = 1e6;

// Printed through `valeurNombre` then `formaterMontant`, the same path the stored figures take.
std::string montantLisible(double montant) { return formaterMontant(valeurNombre(montant)); }

//! A difference says its sign: "+200 FCFA", "-500 FCFA", "0 FCFA".
std::string ecartLisible(double ecart) { return (ecart > 0.5 ? "+" : "") + montantLisible(ecart); }

// An empty list when the cash register or its `mode_paiement` field is missing; the day's modes
// then come only from its movements.
std::vector<std::string_view> modesDeLaCaisse() {
  const Module* caisse = moduleParTable(tableCaisse);
  const Champ* modes = caisse != nullptr ? caisse->champ("mode_paiement") : nullptr;
  return modes != nullptr ? modes->options : std::vector<std::string_view>{};
}

bool estStatut(const json::object& fiche, std::string_view statut) { return texteDe(fiche, "statut") == statut; }

//! A typed amount: absent or null is "not typed"; otherwise a number from 0 to montantMax, to the franc.
Resultat<std::optional<double>> montantSaisi(const json::value* valeur, std::string_view quoi) {
  // Absent and null both mean "not typed": cash then falls back on the count, any other mode on
  // its expected amount.
  if (valeur == nullptr || valeur->is_null()) return std::optional<double>{};
  const std::optional<double> lu = nombreDe(*valeur);
  if (!lu || !std::isfinite(*lu) || *lu < 0 || *lu > montantMax) {
    return Erreur{"Montant compté invalide pour « " + std::string(quoi) + " » : saisissez un nombre positif."};
  }
  // Rounded to the franc, half away from zero: 1500.4 gives 1500, 1500.5 gives 1501.
  return std::optional<double>{std::round(*lu)};
}

struct Billetage {
  json::object compte;  //!< only the kinds counted, as whole numbers
  double total = 0;
  std::string texte;
};

// Two passes. The first refuses any key that `coupures()` does not know, so a misspelt kind is an
// error rather than silently ignored. The second reads kinds in `coupures()` order, so `texte`
// lists the largest first whatever order was typed. Example: {"piece-500": 2, "billet-10000": 3}
// gives total 31000, and `texte` has the note line before the coin line.
Resultat<Billetage> lireBilletage(const json::object& saisi) {
  Billetage billetage;
  std::set<std::string, std::less<>> connues;
  for (const Coupure& c : coupures()) connues.insert(c.cle());
  for (const auto& membre : saisi) {
    if (!connues.contains(membre.key())) {
      return Erreur{"Billetage : coupure inconnue « " + std::string(membre.key()) + " »."};
    }
  }
  for (const Coupure& c : coupures()) {
    const json::value* valeur = saisi.if_contains(c.cle());
    if (valeur == nullptr || valeur->is_null()) continue;
    const std::optional<double> n = nombreDe(*valeur);
    // The floor test refuses 2.5 notes. A zero is skipped and kept out of `compte`, so a count of
    // only zeros stays empty and counts as no count at all.
    if (!n || !std::isfinite(*n) || *n < 0 || *n > pieceMax || std::floor(*n) != *n) {
      return Erreur{"Billetage : le nombre de « " + c.libelle() + " » doit être un nombre entier positif."};
    }
    if (*n == 0) continue;
    billetage.compte[c.cle()] = static_cast<std::int64_t>(*n);
    billetage.total += *n * c.valeur;
    if (!billetage.texte.empty()) billetage.texte += '\n';
    billetage.texte += chiffresEntier(*n) + " × " + c.libelle() + " FCFA";
  }
  return billetage;
}

}  // namespace

// 500 exists both as a note and as a coin; the `billet` flag keeps their keys apart ("billet-500",
// "piece-500").
std::string Coupure::cle() const { return std::string(billet ? "billet-" : "piece-") + std::to_string(valeur); }

std::string Coupure::libelle() const {
  return std::string(billet ? "Billet de " : "Pièce de ") + grouperParTrois(std::to_string(valeur));
}

// Built once. Its order sets the order of the count text and of the list the dialog receives.
const std::vector<Coupure>& coupures() {
  static const std::vector<Coupure> liste = {
      {10000, true}, {5000, true}, {2000, true}, {1000, true}, {500, true}, {500, false}, {250, false},
      {200, false},  {100, false}, {50, false},  {25, false},  {10, false}, {5, false},
  };
  return liste;
}

JourneeCaisse resumerJournee(std::string_view jour, const json::array& mouvements, const json::array& deposes,
                             const json::array& retires) {
  JourneeCaisse journee;
  journee.jour = std::string(jour);
  // Seeded in the cash book's order, so a mode with no movement that day still appears with
  // `attendu` 0.
  for (std::string_view mode : modesDeLaCaisse()) journee.modes.push_back({std::string(mode)});
  for (const json::value& valeur : mouvements) {
    if (!valeur.is_object()) continue;
    const json::object& mouvement = valeur.get_object();
    // Dates are compared as text, so `jour` must be written exactly like `date_mvt`;
    // `jourNormalise` gives that form.
    if (texteDe(mouvement, "date_mvt") != jour) continue;
    // Cancellations are counted before the "Validé" filter; any other status adds nothing to
    // `attendu`.
    if (estStatut(mouvement, "Annulée")) ++journee.annulations;
    if (!estStatut(mouvement, "Validé")) continue;
    const double montant = nombreOuZero(mouvement.if_contains("montant_mvt"));
    const std::string_view mode = texteDe(mouvement, "mode_paiement");
    auto place =
        std::find_if(journee.modes.begin(), journee.modes.end(), [&](const ModeCloture& m) { return m.mode == mode; });
    // A mode the cash book no longer offers still holds its money: it gets its own line.
    if (place == journee.modes.end()) place = journee.modes.insert(journee.modes.end(), {std::string(mode)});
    // `estEntree` picks the sign. Example: entries of 5000 and 2000 and an exit of 1500 in cash
    // give an expected 5500.
    place->attendu += estEntree(mouvement) ? montant : -montant;
  }
  // A ticket both deposited and handed over that day adds its balance due once, keyed by its id.
  // Cancelled tickets are skipped before the key is recorded.
  std::set<std::string, std::less<>> vus;
  const auto compterTicket = [&](const json::value& valeur) {
    if (!valeur.is_object() || estStatut(valeur.get_object(), "Annulée")) return;
    if (!vus.insert(texteOu(valeur.get_object(), "id")).second) return;
    journee.impaye += nombreOuZero(valeur.get_object().if_contains("reste_a_payer"));
  };
  for (const json::value& ticket : deposes) {
    // Deposits leave out cancelled tickets, while the handovers below count every object.
    if (ticket.is_object() && !estStatut(ticket.get_object(), "Annulée")) ++journee.depots;
    compterTicket(ticket);
  }
  for (const json::value& ticket : retires) {
    if (ticket.is_object()) ++journee.retraits;
    compterTicket(ticket);
  }
  for (ModeCloture& m : journee.modes) {
    // Rounded once at the end, not per movement. `compte` starts equal to `attendu`, so an untyped
    // mode closes with a difference of 0.
    m.attendu = std::round(m.attendu);
    m.compte = m.attendu;
    journee.totalAttendu += m.attendu;
  }
  return journee;
}

Resultat<json::object> construireCloture(const JourneeCaisse& journee, const json::object& saisie,
                                         std::string_view auteur, std::string_view instantIso) {
  // Every key of `comptes` must name a mode of the day before anything else is read.
  const json::object& comptes = objetOu(saisie, "comptes");
  for (const auto& membre : comptes) {
    const bool connu = std::any_of(journee.modes.begin(), journee.modes.end(),
                                   [&](const ModeCloture& m) { return m.mode == membre.key(); });
    if (!connu) return Erreur{"Mode de règlement inconnu : « " + std::string(membre.key()) + " »."};
  }
  Resultat<Billetage> billetage = lireBilletage(objetOu(saisie, "billetage"));
  if (!billetage) return Erreur{billetage.erreur()};

  std::vector<ModeCloture> modes = journee.modes;
  double totalCompte = 0;
  std::string detail;
  json::array modesJson;
  for (ModeCloture& m : modes) {
    // A bad amount for any mode refuses the whole close.
    Resultat<std::optional<double>> saisi = montantSaisi(comptes.if_contains(m.mode), m.mode);
    if (!saisi) return Erreur{saisi.erreur()};
    if (m.mode == modeEspeces) {
      // When both the typed cash and the count are given, they must agree within half a franc:
      // typed 31000 against a count of 30500 is refused. With only the count, the count's total
      // becomes the cash counted.
      if (*saisi && !billetage->compte.empty() && std::abs(**saisi - billetage->total) > 0.5) {
        return Erreur{"Le billetage fait " + montantLisible(billetage->total) +
                      " alors que les espèces comptées sont " + montantLisible(**saisi) +
                      " : corrigez l'un ou l'autre."};
      }
      if (!*saisi && billetage->compte.empty()) {
        return Erreur{"Saisissez les espèces comptées dans le tiroir, ou leur billetage."};
      }
      m.compte = *saisi ? **saisi : billetage->total;
    } else if (*saisi) {
      m.compte = **saisi;
    }
    m.ecart = m.compte - m.attendu;
    // Every mode adds to the total counted, including the silent ones skipped just below.
    totalCompte += m.compte;
    // The modes that saw no money that day say nothing; cash is always shown, it was counted.
    if (m.mode != modeEspeces && m.attendu == 0 && m.compte == 0) continue;
    modesJson.emplace_back(json::object{{"mode", m.mode},
                                        {"attendu", valeurNombre(m.attendu)},
                                        {"compte", valeurNombre(m.compte)},
                                        {"ecart", valeurNombre(m.ecart)}});
    if (!detail.empty()) detail += '\n';
    detail += m.mode + " : attendu " + montantLisible(m.attendu) + ", compté " + montantLisible(m.compte) + ", écart " +
              ecartLisible(m.ecart);
  }
  const auto especes =
      std::find_if(modes.begin(), modes.end(), [](const ModeCloture& m) { return m.mode == modeEspeces; });
  // Modes come from the register's options or from the dialog's JSON, and neither guarantees a
  // cash line, hence this refusal.
  if (especes == modes.end()) return Erreur{"Journée de caisse invalide : la ligne « Espèces » manque."};
  // `ecart_total` compares the sum of every mode's count with the summary's `totalAttendu`. The
  // cash figures are repeated as flat fields beside `modes`.
  return json::object{
      {"reference_cloture", ""},
      {"date_cloture", journee.jour},
      {"statut", statutCloturee},
      {"attendu_especes", valeurNombre(especes->attendu)},
      {"compte_especes", valeurNombre(especes->compte)},
      {"ecart_especes", valeurNombre(especes->ecart)},
      {"total_attendu", valeurNombre(journee.totalAttendu)},
      {"total_compte", valeurNombre(totalCompte)},
      {"ecart_total", valeurNombre(totalCompte - journee.totalAttendu)},
      {"detail_modes", detail},
      {"billetage_texte", billetage->texte},
      {"nb_depots", journee.depots},
      {"nb_retraits", journee.retraits},
      {"nb_annulations", journee.annulations},
      {"impaye_jour", valeurNombre(std::round(journee.impaye))},
      {"cloture_par", auteur},
      {"cloturee_le", instantIso},
      {"observations", std::string(rogner(texteOu(saisie, "observations")))},
      {"modes", std::move(modesJson)},
      {"billetage", std::move(billetage->compte)},
  };
}

// Only each mode's name and expected amount go out, along with the list of kinds, so the dialog
// builds its count fields from `coupures()`. `journeeDepuisJson` reads this shape back.
json::object journeeEnJson(const JourneeCaisse& journee) {
  json::array modes;
  for (const ModeCloture& m : journee.modes) {
    modes.emplace_back(json::object{{"mode", m.mode}, {"attendu", valeurNombre(m.attendu)}});
  }
  json::array liste;
  for (const Coupure& c : coupures()) {
    liste.emplace_back(json::object{{"cle", c.cle()}, {"valeur", c.valeur}, {"libelle", c.libelle()}});
  }
  return {{"jour", journee.jour},
          {"modes", std::move(modes)},
          {"depots", journee.depots},
          {"retraits", journee.retraits},
          {"annulations", journee.annulations},
          {"impaye", valeurNombre(std::round(journee.impaye))},
          {"totalAttendu", valeurNombre(journee.totalAttendu)},
          {"coupures", std::move(liste)}};
}

// Each mode starts with `compte` = `attendu` and a difference of 0. `totalAttendu` is summed again
// from the modes rather than read from `totalAttendu`, and the counts are truncated to whole
// numbers by the cast.
JourneeCaisse journeeDepuisJson(const json::object& lue) {
  JourneeCaisse journee;
  journee.jour = texteOu(lue, "jour");
  for (const json::value& valeur : listeOu(lue, "modes")) {
    if (!valeur.is_object()) continue;
    const double attendu = std::round(nombreOu(valeur.get_object(), "attendu"));
    journee.modes.push_back({texteOu(valeur.get_object(), "mode"), attendu, attendu, 0});
    journee.totalAttendu += attendu;
  }
  journee.depots = static_cast<std::int64_t>(nombreOu(lue, "depots"));
  journee.retraits = static_cast<std::int64_t>(nombreOu(lue, "retraits"));
  journee.annulations = static_cast<std::int64_t>(nombreOu(lue, "annulations"));
  journee.impaye = nombreOu(lue, "impaye");
  return journee;
}

// Both statuses and a non-blank reason are needed. `differentHors` compares every other member,
// setting aside the listed bookkeeping ones.
bool reouvertureRecue(const json::object& stockee, const json::object& recue) {
  if (!estStatut(stockee, statutCloturee) || !estStatut(recue, statutRouverte)) return false;
  if (rogner(texteOu(recue, "reouverture")).empty()) return false;
  return !differentHors(stockee, recue, {"statut", "reouverture", "op_uuid", "modifie_le", "version_enregistrement"});
}

// Example: "1/2/2026" becomes "01/2/2026" because its first slash sits at 1. Its next slash from
// index 3 then sits at 4, giving "01/02/2026". "1/12/2026" gets only the first pad, since its
// second slash lands at 5.
std::string jourNormalise(std::string_view texte) {
  // Day and month may come with one digit ("1/12/2026", from a file or a phone): padded first.
  std::string lu = isoVersFr(rogner(texte));
  if (const std::size_t barre = lu.find('/'); barre == 1) lu.insert(0, "0");
  if (const std::size_t barre = lu.find('/', 3); barre == 4) lu.insert(3, "0");
  const VerificationDate date = validerDateFr(lu);
  // A valid date comes back as JJ/MM/AAAA through its ISO form; otherwise the caller's text is
  // returned untrimmed.
  return date.valide ? isoVersFr(date.iso) : std::string(texte);
}

std::string messageJourneeClose(std::string_view jour) {
  return "La journée du " + std::string(jour) +
         " est clôturée : aucun mouvement de caisse de ce jour ne peut être créé, modifié ou annulé. Le propriétaire "
         "peut la rouvrir (« Rouvrir la journée »).";
}

}  // namespace tavrin
