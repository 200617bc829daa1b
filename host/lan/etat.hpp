#pragma once
//! The state behind the LAN server: a copy of the business tables pushed by the principal, the
//! collaborators' accounts, invitations and sessions, and the queue of changes they sent, waiting
//! for the principal to apply them. One mutex guards it; every operation here expects the caller
//! to hold it.

#include "commun/environnement.hpp"
#include "commun/fabricant.hpp"
#include "commun/journal_erreurs.hpp"
#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrin::lan {

//! Past this time without a request, or when the phone says so, a session is locked: it stays open
//! for its 24 hours, but serves nothing until the collaborator's PIN opens it again.
inline constexpr std::int64_t inactiviteMaxMs = 300'000;
//! The refusal of a locked session (answered 401 with `verrouillee: true`).
inline constexpr std::string_view codeSessionVerrouillee = "verrouillee";
//! Wrong PINs that close a locked session for good, whatever addresses they came from.
inline constexpr std::int64_t echecsPinParSessionMax = 10;
inline constexpr std::string_view messageSessionVerrouillee =
    "Session verrouillée après 5 minutes d'inactivité : saisissez votre code PIN.";
inline constexpr std::int64_t dureeSessionMs = 86'400'000;
inline constexpr std::size_t maxOpAppliquees = 1'000;
//! Deletions the copy remembers for the phones, like the store's list: the oldest go first.
inline constexpr std::size_t maxTombstonesWifi = 2'000;
//! The queue of accepted changes the principal has not confirmed yet. The state file holds it and is
//! rewritten at every change, so it stays small: a busy counter sends a few hundred changes an hour,
//! a ticket is a few kilobytes. Past either bound a phone is asked to retry a moment later.
inline constexpr std::size_t maxChangementsEnAttente = 500;
inline constexpr std::size_t maxOctetsEnAttente = 8 * 1'048'576;
//! Largest request body the LAN server reads (a change is the largest a phone sends): a record of
//! the five registers is a few kilobytes of text.
inline constexpr std::size_t maxCorpsChangement = 1'048'576;
//! Before a session there are only a code, an identifier and hashes to send.
inline constexpr std::size_t maxCorpsAcces = 65'536;

//! A change record of the queue, and whether this process already handed it to the principal.
//! It leaves the queue only when the principal confirms that the store holds it.
struct Changement {
  json::object enregistrement;
  bool remis = false;
  std::size_t octets = 0;  //!< size of the record's JSON text, for the queue's bound
};

//! Record changes remembered for the phones' delta refresh: a phone that was away longer than
//! this many changes takes the whole copy again.
inline constexpr std::size_t maxTraces = 20'000;

//! The record of a table that changed (written or deleted) at a revision.
struct Trace {
  std::uint64_t revision = 0;
  std::string table;
  std::string id;
};

//! Failed attempts of one account (sign-in) or one client address (invitation codes).
struct Tentatives {
  int echecs = 0;
  std::int64_t delaiMs = 0;
  std::int64_t bloqueJusquaMs = 0;
};

//! Failures of every key together within a sliding window: the budget that many keys (addresses
//! taken one after the other) cannot multiply.
struct BudgetEchecs {
  std::deque<std::int64_t> echecs;  //!< times of the failures still in the window, oldest first
};
inline constexpr std::size_t echecsGlobauxMax = 30;
inline constexpr std::int64_t fenetreEchecsGlobauxMs = 600'000;
inline constexpr std::int64_t dureeAppareilReconnuMs = 7 * 86'400'000LL;
inline constexpr std::size_t appareilsReconnusMax = 512;
inline constexpr std::size_t appareilsParCompteMax = 16;

