#pragma once
//! The record store of the principal device: one SQLite file (WAL, synchronous=FULL), the single
//! source of truth for records, accounts, settings and the audit journal.
//!
//! Every operation returns a result: a failure of the disk or a damaged row is the French text of
//! the refusal, never an exception and never an empty value that looks like "nothing stored".
//!
//! Threads: every public operation takes one mutex for its whole duration and runs on the one
//! connection, so the bridge server and the LAN bridge may call it from any thread; saves and
//! deletions are one transaction each, their journal entry included, and appends made outside a
//! save take the same mutex, so that no two entries ever name the same previous hash.

#include "caisse/cloture.hpp"
#include "caisse/paiements.hpp"
#include "catalogue/tables.hpp"
#include "commun/environnement.hpp"
#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrin {

class JournalErreurs;

namespace sqlite {
class Connexion;
class Requete;
}  // namespace sqlite

struct VerificationJournal {
  bool intact = true;
  std::int64_t total = 0;
  std::optional<std::int64_t> anomalieIndex;  //!< 0-based position of the first bad entry
};

//! Most tombstones the list keeps; the oldest go first.
inline constexpr std::size_t maxTombstones = 2000;

//! Code of the refusal of a save whose base version is below the stored one, or whose record was
//! deleted since.
inline constexpr std::string_view codeConflit = "conflit";
inline constexpr std::string_view messageFicheSupprimee = "Conflit : cette fiche a été supprimée entre-temps.";
//! Code of the refusal of a record heavier than maxOctetsFiche.
inline constexpr std::string_view codeFicheTropLourde = "fiche_trop_lourde";
//! Code of a failure of the database itself (disk, damaged file), as opposed to a refusal of the data.
inline constexpr std::string_view codePanneBase = "base";
//! Code of the refusal of a change to a cash-book movement of a closed day: it may go through once
//! the owner reopens the day.
inline constexpr std::string_view codeJourneeClose = "journee_close";

//! One committed write of the store, as its observer sees it. The pointers are valid during the call only.
struct EcritureMagasin {
  enum class Nature {
    fiche,        //!< a real record saved: `fiche`
    suppression,  //!< a real record deleted: `fiche` is its tombstone
    compte,       //!< an account written: `fiche`
    cle,          //!< a key of `parametres` or `meta` (`table`) written: `cle`, `valeur`
    tout,         //!< many records at once (samples, a package's records, a restore): read everything again
  };
  Nature nature;
  std::string_view table;
  const json::object* fiche = nullptr;
  std::string_view cle;
  const json::value* valeur = nullptr;

  static EcritureMagasin deFiche(Nature nature, std::string_view table, const json::object& fiche) {
    return {nature, table, &fiche, {}, nullptr};
  }
  static EcritureMagasin deCle(std::string_view table, std::string_view cle, const json::value& valeur) {
    return {Nature::cle, table, nullptr, cle, &valeur};
  }
  static EcritureMagasin deTout() { return {Nature::tout, {}, nullptr, {}, nullptr}; }
};

//! Who writes a record: the signed-in account's identifiant, and whether its role may cancel a
//! payment (the roles that may delete). A name alone may not: every caller that knows the role says it.
struct Signataire {
  template <class Nom>
  requires std::convertible_to<const Nom&, std::string_view> Signataire(
      const Nom& nom, bool annulation = false)  // NOLINT: a name alone is a signatory
      : identifiant(nom), peutAnnuler(annulation) {}
  //! A name that dies with the expression would leave a dangling view: the caller keeps it.
  Signataire(std::string&& nom, bool annulation = false) = delete;
  std::string_view identifiant;
  bool peutAnnuler = false;
};

//! What a backup restore replaced.
struct BilanRestauration {
  std::int64_t tables = 0;                //!< module tables replaced
  std::int64_t lignes = 0;                //!< records written
  std::optional<json::object> structure;  //!< the identity stored, when the backup held one
};

struct FusionRecue {
  std::int64_t ajoutes = 0;
  std::int64_t misAJour = 0;
  json::array conflits;  //!< {table, id, local, distant, source: "paquet"}, and `supprimee` for a record deleted here
};

