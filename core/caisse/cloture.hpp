#pragma once
//! The day's close: what the cash book says each mode of payment should hold at the end of a
//! local day, what was counted, the differences, and the rule that a closed day's movements no
//! longer change until the owner reopens it.
//!
//! A close is a record of its own register, written only by "Clôturer la journée" and changed
//! only by "Rouvrir la journée": it travels in packages and backups like any record. Shapes, as stored:
//!   close  {reference_cloture, date_cloture, statut, totals and counts as fields,
//!           modes: [{mode, attendu, compte, ecart}], billetage: {"billet-10000": n, "piece-500": n, …}}

#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

inline constexpr std::string_view tableClotures = "clotures_caisse";
inline constexpr std::string_view statutCloturee = "Clôturée";
inline constexpr std::string_view statutRouverte = "Rouverte";
inline constexpr std::string_view modeEspeces = "Espèces";

//! A note or a coin of the count.
struct Coupure {
  int valeur;
  bool billet;
  std::string cle() const;      //!< "billet-10000", "piece-500": the member of `billetage`
  std::string libelle() const;  //!< "Billet de 10 000", "Pièce de 500"
};

//! The notes (10 000 to 500 FCFA) then the coins (500 to 5 FCFA), largest first.
const std::vector<Coupure>& coupures();

struct ModeCloture {
  std::string mode;
  double attendu = 0;  //!< entries minus exits of the day, movements "Validé" only
  double compte = 0;
  double ecart = 0;  //!< compte − attendu
};

//! What the day's records say, before anything is counted.
struct JourneeCaisse {
  std::string jour;                //!< JJ/MM/AAAA
  std::vector<ModeCloture> modes;  //!< every mode of the cash book, in its order; compte = attendu
  std::int64_t depots = 0;         //!< tickets deposited that day, cancelled ones left out
  std::int64_t retraits = 0;       //!< tickets handed over that day
  std::int64_t annulations = 0;    //!< movements of that day marked "Annulée"
  double impaye = 0;               //!< what remains to pay on the tickets deposited or handed over that day
  double totalAttendu = 0;
};

//! The day `jour` from its movements (those dated `jour`; others are ignored), the tickets
//! deposited that day and those handed over that day (a ticket in both lists counts once in the
//! balance due).
JourneeCaisse resumerJournee(std::string_view jour, const json::array& mouvements, const json::array& deposes,
                             const json::array& retires);

//! The close record of a day (its fields and `modes`, `billetage`), from what was counted:
//! `saisie` = {comptes: {mode: amount}, billetage: {cle: number}, observations}. The cash counted
//! is the typed amount, or the count's total when only the count is given; both given must agree.
//! A mode not typed counts as expected (a mobile-money balance read and found right). Refused:
//! no cash counted, an amount below zero or not a number, an unknown mode or coin, a count not whole.
Resultat<json::object> construireCloture(const JourneeCaisse& journee, const json::object& saisie,
                                         std::string_view auteur, std::string_view instantIso);

//! The day's summary as the close dialog shows it before counting.
json::object journeeEnJson(const JourneeCaisse& journee);
//! The summary read back from that JSON (the dialog's preview): its modes and figures as given.
JourneeCaisse journeeDepuisJson(const json::object& journee);

//! True when a close received from another PC is the close stored here reopened there: "Clôturée"
//! become "Rouverte" with its reason, nothing else changed. Anything else is for a person.
bool reouvertureRecue(const json::object& stockee, const json::object& recue);

//! A day as the cash book and the closes file it, JJ/MM/AAAA, from any text that reads as a date
//! (" 1/12/2026", "2026-12-01"); the text unchanged when it does not.
std::string jourNormalise(std::string_view texte);

//! The refusal of any change to a movement of a closed day.
std::string messageJourneeClose(std::string_view jour);

}  // namespace tavrin