struct EtatWifi {
  std::string app_nom = std::string(fabricant::produit);
  std::string app_version = std::string(fabricant::version);
  std::string identifiant_paquet = std::string(fabricant::identifiantPaquet);
  json::object structure;
  //! The revision the last change of `structure` made: a phone past it holds the identity already,
  //! images included, and is not sent it again with every record it pulls.
  std::uint64_t revisionStructure = 0;
  json::array comptes;
  json::array invitations;
  std::map<std::string, json::array> tables;
  //! Where each record of a table sits in `tables`, by id: the copy follows a store of 100 000
  //! tickets one record at a time. Built on first use; whoever replaces `tables` otherwise clears it.
  mutable std::map<std::string, std::unordered_map<std::string, std::size_t>, std::less<>> positions;
  json::array tombstones;
  //! Session records. Each keeps `jeton_sha256`, the digest of its token, by which it is matched;
  //! `token` itself is known only for sessions opened since this process started.
  std::vector<json::object> sessions;
  std::deque<Changement> mutations;
  std::deque<std::string> applied_op_uuids;
  std::string ip = "127.0.0.1";
  std::uint16_t port = 47820;
  std::uint64_t revision = 1;
  //! The records changed since `tracesDepuis`, oldest first: a phone at a revision not older than
  //! it can be sent only what changed since. Whatever replaces the tables whole moves it up.
  std::deque<Trace> traces;
  std::uint64_t tracesDepuis = 1;
  //! Drawn at each start: the revision is not on disk after every write, so a number a phone holds
  //! may be given again to other changes after a restart. With `oublis` (moved each time the traces
  //! are forgotten) it names the run of revisions a phone's number belongs to; see epoqueDe.
  std::string epoque;
  std::uint64_t oublis = 0;
  bool comptes_modifies = false;
  bool invitations_modifiees = false;
  // Guessing is slowed; these stay in memory only.
  //! By lower-cased identifiant and client address: a device that guesses wrong slows itself, and
  //! never locks the account out of its owner's phone.
  std::map<std::string, Tentatives> tentativesConnexion;
  std::map<std::string, Tentatives> tentativesInvitation;  //!< by client address
  BudgetEchecs echecsConnexion;                            //!< sign-in failures of every device
  //! Devices that signed in to an account lately (same key as tentativesConnexion), with when: the
  //! common budget does not stop them, so that a stranger's guesses never keep a collaborator's
  //! own phone out. Kept in the state file: a restart of the PC does not forget them.
  std::map<std::string, std::int64_t> appareilsReconnus;
  BudgetEchecs echecsInvitation;  //!< invitation failures of every device
};

//! Where the server's accepted writes go when the principal's store stands behind it: each is
//! committed there before the phone hears that it was accepted, and the copy follows the store.
//! Called WITHOUT the state's mutex held: the store tells the copy of its writes under that mutex.
struct Destination {
  //! Saves (upsert) or deletes one change record of preparerMutation in the collaborator's name.
  //! `versionBase`: the version the phone started from (none when forced or not sent). The record
  //! written (empty for a deletion), or the store's refusal (codes codeConflit, codePanneBase).
  std::function<Resultat<json::object>(const json::object& changement, std::optional<std::int64_t> versionBase)>
      enregistrer;
  //! Lays the fields over the stored account of that id.
  std::function<Resultat<json::object>(std::string_view compteId, const json::object& champs)> fusionnerCompte;
  //! Sets the status of the stored invitations with that code made for that account.
  std::function<Resultat<bool>(std::string_view code, std::string_view compteId, std::string_view statut)>
      marquerInvitation;
  //! The device code and counters of the phone with that device identifier (Magasin::numerotationAppareil).
  std::function<Resultat<json::object>(std::string_view idAppareil)> numerotation;
};

//! One per host process, shared by the bridge's commands and the server's threads.
class WifiRuntime {
 public:
  //! `baseEtat`: the folder under which "TAVRIN/{paquet}/wifi_state.json" lives; none, no state file.
  //! `erreurs`: where unexpected failures are logged; none, standard error only.
  WifiRuntime(Environnement& environnement, std::optional<std::filesystem::path> baseEtat,
              JournalErreurs* erreurs = nullptr)
      : environnement_(environnement), baseEtat_(std::move(baseEtat)), erreurs_(erreurs) {
    etat.epoque = tirerEpoque();
  }

  std::atomic<bool> serveurActif{false};
  //! Set once before the server first starts; none: changes wait in the queue for a pull.
  std::optional<Destination> destination;
  //! The host's PDF engine for a phone's document (set once before the server starts); none, the
  //! route answers that documents are not available. One phone's document at a time.
  std::function<Resultat<std::string>(const json::object& document)> rendrePdf;
  std::atomic<bool> pdfEnCours{false};
  //! Turns between phones on the PDF route, under `verrouPdf`: the session that drew last, and the
  //! one turned away meanwhile because a document was being drawn, since when. A phone drawing back
  //! to back lets that one in first.
  struct AttentePdf {
    std::string session;
    std::int64_t depuis = 0;
  };
  std::mutex verrouPdf;
  std::string dernierPdf;
  std::optional<AttentePdf> attentePdf;
  std::mutex verrou;
  EtatWifi etat;
  //! The records and tombstones of the copy as JSON, for the revision they were written at (under
  //! verrou): phones asking the whole copy at once share one writing of it.
  struct CopieEcrite {
    std::string epoque;
    std::uint64_t revision = 0;
    std::shared_ptr<const std::string> texte;
  };
  CopieEcrite copieEcrite;
  //! Whole copies being put together and sent now: past maxCopiesEnCours a phone is asked to retry,
  //! so that a crowd of them never takes every core from the changes.
  std::atomic<int> copiesEnCours{0};
  //! The sessions (by token digest) with a whole copy in flight, under verrouCopies: one each, so
  //! that one phone that does not read its copies cannot hold every place.
  std::mutex verrouCopies;
  std::set<std::string> copiesParSession;
  static constexpr int maxCopiesEnCours = 4;
  //! The state file could not be read nor moved aside: it is never written over (guarded by verrou).
  bool etatBloque = false;