class Magasin {
 public:
  //! Opens the database of the data folder, creating the folder and the schema when missing.
  static Resultat<std::unique_ptr<Magasin>> ouvrir(const std::filesystem::path& dossier, Environnement& environnement);
  ~Magasin();
  Magasin(const Magasin&) = delete;
  Magasin& operator=(const Magasin&) = delete;

  const std::filesystem::path& fichier() const { return fichier_; }
  //! Where the system's text of a database fault goes; the person gets a French refusal either way.
  //! Set before the servers start.
  void signalerErreursA(JournalErreurs* erreurs);
  //! Told of every committed write, in commit order, while the store's mutex is held: it must not
  //! call the store back, and whatever lock it takes must never be held by a caller of the store.
  //! Practice records never reach it. Set before the servers start.
  using ObservateurEcritures = std::function<void(const EcritureMagasin&)>;
  void observerEcritures(ObservateurEcritures observateur);

  // Records of the module tables.
  //! Saves one record (insert or replace by id) with a new version, its computed fields recomputed;
  //! journalled unless in training. Its payments are settled (caisse/paiements.hpp) and the
  //! cash-book movements they imply written in the same transaction, each with its journal entry. A training save
  //! naming a real record, or a real save naming a practice record, is refused and changes nothing. With `versionBase`
  //! (the version the writer started from), a stored version above it is refused with the code codeConflit: someone
  //! else saved the record meanwhile, and neither version may silently replace the other.
  Resultat<json::object> enregistrerFiche(std::string_view table, const json::value& valeurs, const Signataire& auteur,
                                          bool formation = false,
                                          std::optional<std::int64_t> versionBase = std::nullopt);
  //! Saves a batch of new records (an import) in one transaction: each gets a fresh id, version 1
  //! and, unless in training, its own "CREATION" journal entry, as a save of one record writes. A
  //! member that is not an object is skipped and counted out. The records written, in order, and
  //! the number skipped; a database failure writes none of the batch. A line the money rules refuse
  //! (a ticket handed over with a balance due, typed by a role that may not) is skipped too.
  struct Lot {
    json::array fiches;
    std::int64_t echecs = 0;
  };
  Resultat<Lot> enregistrerLot(std::string_view table, const json::array& valeurs, const Signataire& auteur,
                               bool formation = false);
  //! Writes the version of a record chosen in the conflict dialog (`locale`: the one this device
  //! held) with a version above the stored one and `versionConnue` (the other side's version as
  //! this PC read it, 0 when it read none), a new op_uuid and `modifie_le` now, and journals
  //! "CONFLIT_RESOLU_LOCAL" or "CONFLIT_RESOLU_DISTANT". The chosen record's version and
  //! `versionAutre` say only what the dialog showed: a record saved since is refused, they never
  //! raise the version. Neither a creation nor a modification entry; the record's tombstone goes.
  //! The payments stored stay whichever version is chosen, and those of `autre` (the version not
  //! chosen) too; those that never reached the cash book are settled as a save settles them.
  //! The record written; for a record deleted here and kept so (`locale` without a stored record),
  //! nothing is written and its tombstone is returned.
  Resultat<json::object> resoudreConflit(std::string_view table, const json::object& choisie, std::int64_t versionAutre,
                                         std::int64_t versionConnue, bool locale, const Signataire& auteur,
                                         const json::object* autre = nullptr);
  //! Deletes records by id, leaves a tombstone for each and one journal entry; the number of ids given.
  //! A record holding payments, or a movement that comes from one, is refused with the whole batch.
  //! With `formation`: refused as a whole when an id names a real record; otherwise the practice
  //! records named are deleted with neither tombstone nor journal entry, and their number returned.
  Resultat<std::int64_t> supprimerFiches(std::string_view table, const json::value& ids, std::string_view auteur,
                                         bool formation = false);
  //! Every record of a table; with `formation`, only those whose est_formation is that value.
  //! `visiter`, when given, sees each record with its position just after it is parsed, while it
  //! is still in the processor's cache; it must not keep the reference.
  using VisiteFiche = std::function<void(std::size_t position, const json::value& fiche)>;
  Resultat<json::array> lireFiches(std::string_view table, std::optional<bool> formation = std::nullopt,
                                   const VisiteFiche& visiter = {});
  Resultat<std::optional<json::object>> lireFiche(std::string_view table, std::string_view id);
  //! Hands the stored JSON text of every record of a table to `visiter`, unparsed: what a backup
  //! copies byte for byte. The view is valid during the call only.
  Resultat<bool> lireTextesFiches(std::string_view table, const std::function<void(std::string_view)>& visiter);
  //! A number that changes whenever the records of a table change (kept in memory): caches of a
  //! table's records compare it to know they are current.
  std::uint64_t generation(std::string_view table);
  //! Number of records of a table, training records left out.
  Resultat<std::int64_t> compterFiches(std::string_view table);

