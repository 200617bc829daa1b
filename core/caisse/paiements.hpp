#pragma once
//! The money a ticket or a professional account received: its `paiements`, and the cash-book
//! movements they imply.
//!
//! A payment is written once and never edited or removed; a mistaken one is cancelled by a role
//! that may delete, with a reason, and its movement is then marked "Annulée". The record's
//! `montant_verse` is the sum of the payments not cancelled. A record that never had payments
//! keeps its typed `montant_verse` and behaves as before; when its first payment comes, the typed
//! amount becomes one earlier payment, without movement, so that the figure does not move.
//!
//! The host calls `appliquerPaiements` on every save of a record and writes, in the same
//! transaction, the movements it returns.
//!
//! Shapes, as stored:
//!   payment  {id, instant, montant, mode, nature, auteur, mouvement, annulation?: {instant, auteur, motif}}
//!   movement (cash-book record) with `origine`: {table, id, paiement, reference}

#include "catalogue/definition.hpp"
#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! The cash book's table and the member of its movements that names the payment they come from.
inline constexpr std::string_view tableCaisse = "caisse_charges_atelier";
inline constexpr std::string_view membreOrigine = "origine";

//! Who writes, when, and the shop's local time.
struct ContextePaiements {
  std::string_view auteur;   //!< identifiant of the signed-in account: every new payment is in its name
  bool peutAnnuler = false;  //!< the role may delete (manager or owner)
  std::int64_t maintenantMs = 0;
  int decalageMinutes = 0;                //!< the shop's local time minus UTC
  std::function<std::string()> nouvelId;  //!< ids of new payments and movements
  //! True for a closed day (JJ/MM/AAAA); none closed when empty.
  std::function<bool(std::string_view jour)> journeeClose = {};
};

//! One cash-book record to write in the save's transaction: a new movement (its reference code
//! still empty, for the host's numbering), or the members to lay over a stored one.
struct MouvementDerive {
  json::object valeurs;
  bool creation = true;
};

//! A payment cancelled by this save, for its journal entry.
struct PaiementAnnule {
  std::string id;
  std::string motif;
};

struct PaiementsAppliques {
  std::vector<MouvementDerive> mouvements;
  std::vector<PaiementAnnule> annulations;
  double recuCetteFois = 0;  //!< the new payments' sum
};

//! True for the registers whose records take payments (tickets, professional accounts).
bool recoitDesPaiements(const Module& module);

//! Settles the payments of `apres` (the record about to be stored: `avant` with `donnees` laid
//! over it) against `avant` (the stored record, or null): new payments get an id, the writer's
//! name, an instant and their movement; cancellations get their instant and author;
//! `montant_verse` becomes the sum. A removed or edited payment, an operator's cancellation, a
//! typed `montant_verse` that is not the sum, or a payment above what remains to pay is refused,
//! and nothing is to be written. A ticket that becomes "Retiré & Soldé" gets `retire_le`; with a
//! balance still due, that pickup is for a role that may cancel.
Resultat<PaiementsAppliques> appliquerPaiements(const Module& module, const json::object* avant, json::object& apres,
                                                const json::object& donnees, const ContextePaiements& contexte);

//! For a conflict settled by a person, whichever version is chosen: the payments of the stored
//! record, of the chosen version and of the other one (`autre`, when known), by id, a cancellation
//! from either side kept. `mouvementConnu(paiement)` says whether a payment's
//! movement is in the cash book already (it came with a package): such a payment, and an earlier
//! one that never had a movement, is known money, kept as it is; the others are new. Returns the
//! stored record as the rule must read it (`avant`), and sets the chosen one's list.
json::object unirPaiements(const json::object& stockee, json::object& choisie, const json::object* autre,
                           const std::function<bool(const json::object& paiement)>& mouvementConnu);

//! Why a received version of a record may not replace the stored one without a person: it drops
//! or changes a payment stored here, its list is malformed, or its `montant_verse` is not the sum
//! of its payments. Empty when it keeps them all (cancelling one is allowed).
std::string paiementsContredits(const json::object& stockee, const json::object& recue);

//! Why a cash-book movement may not be changed this way: a movement that comes from a payment
//! changes only through its payment, and a new one cannot claim to come from one. With
//! `annulationRecue`, the movement's cancellation is allowed (another PC cancelled its payment).
std::string refusMouvementLie(const json::object* avant, const json::object& donnees, bool annulationRecue = false);

//! The fields a form shows but never lets type over: a record's `montant_verse` once it has
//! payments (their sum), and what a movement that comes from a payment holds of it.
std::vector<std::string_view> champsFigesParArgent(std::string_view table, const json::object& fiche);

//! Why a record may not be deleted: a ticket holding payments not cancelled, or a movement that
//! comes from a payment. Empty otherwise.
std::string refusSuppressionArgent(std::string_view table, const json::object& fiche);

//! At the pickup: what the customer pays of the balance `reste` out of `remis` handed over, the
//! change to give back, and the balance still due.
struct Retrait {
  double paye = 0;
  double monnaie = 0;
  double soldeDu = 0;
};
Retrait calculerRetrait(double reste, double remis);

//! The local calendar day (JJ/MM/AAAA) of an instant, `decalageMinutes` east of UTC.
std::string jourLocal(std::int64_t ms, int decalageMinutes);

}  // namespace tavrin