  std::int64_t maintenantMs() { return environnement_.maintenantMs(); }
  //! 16 hexadecimal digits from the host's random source.
  std::string tirerEpoque();
  void noterErreur(std::string_view contexte, std::string_view message);
  //! The state file, from the package identifier; nullopt without a base folder.
  std::optional<std::filesystem::path> fichierEtat() const;

 private:
  Environnement& environnement_;
  std::optional<std::filesystem::path> baseEtat_;
  JournalErreurs* erreurs_;
};

//! 64 lower-case hexadecimal digits from the system's secure random source.
std::string genererJeton();

//! A copy of an account without its salt and hashes, as it may leave the host.
json::object vueCompte(const json::object& compte);

//! Hexadecimal digits of a token's SHA-256 that name its session outside the LAN server.
inline constexpr std::size_t longueurIdentifiantSession = 16;

//! A session as it may leave the server: its identifier (`session`, the first digits of its
//! token's digest) in place of the token and the digest.
json::object vueSession(const json::object& session);

//! Sessions neither revoked, nor past 24 hours, nor idle more than 5 minutes at `maintenant`, as
//! vueSession shows them.
json::array sessionsActives(const EtatWifi& etat, std::int64_t maintenant);

struct SessionValidee {
  json::object compte;
  std::size_t session;  //!< index in EtatWifi::sessions
};

//! Neither revoked, replaced nor past its 24 hours; a locked session is open.
bool sessionActive(const json::object& session, std::int64_t maintenant);

//! Whether this bearer token names an open session now (locked or not); changes nothing (the server asks it of every
//! request, before reading its body).
bool jetonDeSessionActive(const EtatWifi& etat, std::string_view jeton, std::int64_t maintenant);

//! The account signed in with this bearer token, or the refusal's message (answered 401).
Resultat<SessionValidee> validerSession(EtatWifi& etat, std::string_view jeton, std::int64_t maintenant);

//! The sessions one account may hold at once (the phones and tablets of a shop that shares one
//! account among them, a test's simulated phones): a further sign-in revokes the oldest, so that
//! repeated sign-ins cannot grow the state file without bound.
inline constexpr std::size_t sessionsParCompteMax = 64;

//! Closed sessions kept in memory, so that a phone still holding one hears why (revoked, expired,
//! replaced) rather than "unknown"; beyond that, the oldest are forgotten.
inline constexpr std::size_t sessionsFermeesGardeesMax = 1'000;

//! Forgets the oldest closed sessions beyond sessionsFermeesGardeesMax. Invalidates indexes into
//! EtatWifi::sessions.
void oublierSessionsFermees(EtatWifi& etat, std::int64_t maintenant);

//! Revokes the oldest active sessions of the account beyond sessionsParCompteMax; the indexes (in
//! EtatWifi::sessions) of those it revoked.
std::vector<std::size_t> limiterSessionsDuCompte(EtatWifi& etat, std::string_view compteId, std::int64_t maintenant);

//! Revokes the sessions named by a token, a token's digest or a session identifier (at least
//! longueurIdentifiantSession digits of the digest); the number revoked.
std::size_t revoquerSession(EtatWifi& etat, std::string_view designation);

//! An identifiant as sign-in compares it: trimmed and lower-cased.
std::string identifiantCompare(std::string_view identifiant);

//! The first account whose `identifiant`, compared so, equals `identifiant` (already compared so).
std::optional<std::size_t> compteParIdentifiant(const EtatWifi& etat, std::string_view identifiant);

struct ReponseEtat {
  int code = 200;
  json::object corps;
  json::object changement;  //!< when accepted (200): the change record to queue
  std::size_t octets = 0;   //!< size of its JSON text
};

//! Checks one upsert or delete (role, parameter and duplicate checks done) against the copy at
//! `horodatage` and prepares its answer and change record; the state is left as it was, so that
//! the change is kept only once the state file holds it.
ReponseEtat preparerMutation(const EtatWifi& etat, const json::object& corps, std::string_view auteur,
                             const std::string& horodatage);

//! Puts a prepared change into the state: the copy, tombstones, applied identifiers, queue and revision.
//! `octets`: the change's JSON size when already known (0: measured here).
void accepterMutation(EtatWifi& etat, json::object changement, const std::string& horodatage, std::size_t octets = 0);