  // Tombstones.
  Resultat<json::array> lireTombstones();
  //! Merges received tombstones into the list. Only tombstones of a register's records are taken,
  //! reduced to their members (table, id, deleted_at, deleted_by, appareil) with short texts; one
  //! that deleted nothing here takes a free place and never pushes out an older one.
  Resultat<json::array> fusionnerTombstones(const json::value& recus);
  //! Deletes the records received tombstones name (never a practice record), by batches each
  //! committed with its "SYNC_TOMBSTONES" entry, and merges the tombstones as above; the number of
  //! records deleted.
  Resultat<std::int64_t> appliquerTombstones(const json::value& recus, std::string_view auteur);

  // Journal.
  Resultat<json::object> journaliser(std::string_view auteur, std::string_view action, std::string_view cible,
                                     std::string_view details);
  Resultat<VerificationJournal> verifierJournal();
  //! The latest entries, newest first.
  Resultat<json::array> lireJournal(std::int64_t limite);

  // Backup and synchronisation.
  //! Replaces every module table for which `contenu` holds a list with that list, each record
  //! written as it is; stores the identity when `contenu` holds an object under "structure"; journals
  //! "RESTAURATION_SAUVEGARDE". One transaction: a refused record, a fault or a crash part-way
  //! leaves the database as it was. Accounts, journal and invitations are not touched; the
  //! tombstones of the records put back go.
  Resultat<BilanRestauration> restaurerSauvegarde(const json::object& contenu, std::string_view auteur);
  //! Merges records received from another device into a table (comparerVersions). The new ones and
  //! the newer versions keep their id, operation, version (a whole number within bounds) and dates,
  //! so that both devices hold the same record; their computed fields are computed again, they are
  //! a sample only when the record here is one, and each write has its "SYNC_CREATION" or
  //! "SYNC_MODIFICATION" entry. A record deleted here comes back only through a person: it is a
  //! conflict (`local` is its tombstone, `supprimee` true), as are the versions equal with other
  //! contents. Read, compared and written in one transaction under the store's lock: a save landing
  //! meanwhile from the relay is either compared or waits, never overwritten unseen.
  Resultat<FusionRecue> fusionnerFichesRecues(std::string_view table, const json::array& entrantes,
                                              std::string_view auteur);

  // Samples. `pour`, when given, names the registers whose samples are written (those the
  // signed-in role may change); the others are left as they are.
  Resultat<std::int64_t> genererExemples(std::string_view auteur,
                                         const std::function<bool(const Module&)>& pour = nullptr);
  Resultat<std::int64_t> effacerExemples(std::string_view auteur);

  // The day's close (cloture.cpp). Days are the shop's local days, JJ/MM/AAAA; an empty `jour` is today.
  //! What the cash book and the tickets say of a day, with the close that keeps it closed, if any:
  //! {journee (caisse/cloture.hpp), cloture: record or null}.
  Resultat<json::object> preparerCloture(std::string_view jour);
  //! Closes a day: its close record (numbered, journalled "CLOTURE_CAISSE") from what was counted,
  //! in one transaction with the figures it reads. Refused for a day closed already or to come.
  Resultat<json::object> cloturerJournee(std::string_view jour, const json::object& saisie, std::string_view auteur);
  //! Reopens a closed day, reason required: its close becomes "Rouverte", journalled "REOUVERTURE_CAISSE".
  //! Who may do it is the caller's check (the owner only).
  Resultat<json::object> rouvrirJournee(std::string_view jour, std::string_view motif, std::string_view auteur);

  // Reference codes (numerotation.cpp). This PC and each phone number on their own under a device
  // code of their own ("DEP-26-A0042", catalogue/numeros.hpp); the store keeps who holds which
  // code and how far this PC's counters went, in `meta`, which neither a restore nor a package
  // touches. A counter never goes back below a number stored under its code.
  //! The next code of the register of `table` for the local date `aujourdhui` (JJ/MM/AAAA), kept as
  //! handed out before it is returned.
  Resultat<std::string> reserverNumero(std::string_view table, std::string_view aujourdhui);
  //! A phone's device code, drawn once for its device identifier and kept, with the last counter
  //! stored under that code for each prefix and year: {appareil: "B", derniers: {"DEP-26": 41}}.
  Resultat<json::object> numerotationAppareil(std::string_view idAppareil);

  // Accounts.
  //! Every account, in the store's key order (by id).
  Resultat<json::array> lireComptes();
  //! Writes one account (insert or replace by id); refused without a text id and identifiant.
  Resultat<json::object> enregistrerCompte(const json::object& compte);
  //! Lays `champs` over the stored account of that id, member by member, in one step: what the
  //! owner changed meanwhile (a revocation) stays. The merged account; refused when none has that id.
  Resultat<json::object> fusionnerCompte(std::string_view id, const json::object& champs);
  //! Writes the owner's account and the identity settings and journals "INITIALISATION", in one
  //! transaction; refused when an owner exists already.
  Resultat<json::object> creerProprietaire(const json::object& compte, const json::value& structure);

  // Training records (table `formation`), one per learner and module: written whole, with neither
  // version nor journal entry nor tombstone, and never sent to another device.
  //! The training records of one learner (`apprenant_id`), by id.
  Resultat<json::array> lireFormation(std::string_view apprenant);
  //! Writes one training record whole (insert or replace by its `id`).
  Resultat<bool> ecrireFormation(const json::object& fiche);

  // Identity settings and key-value tables.
  Resultat<json::object> lireStructure();
  Resultat<json::object> enregistrerStructure(const json::value& structure, std::string_view acteur);
  Resultat<std::optional<json::value>> lireParametre(std::string_view cle);
  Resultat<bool> ecrireParametre(std::string_view cle, const json::value& valeur);
  Resultat<std::optional<json::value>> lireMeta(std::string_view cle);
  Resultat<bool> ecrireMeta(std::string_view cle, const json::value& valeur);

 private:
  Magasin(std::unique_ptr<sqlite::Connexion> connexion, std::filesystem::path fichier, Environnement& environnement);