// The copy follows one committed write of the principal's store, under the state's mutex.
void suivreFiche(EtatWifi& etat, std::string_view table, const json::object& fiche);
void suivreSuppression(EtatWifi& etat, std::string_view table, const json::object& tombstone);
//! Replaces or adds the account; the sessions of an account no longer active are revoked.
void suivreCompte(EtatWifi& etat, const json::object& compte);
//! The stored invitations as the server checks them: `expire_le_ms` from `expire_le` when absent.
json::array invitationsPourServeur(const json::value& stockees);
//! Records an operation the store now holds, so that a phone sending it again is answered at once.
void noterAppliquee(EtatWifi& etat, std::string_view opUuid);
//! The copy's record of that table and id, if any.
const json::object* ficheCopiee(const EtatWifi& etat, std::string_view table, std::string_view id);
//! The answer 409 to a change that met a newer version of that record, or its deletion.
json::object reponseConflit(const EtatWifi& etat, std::string_view table, std::string_view id);

//! After the revision moved for one record of a table (its `++revision` done).
void tracer(EtatWifi& etat, std::string_view table, std::string_view id);
//! After the tables were replaced whole: no phone can be brought up to date by changes alone.
void oublierTraces(EtatWifi& etat);

//! The epoch a phone sends back with its revision: the start's draw and the traces' forgetting.
std::string epoqueDe(const EtatWifi& etat);

//! What changed since revision `depuis`, for a phone: `{inchange: true}` when nothing did,
//! `{delta: true, fiches: [{table, record}], suppressions: [{table, id}]}` when the traces cover
//! it; nullopt when the phone must take the whole copy.
std::optional<json::object> changementsDepuis(const EtatWifi& etat, std::uint64_t depuis);

//! Takes what the principal pushed; changes not yet pulled are replayed on its tables.
void appliquerSnapshot(EtatWifi& etat, const json::object& snapshot);

json::object etatServeur(const EtatWifi& etat, bool actif, std::int64_t maintenant);

//! The changes not yet handed over, the changed accounts and invitations, and the active
//! sessions. The changes stay in the state file until confirmerMutations; after a restart the
//! unconfirmed ones are handed over again.
json::object tirerMutations(EtatWifi& etat, std::int64_t maintenant);

//! Drops the changes the principal has committed; returns how many were dropped.
std::size_t confirmerMutations(EtatWifi& etat, const std::vector<std::string>& opUuids);

bool dejaAppliquee(const EtatWifi& etat, std::string_view opUuid);

//! True when the queue has room for one more change of `octets` bytes.
bool fileAccepte(const EtatWifi& etat, std::size_t octets);

//! Writes sessions (without their tokens), applied identifiers, revision and the queue, aside then
//! renamed over the old file; `enPlus`, a change about to be accepted, is written as if it were
//! already queued. False when it could not be written (the reason goes to the error log).
bool persisterEtat(WifiRuntime& runtime, const json::object* enPlus = nullptr);

//! Restores what the state file holds. A file that cannot be read is moved aside under a dated
//! name and logged, never overwritten; the state then starts empty.
void chargerEtat(WifiRuntime& runtime);

// Slowing of guesses: after 5 failures in a row, a wait of 30 s that doubles up to 15 minutes.
std::int64_t attenteRestanteMs(const std::map<std::string, Tentatives>& tentatives, const std::string& cle,
                               std::int64_t maintenant);
void noterEchec(std::map<std::string, Tentatives>& tentatives, const std::string& cle, std::int64_t maintenant);
void noterSucces(std::map<std::string, Tentatives>& tentatives, const std::string& cle);
//! Milliseconds until the budget takes one more failure (0 when it does now): past
//! echecsGlobauxMax failures within fenetreEchecsGlobauxMs, until the oldest leaves the window.
std::int64_t attenteBudgetMs(BudgetEchecs& budget, std::int64_t maintenant);
void noterEchec(BudgetEchecs& budget, std::int64_t maintenant);
//! "Trop de tentatives. Réessayez dans {n} secondes."
std::string messageAttente(std::int64_t attenteMs);
//! The wait of the common budget, which a device that never failed may meet too.
std::string messageAttenteCommune(std::int64_t attenteMs);
//! Whether this device signed in to this account within dureeAppareilReconnuMs.
bool appareilReconnu(const EtatWifi& etat, const std::string& cle, std::int64_t maintenant);
//! Notes a sign-in of this device, forgetting the oldest beyond appareilsReconnusMax.
void reconnaitreAppareil(EtatWifi& etat, const std::string& cle, std::int64_t maintenant);

}  // namespace tavrin::lan