  sqlite::Requete& requete(std::string_view sql);
  // Money (argent.cpp).
  //! Settles the payments of a save of `module` (`fiche`: the record about to be stored, `donnees`:
  //! what the writer sent) and refuses a direct change of a movement that comes from a payment.
  Resultat<PaiementsAppliques> reglerArgent(const Module& module, const json::object* stockee, json::object& fiche,
                                            const json::object& donnees, const Signataire& qui);
  //! True when the movement a payment names is in the cash book and names that payment back.
  bool mouvementEnregistre(const json::object& paiement);
  //! Writes the movements settled, within the caller's transaction, with their journal entries and
  //! those of the cancellations; the movements written, for the observer.
  Resultat<std::vector<json::object>> ecrireArgent(const PaiementsAppliques& argent, std::string_view table,
                                                   std::string_view id, std::string_view auteur, bool formation,
                                                   const std::string& maintenant);
  //! The closes in force of a day (JJ/MM/AAAA), oldest first: two PCs may each have closed it.
  std::vector<json::object> cloturesDuJour(std::string_view jour);
  bool journeeClose(std::string_view jour);
  //! A day's figures, read through the indexes; `iso` is the day as AAAA-MM-JJ.
  JourneeCaisse lireJournee(const std::string& jour, const std::string& iso);
  //! Why this write of a real cash-book movement may not be made: it was, or would be, in a
  //! closed day (`fiche` null for a deletion). Empty otherwise, and for any other table.
  std::string refusJourneeClose(std::string_view table, const json::object* stockee, const json::object* fiche);
  //! Today, the shop's local day.
  std::string aujourdhuiLocal();
  std::optional<json::object> ficheStockee(std::string_view table, std::string_view id);
  //! The one statement that writes a module record (insert or replace by id).
  void ecrireFiche(std::string_view table, std::string_view id, const json::object& fiche);
  json::array lireFichesSousVerrou(std::string_view table, std::optional<bool> formation, const VisiteFiche& visiter);
  json::object ajouterAuJournal(std::string_view auteur, std::string_view action, std::string_view cible,
                                std::string_view details);
  void poserTombstone(const json::object& tombstone);
  bool tombstonePresente(std::string_view table, std::string_view id);
  std::optional<json::object> tombstoneDe(std::string_view table, std::string_view id);
  //! Stores a received tombstone when its pair is listed already or a place is free (`place`, taken).
  bool poserTombstoneRecue(const json::object& tombstone, std::int64_t& place);
  //! Places left in the tombstone list before the oldest would go.
  std::int64_t placesTombstones();
  void retirerTombstone(std::string_view table, std::string_view id);
  void elaguerTombstones();
  json::array tombstones();
  std::optional<json::value> lireCleValeur(std::string_view table, std::string_view cle);
  void ecrireCleValeur(std::string_view table, std::string_view cle, const json::value& valeur);
  Resultat<bool> ecrireCle(std::string_view table, std::string_view cle, const json::value& valeur);

  //! Highest counter stored by prefix, year and device code ("DEP-26-A"); built on first use.
  using MaximaNumeros = std::map<std::string, std::int64_t, std::less<>>;
  const MaximaNumeros& maximaNumeros();
  void noterNumero(const Module& module, std::string_view code);
  void noterNumeroStocke(std::string_view table, const json::object& fiche);
  json::object etatNumerotation();
  //! Every device code used in the records, held by a device, or given up.
  std::set<std::string, std::less<>> codesPris(json::object& etat);
  std::optional<std::string> nouveauCode(json::object& etat);
  std::optional<std::string> codeDuPc(json::object& etat);
  //! Gives up this PC's code and forgets the phones' codes that are among `utilises`.
  void quitterCode(json::object& etat, const std::set<std::string, std::less<>>& utilises);
  //! Hands out this PC's next code of the module for the two-digit year; within the caller's transaction.
  Resultat<std::string> numeroSuivant(const Module& module, int annee);
  //! A new record without a code gets this PC's next one (a CSV line without it); within the transaction.
  Resultat<bool> numeroterSiVide(const Module& module, json::object& fiche);
  //! After a package brought new records numbered under these device codes: this PC, or a phone
  //! of this PC, that holds one of them takes another code.
  void quitterCodeSiPris(const std::set<std::string, std::less<>>& recus);
  //! After a restore: records under this PC's code past what it handed out were numbered by another PC.
  void quitterCodeSiDepasse();

  std::mutex verrou_;
  std::unique_ptr<sqlite::Connexion> db_;
  std::filesystem::path fichier_;
  Environnement& environnement_;
  JournalErreurs* erreurs_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<sqlite::Requete>> requetes_;
  std::unordered_map<std::string, std::uint64_t> generations_;
  void changer(std::string_view table) { ++generations_[std::string(table)]; }
  void signaler(const EcritureMagasin& ecriture) {
    if (ecriture.nature == EcritureMagasin::Nature::tout) maximaNumeros_.reset();
    if (observateur_) observateur_(ecriture);
  }
  std::optional<MaximaNumeros> maximaNumeros_;
  void ecrireCompte(const json::object& compte);
  ObservateurEcritures observateur_;
};

}  // namespace tavrin
