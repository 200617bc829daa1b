/*
 * Holds the LAN server's state: the phones' sessions, the accounts and invitations, a copy of the
 * tables with their tombstones, the queue of changes the phones made, and a bounded trace of which
 * record changed at each revision. A change from a phone goes through preparerMutation, which
 * checks it and stamps it without touching the state, then through accepterMutation, which applies
 * it to the copy and queues it. The principal pulls the queue with tirerMutations and drops what
 * it stored with confirmerMutations; appliquerSnapshot reloads the copy from it while keeping the
 * changes it has not pulled. Phones catch up through changementsDepuis, and persisterEtat and
 * chargerEtat keep the sessions, the recognized devices, the applied operation ids and the queue
 * across restarts.
 */
#include "lan/etat.hpp"

#include "commun/lecture.hpp"

#include "access/invitations.hpp"
#include "catalogue/tables.hpp"
#include "commandes/fichiers.hpp"
#include "commun/crypto.hpp"
#include "commun/fichier_atomique.hpp"
#include "commun/instants.hpp"
#include "commun/texte.hpp"
#include "store/enveloppe.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace tavrin::lan {

namespace {

// A last activity later than now, as after the clock moves back, counts as no idleness at all:
// with 10000 and now 4000 the result is 0, not -6000.
std::int64_t inactiviteMs(const json::object& session, std::int64_t maintenant) {
  // A session that never recorded an activity counts as idle since 1970.
  const std::int64_t derniere = entierPositif(session.if_contains("derniere_activite_ms")).value_or(0);
  return derniere > maintenant ? 0 : maintenant - derniere;
}

//! The session matches the token when their digests are equal, compared in constant time.
bool sessionDuJeton(const json::object& session, std::string_view empreinte) {
  // An empty stored digest never matches, so a session without jeton_sha256 cannot be reached by
  // any token.
  const std::string propre = texteOu(session, "jeton_sha256");
  return !propre.empty() && egauxEnTempsConstant(propre, empreinte);
}

// Rebuilds the array and drops every tombstone of that table and id, duplicates included; the
// other tombstones keep their order.
void retirerTombe(json::array& tombes, std::string_view table, std::string_view id) {
  json::array gardees;
  for (json::value& tombe : tombes) {
    const json::object* t = tombe.if_object();
    if (t != nullptr && texteOu(*t, "table") == table && texteOu(*t, "id") == id) continue;
    gardees.push_back(std::move(tombe));
  }
  tombes = std::move(gardees);
}

//! Keeps the newest maxTombstonesWifi deletions.
void elaguerTombes(json::array& tombes) {
  // Tombstones are appended at the end, so the front holds the oldest: with three over the bound,
  // the first three are erased.
  if (tombes.size() <= maxTombstonesWifi) return;
  tombes.erase(tombes.begin(), tombes.begin() + static_cast<std::ptrdiff_t>(tombes.size() - maxTombstonesWifi));
}

// Drops every record with that id; values that are not objects are kept.
void retirerFiches(json::array& fiches, std::string_view id) {
  json::array gardees;
  for (json::value& fiche : fiches) {
    if (fiche.is_object() && texteOu(fiche.get_object(), "id") == id) continue;
    gardees.push_back(std::move(fiche));
  }
  fiches = std::move(gardees);
}

// A record with the same id is replaced where it stands, keeping its position; otherwise the
// record is copied onto the end.
void remplacerOuAjouter(json::array& fiches, const json::object& fiche) {
  const std::string id = texteOu(fiche, "id");
  for (json::value& existante : fiches) {
    if (existante.is_object() && texteOu(existante.get_object(), "id") == id) {
      existante = fiche;
      return;
    }
  }
  fiches.emplace_back(fiche);
}

//! Replays one queued change on a copy of the tables.
void rejouer(std::map<std::string, json::array>& tables, const json::object& changement) {
  const std::string table = texteOu(changement, "table");
  // A change without a table is ignored. tables[table] creates an empty table when none exists,
  // even for a change that then adds nothing.
  if (table.empty()) return;
  json::array& fiches = tables[table];
  if (texteOu(changement, "type") == "delete") {
    retirerFiches(fiches, texteOu(changement, "id"));
  } else if (const json::value* fiche = changement.if_contains("record"); fiche != nullptr && fiche->is_object()) {
    remplacerOuAjouter(fiches, fiche->get_object());
  }
}

// A conflict answer carries the current value (the record, its tombstone or null) and the state's
// revision, so the phone can show what it collided with.
json::object conflit(const EtatWifi& etat, const json::value& actuelle,
                     std::string_view message = "Conflit de version : cette fiche a été modifiée ailleurs.") {
  return {{"ok", false}, {"conflit", true}, {"erreur", message}, {"current", actuelle}, {"revision", etat.revision}};
}

//! The tombstone of a record, when the principal deleted it.
const json::object* tombeDe(const EtatWifi& etat, std::string_view table, std::string_view id) {
  // Linear scan; the first tombstone of that table and id is returned.
  for (const json::value& tombe : etat.tombstones) {
    const json::object* t = tombe.if_object();
    if (t != nullptr && texteOu(*t, "id") == id && texteOu(*t, "table") == table) return t;
  }
  return nullptr;
}

//! The answer 409 to an edit of a record the principal deleted: the deletion is shown, with its tombstone.
json::object conflitSuppression(const EtatWifi& etat, const json::object& tombe) {
  json::object reponse = conflit(etat, tombe, "Conflit : cette fiche a été supprimée sur l'appareil maître.");
  reponse["supprimee"] = true;
  return reponse;
}

json::object erreur(std::string_view message) { return {{"ok", false}, {"erreur", message}}; }

}  // namespace

std::optional<std::filesystem::path> WifiRuntime::fichierEtat() const {
  // Without a base folder there is no state file, and persisterEtat then reports success without
  // writing anything.
  if (!baseEtat_) return std::nullopt;
  return *baseEtat_ / "TAVRIN" / assainirNom(etat.identifiant_paquet, fabricant::identifiantPaquet) / "wifi_state.json";
}

// compteParIdentifiant only applies this form to the stored identifiers, so the identifier it is
// given must already have passed through this function.
std::string identifiantCompare(std::string_view identifiant) {
  return versUtf8(enMinuscules(versCodePoints(rogner(identifiant))));
}

std::string genererJeton() { return jetonAleatoire(); }

// A missing expiry reads as 0, so such a session is never active, and expiry equal to now counts
// as ended.
bool sessionActive(const json::object& session, std::int64_t maintenant) {
  // A locked session is still open: its PIN opens it again within its 24 hours.
  return !estVrai(session, "revoquee") && entierPositif(session.if_contains("expire_le_ms")).value_or(0) > maintenant;
}

// Copies every member except the salt and the PIN and password hashes.
json::object vueCompte(const json::object& compte) {
  json::object vue;
  for (const auto& membre : compte) {
    const std::string_view cle = membre.key();
    if (cle != "sel_hex" && cle != "pin_hash_hex" && cle != "mot_de_passe_hash_hex") vue[cle] = membre.value();
  }
  return vue;
}

// The token and its digest never appear in the view. The identifier is the first
// longueurIdentifiantSession characters of the digest, the whole digest when it is shorter, or
// empty when there is none.
json::object vueSession(const json::object& session) {
  json::object vue;
  for (const auto& membre : session) {
    if (membre.key() != "token" && membre.key() != "jeton_sha256") vue[membre.key()] = membre.value();
  }
  vue["session"] = texteOu(session, "jeton_sha256").substr(0, longueurIdentifiantSession);
  return vue;
}

json::array sessionsActives(const EtatWifi& etat, std::int64_t maintenant) {
  json::array actives;
  for (const json::object& session : etat.sessions) {
    if (!sessionActive(session, maintenant)) continue;
    json::object vue = vueSession(session);
    // Locked when flagged, or when idle past inactiviteMaxMs now; this view never writes the flag
    // back into the session, unlike validerSession.
    vue["verrouillee"] = estVrai(session, "verrouillee") || inactiviteMs(session, maintenant) > inactiviteMaxMs;
    actives.emplace_back(std::move(vue));
  }
  return actives;
}

// A read-only check: unlike validerSession it neither marks an expired session as revoked nor
// records any activity.
bool jetonDeSessionActive(const EtatWifi& etat, std::string_view jeton, std::int64_t maintenant) {
  if (jeton.empty()) return false;
  const std::string empreinte = sha256Hex(jeton);
  return std::any_of(etat.sessions.begin(), etat.sessions.end(), [&](const json::object& session) {
    return sessionDuJeton(session, empreinte) && sessionActive(session, maintenant);
  });
}

// The checks run in a fixed order. A replaced session is also revoked (limiterSessionsDuCompte
// sets both flags), so "remplacee" is tested first to give its own message. Expiry, being locked,
// a deactivated account and the owner's account each mark the session in place. Only a session
// that passes them all gets its activity time, and the result holds its index in etat.sessions,
// valid until oublierSessionsFermees removes entries.
Resultat<SessionValidee> validerSession(EtatWifi& etat, std::string_view jeton, std::int64_t maintenant) {
  if (jeton.empty()) return Erreur{"Jeton de session manquant."};
  const std::string empreinte = sha256Hex(jeton);
  for (std::size_t i = 0; i < etat.sessions.size(); ++i) {
    json::object& session = etat.sessions[i];
    if (!sessionDuJeton(session, empreinte)) continue;
    if (estVrai(session, "remplacee")) {
      return Erreur{"Session fermée : ce compte s'est connecté depuis sur d'autres appareils."};
    }
    if (estVrai(session, "revoquee")) return Erreur{"Session révoquée par le Propriétaire."};
    // A session without an expiry reads as 0 and is revoked here with the expiry message.
    if (entierPositif(session.if_contains("expire_le_ms")).value_or(0) < maintenant) {
      session["revoquee"] = true;
      return Erreur{"Session expirée (durée maximale de 24 heures atteinte)."};
    }
    // The flag is written so the session stays locked even after activity resumes; the error
    // carries codeSessionVerrouillee so the phone can tell this case from the others.
    if (estVrai(session, "verrouillee") || inactiviteMs(session, maintenant) > inactiviteMaxMs) {
      session["verrouillee"] = true;
      return Erreur{std::string(messageSessionVerrouillee), std::string(codeSessionVerrouillee)};
    }
    const std::string compteId = texteOu(session, "compte_id");
    for (const json::value& compte : etat.comptes) {
      const json::object* c = compte.if_object();
      if (c == nullptr || texteOu(*c, "id") != compteId) continue;
      if (!estVrai(*c, "actif")) {
        session["revoquee"] = true;
        return Erreur{"Ce compte a été révoqué par le Propriétaire."};
      }
      // The owner's account does not sign in over the Wi-Fi; a session it opened before stops here.
      if (texteOu(*c, "role") == "proprietaire") {
        session["revoquee"] = true;
        return Erreur{"Le compte Propriétaire s'ouvre sur le PC principal."};
      }
      session["derniere_activite_ms"] = maintenant;
      return SessionValidee{*c, i};
    }
    // The session points to an account missing from etat.comptes; it is left untouched.
    return Erreur{"Compte collaborateur introuvable."};
  }
  return Erreur{"Session inconnue ou expirée."};
}

// The returned indices are the sessions revoked here. With sessionsParCompteMax at 3 and five
// active sessions for the account, the first two found (the oldest) are flagged revoked and
// replaced and returned; with three or fewer, nothing changes and the list is empty.
std::vector<std::size_t> limiterSessionsDuCompte(EtatWifi& etat, std::string_view compteId, std::int64_t maintenant) {
  // Sessions are kept in the order they were opened: the first ones found are the oldest.
  std::vector<std::size_t> actives;
  for (std::size_t i = 0; i < etat.sessions.size(); ++i) {
    const json::object& session = etat.sessions[i];
    if (texteOu(session, "compte_id") == compteId && sessionActive(session, maintenant)) actives.push_back(i);
  }
  if (actives.size() <= sessionsParCompteMax) return {};
  // Keeps the first size minus the bound entries, which are the oldest ones, as the ones to close.
  actives.resize(actives.size() - sessionsParCompteMax);
  for (std::size_t i : actives) {
    etat.sessions[i]["revoquee"] = true;
    etat.sessions[i]["remplacee"] = true;
  }
  return actives;
}

// Only the oldest closed sessions beyond sessionsFermeesGardeesMax are erased, since erase_if
// visits them in order; active sessions are never erased. Indices held from validerSession or
// limiterSessionsDuCompte no longer hold afterwards.
void oublierSessionsFermees(EtatWifi& etat, std::int64_t maintenant) {
  std::size_t fermees = 0;
  for (const json::object& session : etat.sessions) fermees += !sessionActive(session, maintenant);
  if (fermees <= sessionsFermeesGardeesMax) return;
  std::size_t aOublier = fermees - sessionsFermeesGardeesMax;
  std::erase_if(etat.sessions, [&](const json::object& session) {
    if (aOublier == 0 || sessionActive(session, maintenant)) return false;
    --aOublier;
    return true;
  });
}

std::size_t revoquerSession(EtatWifi& etat, std::string_view designation) {
  if (designation.empty()) return 0;
  // The designation is hashed so a full token can be matched against the stored digest; a prefix
  // designation is compared to the digest directly.
  const std::string empreinte = sha256Hex(designation);
  std::size_t revoquees = 0;
  for (json::object& session : etat.sessions) {
    const std::string propre = texteOu(session, "jeton_sha256");
    // The page names a session by its identifier, never by its token; the token itself is still
    // taken from callers that have it (a phone signing out).
    const bool nommee = sessionDuJeton(session, empreinte) ||
                        (designation.size() >= longueurIdentifiantSession && designation.size() <= propre.size() &&
                         egauxEnTempsConstant(propre.substr(0, designation.size()), designation));
    if (nommee) {
      session["revoquee"] = true;
      ++revoquees;
    }
  }
  return revoquees;
}

std::optional<std::size_t> compteParIdentifiant(const EtatWifi& etat, std::string_view identifiant) {
  for (std::size_t i = 0; i < etat.comptes.size(); ++i) {
    const json::object* compte = etat.comptes[i].if_object();
    // Returns the first account whose normalized identifier equals the given one.
    if (compte != nullptr && identifiantCompare(texteOu(*compte, "identifiant")) == identifiant) return i;
  }
  return std::nullopt;
}

// The new change's size is added to the queue's total. With ten queued changes of 100 bytes and a
// new one of 500, the total is 1500. The queue must also hold strictly fewer than
// maxChangementsEnAttente entries.
bool fileAccepte(const EtatWifi& etat, std::size_t octets) {
  std::size_t total = octets;
  for (const Changement& changement : etat.mutations) total += changement.octets;
  return etat.mutations.size() < maxChangementsEnAttente && total <= maxOctetsEnAttente;
}

bool dejaAppliquee(const EtatWifi& etat, std::string_view opUuid) {
  // Linear search; applied_op_uuids is bounded by maxOpAppliquees through noterAppliquee.
  return std::find(etat.applied_op_uuids.begin(), etat.applied_op_uuids.end(), opUuid) != etat.applied_op_uuids.end();
}

// Changes nothing in the state. It returns the HTTP status, the answer for the phone, and the
// change to queue with its serialized size for fileAccepte and accepterMutation. A delete only
// needs an id and is never checked for conflicts.
ReponseEtat preparerMutation(const EtatWifi& etat, const json::object& corps, std::string_view auteur,
                             const std::string& horodatage) {
  const std::string table = texteOu(corps, "table");
  const std::string opUuid = texteOu(corps, "op_uuid");
  const std::string type = texteOu(corps, "type");
  json::object changement{{"op_uuid", opUuid}, {"type", type}, {"table", table}};
  json::object reponse{{"ok", true}};

  if (type == "delete") {
    const std::string id = texteOu(corps, "id");
    if (id.empty()) return {400, erreur("Identifiant à supprimer manquant."), {}};
    changement["id"] = id;
  } else {
    const Module* module = moduleParTable(table);
    if (module == nullptr) return {400, erreur("Table inconnue."), {}};  // the route checked it already
    const json::value* envoye = corps.if_contains("record");
    if (envoye == nullptr || !envoye->is_object()) return {400, erreur("Enregistrement manquant."), {}};
    const json::object& fiche = envoye->get_object();
    const std::string id = texteOu(fiche, "id");
    if (id.empty()) return {400, erreur("Identifiant d'enregistrement manquant."), {}};
    // No base, or a whole number a version can be: anything else would slip past the conflict check.
    const json::value* baseDonnee = corps.if_contains("base_version");
    const std::optional<std::int64_t> base = entierPositif(baseDonnee);
    // An absent base is allowed and then skips the conflict check below; a present one must read
    // as a whole number from 0 to versionMax.
    if (baseDonnee != nullptr && (!base || *base > versionMax)) {
      return {400, erreur("Version de base invalide : un entier positif ou nul est attendu."), {}};
    }
    const json::object* existante = ficheCopiee(etat, table, id);
    // An edit made before the record was deleted here (it names the version it started from) brings
    // it back only when sent again with `force`, which the phone does once the person, shown the
    // deletion, chose it. A creation under that id starts the record again, as a save does.
    if (const json::object* tombe = existante == nullptr && base ? tombeDe(etat, table, id) : nullptr;
        tombe != nullptr && !estVrai(corps, "force")) {
      return {409, conflitSuppression(etat, *tombe), {}};
    }
    std::int64_t version = 1;
    // A new record starts at version 1. For an existing record at version 4, base 4 gives
    // versionSuivante(4), while base 2 answers 409 unless `force` is set. Taking the larger of
    // current and base keeps the version from going backwards.
    if (existante != nullptr) {
      const std::int64_t actuelle = entierPositif(existante->if_contains("version_enregistrement")).value_or(1);
      if (base && !estVrai(corps, "force") && *base < actuelle) return {409, conflit(etat, *existante), {}};
      version = versionSuivante(std::max(actuelle, base.value_or(0)));
    }
    // The phone's record replaces the copy's whole; its envelope and computed fields are the host's.
    json::object ecrite = estampiller(*module, fiche, existante, {id, opUuid, version, horodatage});
    // The size bound applies to the stamped record as serialized, envelope included, not to what
    // the phone sent.
    if (json::serialize(ecrite).size() > maxOctetsFiche) return {413, erreur(messageFicheTropLourde), {}};
    reponse["record"] = ecrite;
    changement["record"] = std::move(ecrite);
  }
  changement["utilisateur"] = auteur;
  // accepterMutation raises the revision by one, so this figure matches the state once the change
  // is accepted, provided nothing else raises the revision in between.
  reponse["revision"] = etat.revision + 1;
  // Measured once here so accepterMutation and fileAccepte need not serialize the change again.
  const std::size_t octets = json::serialize(changement).size();
  return {200, std::move(reponse), std::move(changement), octets};
}

namespace {

//! The positions of a table's records, built again when they no longer match its length.
std::unordered_map<std::string, std::size_t>& positionsDe(const EtatWifi& etat, std::string_view table) {
  // The cache lives in etat.positions, which is written through a const state. It is rebuilt only
  // when its size differs from the table's length, so any code that changes records in place or by
  // id (accepterMutation, appliquerSnapshot) erases the cache itself. When an id appears twice,
  // emplace keeps its first position.
  static const json::array vide;
  const auto trouvee = etat.tables.find(std::string(table));
  const json::array& fiches = trouvee != etat.tables.end() ? trouvee->second : vide;
  auto& positions = etat.positions[std::string(table)];
  if (positions.size() != fiches.size()) {
    positions.clear();
    for (std::size_t i = 0; i < fiches.size(); ++i) {
      if (fiches[i].is_object()) positions.emplace(texteOu(fiches[i].get_object(), "id"), i);
    }
  }
  return positions;
}

//! Takes the tombstone of that record out of the list, when it has one (most saves have none).
void retirerTombeSiPresente(json::array& tombes, std::string_view table, std::string_view id) {
  // Scans first so that the common save, which has no tombstone, does not rebuild the whole array.
  const bool presente = std::any_of(tombes.begin(), tombes.end(), [&](const json::value& tombe) {
    const json::object* t = tombe.if_object();
    return t != nullptr && texteOu(*t, "id") == id && texteOu(*t, "table") == table;
  });
  if (presente) retirerTombe(tombes, table, id);
}

}  // namespace

// Follows one record the principal wrote. The table is created before the cache is read so both
// refer to the same array, and the cache entry is added with the push so its size keeps matching
// the array. The tombstone goes, then the revision is raised and the change traced.
void suivreFiche(EtatWifi& etat, std::string_view table, const json::object& fiche) {
  const std::string id = texteOu(fiche, "id");
  json::array& fiches = etat.tables[std::string(table)];
  auto& positions = positionsDe(etat, table);
  if (const auto trouvee = positions.find(id); trouvee != positions.end()) {
    fiches[trouvee->second] = fiche;
  } else {
    positions.emplace(id, fiches.size());
    fiches.emplace_back(fiche);
  }
  retirerTombeSiPresente(etat.tombstones, table, id);
  ++etat.revision;
  tracer(etat, table, id);
}

// Follows one deletion by the principal. The last record is moved into the deleted one's slot and
// its cache entry is updated, so nothing shifts. The tombstone is recorded and the revision raised
// even when the copy did not hold that record.
void suivreSuppression(EtatWifi& etat, std::string_view table, const json::object& tombstone) {
  const std::string id = texteOu(tombstone, "id");
  if (const auto copie = etat.tables.find(std::string(table)); copie != etat.tables.end()) {
    json::array& fiches = copie->second;
    auto& positions = positionsDe(etat, table);
    if (const auto trouvee = positions.find(id); trouvee != positions.end()) {
      // The last record takes the deleted one's place: the phones order the records themselves.
      const std::size_t position = trouvee->second;
      positions.erase(trouvee);
      if (position + 1 != fiches.size()) {
        fiches[position] = std::move(fiches.back());
        positions[texteOu(fiches[position].get_object(), "id")] = position;
      }
      fiches.pop_back();
    }
  }
  // The previous tombstone of that record is dropped first, so the new one sits at the newest end
  // and is kept longest by elaguerTombes.
  retirerTombe(etat.tombstones, table, id);
  etat.tombstones.emplace_back(tombstone);
  elaguerTombes(etat.tombstones);
  ++etat.revision;
  tracer(etat, table, id);
}

// The trace takes the revision already raised by the caller. With maxTraces at 3 and traces 5, 6
// and 7, adding 8 drops 5 and sets tracesDepuis to 5. A phone at revision 5 still gets a delta (6,
// 7, 8), while a phone at 4 gets none.
void tracer(EtatWifi& etat, std::string_view table, std::string_view id) {
  etat.traces.push_back({etat.revision, std::string(table), std::string(id)});
  while (etat.traces.size() > maxTraces) {
    etat.tracesDepuis = etat.traces.front().revision;
    etat.traces.pop_front();
  }
}

// After a wholesale change no delta can be trusted: every older revision now falls below
// tracesDepuis, and the raised count changes the epoch phones see.
void oublierTraces(EtatWifi& etat) {
  etat.traces.clear();
  etat.tracesDepuis = etat.revision;
  ++etat.oublis;
}

// The epoch is joined to the count of forgets: with a count of 2 the result ends in "-2".
std::string epoqueDe(const EtatWifi& etat) { return etat.epoque + "-" + std::to_string(etat.oublis); }

std::string WifiRuntime::tirerEpoque() {
  // Two 32-bit random values in 16 hexadecimal characters; the seventeenth byte holds snprintf's
  // terminating null.
  char texte[17];
  std::snprintf(texte, sizeof texte, "%08x%08x", static_cast<unsigned>(environnement_.aleatoire32()),
                static_cast<unsigned>(environnement_.aleatoire32()));
  return texte;
}

std::optional<json::object> changementsDepuis(const EtatWifi& etat, std::uint64_t depuis) {
  if (depuis == etat.revision) return json::object{{"inchange", true}};
  // A revision ahead of the server, or older than the traces kept, gets no delta, and the caller
  // is left to send everything.
  if (depuis > etat.revision || depuis < etat.tracesDepuis) return std::nullopt;
  // The newest trace of each record is enough: the copy holds its present state.
  const auto premiere = std::upper_bound(etat.traces.begin(), etat.traces.end(), depuis,
                                         [](std::uint64_t r, const Trace& t) { return r < t.revision; });
  std::set<std::pair<std::string_view, std::string_view>> vues;
  json::array fiches;
  json::array suppressions;
  for (auto t = premiere; t != etat.traces.end(); ++t) {
    // Each record is reported once, from its present state in the copy: present means sent whole,
    // absent means deleted. The string views point into etat.traces, which must not change during
    // the loop.
    if (!vues.emplace(t->table, t->id).second) continue;
    if (const json::object* fiche = ficheCopiee(etat, t->table, t->id)) {
      fiches.push_back(json::object{{"table", t->table}, {"record", *fiche}});
    } else {
      suppressions.push_back(json::object{{"table", t->table}, {"id", t->id}});
    }
  }
  return json::object{{"delta", true}, {"fiches", std::move(fiches)}, {"suppressions", std::move(suppressions)}};
}

// An account made inactive has every one of its sessions revoked. The revision is raised but
// nothing is traced, since deltas carry only records.
void suivreCompte(EtatWifi& etat, const json::object& compte) {
  const std::string id = texteOu(compte, "id");
  remplacerOuAjouter(etat.comptes, compte);
  if (!estVrai(compte, "actif")) {
    for (json::object& session : etat.sessions) {
      if (texteOu(session, "compte_id") == id) session["revoquee"] = true;
    }
  }
  ++etat.revision;
}

json::array invitationsPourServeur(const json::value& stockees) {
  json::array invitations;
  // A value that is not an array gives no invitations, and entries that are not objects are
  // skipped.
  if (!stockees.is_array()) return invitations;
  for (const json::value& stockee : stockees.get_array()) {
    if (!stockee.is_object()) continue;
    json::object invitation = stockee.get_object();
    // An expiry that cannot be read counts as past: an invitation never outlives its 15 minutes.
    invitation["expire_le_ms"] = std::max<std::int64_t>(1, expirationInvitation(invitation).value_or(1));
    invitations.emplace_back(std::move(invitation));
  }
  return invitations;
}

// A bounded first-in, first-out list: past maxOpAppliquees the oldest id is forgotten, and a
// replay of it would no longer be recognized.
void noterAppliquee(EtatWifi& etat, std::string_view opUuid) {
  etat.applied_op_uuids.emplace_back(opUuid);
  while (etat.applied_op_uuids.size() > maxOpAppliquees) etat.applied_op_uuids.pop_front();
}

const json::object* ficheCopiee(const EtatWifi& etat, std::string_view table, std::string_view id) {
  const auto fiches = etat.tables.find(std::string(table));
  if (fiches == etat.tables.end()) return nullptr;
  const auto& positions = positionsDe(etat, table);
  const auto trouvee = positions.find(std::string(id));
  // An entry that is not an object gives nullptr, as an absent record does.
  return trouvee == positions.end() ? nullptr : fiches->second[trouvee->second].if_object();
}

json::object reponseConflit(const EtatWifi& etat, std::string_view table, std::string_view id) {
  // The answer shows the present record first, then the deletion, and otherwise a null current
  // value.
  if (const json::object* actuelle = ficheCopiee(etat, table, id)) return conflit(etat, *actuelle);
  if (const json::object* tombe = tombeDe(etat, table, id)) return conflitSuppression(etat, *tombe);
  return conflit(etat, nullptr);
}

// Applies a change prepared by preparerMutation; a change that is not a delete must hold a
// `record` object, since at() throws otherwise. Octets at zero are measured here. The change is
// queued as not yet handed over, the revision is raised and the record is traced.
void accepterMutation(EtatWifi& etat, json::object changement, const std::string& horodatage, std::size_t octets) {
  const std::string table = texteOu(changement, "table");
  const std::string type = texteOu(changement, "type");
  if (type == "delete") {
    const std::string id = texteOu(changement, "id");
    if (const auto trouvee = etat.tables.find(table); trouvee != etat.tables.end()) retirerFiches(trouvee->second, id);
    // Replacing a record keeps the table's length, which positionsDe would not notice, so the
    // cache is dropped after either kind of change.
    etat.positions.erase(table);
    retirerTombe(etat.tombstones, table, id);
    // The tombstone takes the time given and the author from the change's "utilisateur"; any older
    // tombstone of that record was removed just before.
    etat.tombstones.emplace_back(json::object{
        {"table", table}, {"id", id}, {"deleted_at", horodatage}, {"deleted_by", texteOu(changement, "utilisateur")}});
  } else {
    rejouer(etat.tables, changement);
    etat.positions.erase(table);
    retirerTombe(etat.tombstones, table, texteOu(changement.at("record").get_object(), "id"));
  }
  noterAppliquee(etat, texteOu(changement, "op_uuid"));
  elaguerTombes(etat.tombstones);
  if (octets == 0) octets = json::serialize(changement).size();
  const std::string tracee =
      type == "delete" ? texteOu(changement, "id") : texteOu(changement.at("record").get_object(), "id");
  etat.mutations.push_back({std::move(changement), false, octets});
  ++etat.revision;
  tracer(etat, table, tracee);
}

void appliquerSnapshot(EtatWifi& etat, const json::object& snapshot) {
  // Only string values are taken; a missing or non-string member leaves the current value.
  for (auto [cle, membre] : {std::pair{"app_nom", &etat.app_nom}, std::pair{"app_version", &etat.app_version},
                             std::pair{"identifiant_paquet", &etat.identifiant_paquet}}) {
    if (const json::value* v = snapshot.if_contains(cle); v != nullptr && v->is_string()) *membre = v->get_string();
  }
  if (const json::value* v = snapshot.if_contains("structure"); v != nullptr && v->is_object()) {
    etat.structure = v->get_object();
    // The final increment below makes etat.revision equal to this value, so the structure is dated
    // by the revision this snapshot produces.
    etat.revisionStructure = etat.revision + 1;
  }
  // Local account edits not yet pulled (comptes_modifies) win over the snapshot's. Otherwise every
  // session whose account is missing or inactive is revoked.
  if (const json::value* v = snapshot.if_contains("comptes"); v != nullptr && v->is_array() && !etat.comptes_modifies) {
    etat.comptes = v->get_array();
    for (json::object& session : etat.sessions) {
      const std::string compteId = texteOu(session, "compte_id");
      const bool actif = std::any_of(etat.comptes.begin(), etat.comptes.end(), [&](const json::value& c) {
        return c.is_object() && texteOu(c.get_object(), "id") == compteId && estVrai(c.get_object(), "actif");
      });
      if (!actif) session["revoquee"] = true;
    }
  }
  if (const json::value* v = snapshot.if_contains("invitations");
      v != nullptr && v->is_array() && !etat.invitations_modifiees) {
    etat.invitations = v->get_array();
  }
  if (const json::value* v = snapshot.if_contains("tables"); v != nullptr && v->is_object()) {
    std::map<std::string, json::array> tables;
    for (const auto& membre : v->get_object()) {
      // A table whose value is not an array becomes an empty table rather than being dropped.
      tables[std::string(membre.key())] = membre.value().is_array() ? membre.value().get_array() : json::array();
    }
    // Changes the principal has not pulled yet stay visible to the phones. Those it holds already
    // come back in its own copies once stored; replaying them would put back older values.
    for (const Changement& changement : etat.mutations) {
      if (!changement.remis) rejouer(tables, changement.enregistrement);
    }
    etat.tables = std::move(tables);
    // The tables were replaced wholesale, so every cached position is dropped.
    etat.positions.clear();
  }
  if (const json::value* v = snapshot.if_contains("tombstones"); v != nullptr && v->is_array()) {
    etat.tombstones = v->get_array();
    elaguerTombes(etat.tombstones);
  }
  ++etat.revision;
  // The copy changed wholesale, so traces are forgotten and phones must reload instead of taking a
  // delta.
  oublierTraces(etat);
}

json::object etatServeur(const EtatWifi& etat, bool actif, std::int64_t maintenant) {
  // url_base is empty while the server is not active.
  return {{"actif", actif},
          {"ip", etat.ip},
          {"port", static_cast<std::int64_t>(etat.port)},
          {"url_base", actif ? "http://" + etat.ip + ":" + std::to_string(etat.port) : std::string()},
          {"sessions", sessionsActives(etat, maintenant)},
          {"revision", etat.revision}};
}

json::object tirerMutations(EtatWifi& etat, std::int64_t maintenant) {
  json::array remises;
  for (Changement& changement : etat.mutations) {
    // Only changes not yet handed over are sent. Changes already handed stay queued until
    // confirmed, but they are not sent again unless chargerEtat reloads them.
    if (changement.remis) continue;
    changement.remis = true;
    remises.emplace_back(changement.enregistrement);
  }
  json::object tirage{
      {"mutations", std::move(remises)},
      {"comptes_maj", etat.comptes_modifies ? json::value(etat.comptes) : json::value(nullptr)},
      {"invitations_maj", etat.invitations_modifiees ? json::value(etat.invitations) : json::value(nullptr)},
      {"sessions", sessionsActives(etat, maintenant)},
      {"revision", etat.revision}};
  etat.comptes_modifies = false;
  etat.invitations_modifiees = false;
  return tirage;
}

std::size_t confirmerMutations(EtatWifi& etat, const std::vector<std::string>& opUuids) {
  const std::size_t avant = etat.mutations.size();
  std::erase_if(etat.mutations, [&](const Changement& c) {
    // Only changes already handed over are removed; an id naming a change not yet pulled is
    // ignored. The result is how many changes were removed.
    return c.remis && std::find(opUuids.begin(), opUuids.end(), texteOu(c.enregistrement, "op_uuid")) != opUuids.end();
  });
  return avant - etat.mutations.size();
}

void WifiRuntime::noterErreur(std::string_view contexte, std::string_view message) {
  // Without an error sink the report is dropped.
  if (erreurs_ != nullptr) erreurs_->noter(contexte, message);
}

bool persisterEtat(WifiRuntime& runtime, const json::object* enPlus) {
  const std::optional<std::filesystem::path> fichier = runtime.fichierEtat();
  // No base folder means nothing to write, which counts as success.
  if (!fichier) return true;
  // A state file that could not be read or set aside is never written over, so whatever it holds
  // survives.
  if (runtime.etatBloque) {
    runtime.noterErreur("serveur Wi-Fi", "État " + fichier->string() + " illisible et non mis de côté : pas écrasé");
    return false;
  }
  const EtatWifi& etat = runtime.etat;
  const std::int64_t maintenant = runtime.maintenantMs();
  json::array sessions;
  for (const json::object& session : etat.sessions) {
    // A revoked or expired session is never read back: it is not written either.
    if (estVrai(session, "revoquee") || entierPositif(session.if_contains("expire_le_ms")).value_or(0) <= maintenant) {
      continue;
    }
    json::object sansJeton;
    for (const auto& membre : session) {
      // The token itself is left out while its digest stays, so a phone's token still matches its
      // session after a restart.
      if (membre.key() != "token") sansJeton[membre.key()] = membre.value();
    }
    sessions.emplace_back(std::move(sansJeton));
  }
  json::array ops;
  for (const std::string& op : etat.applied_op_uuids) ops.emplace_back(op);
  json::array enAttente;
  for (const Changement& changement : etat.mutations) enAttente.emplace_back(changement.enregistrement);
  // A change not yet accepted in memory is written with its op id and with revision plus one,
  // which is the revision accepterMutation will give it. It is on disk before the phone is
  // answered.
  if (enPlus != nullptr) {
    ops.emplace_back(texteOu(*enPlus, "op_uuid"));
    enAttente.emplace_back(*enPlus);
  }
  json::object reconnus;
  for (const auto& [cle, quand] : etat.appareilsReconnus) reconnus[cle] = quand;
  const json::object contenu{{"sessions", std::move(sessions)},
                             {"appareils_reconnus", std::move(reconnus)},
                             {"applied_op_uuids", std::move(ops)},
                             {"revision", etat.revision + (enPlus != nullptr ? 1 : 0)},
                             {"mutations", std::move(enAttente)}};
  if (remplacerFichier(*fichier, json::serialize(contenu))) return true;
  runtime.noterErreur("serveur Wi-Fi", "Écriture impossible de l'état " + fichier->string());
  return false;
}

void chargerEtat(WifiRuntime& runtime) {
  const std::optional<std::filesystem::path> fichier = runtime.fichierEtat();
  if (!fichier) return;
  std::error_code absent;
  // An error from exists is treated as absence, and the state is then left as it is.
  if (!std::filesystem::exists(*fichier, absent)) return;
  std::ifstream entree(*fichier, std::ios::binary);
  std::ostringstream texte;
  if (entree) texte << entree.rdbuf();
  // A failed read blocks all writes of the state (etatBloque) rather than losing the file.
  if (!entree || entree.bad()) {
    // Not read is not damaged: what it holds (maybe accepted changes) stays, and nothing is written
    // over it until the program can read it again.
    runtime.etatBloque = true;
    runtime.noterErreur("serveur Wi-Fi", "Lecture impossible de l'état " + fichier->string());
    return;
  }
  const std::optional<json::value> lu = lireJson(texte.str());
  if (!lu || !lu->is_object()) {
    // What it holds may be a collaborator's accepted change: kept aside for a person to look at.
    entree.close();
    const std::optional<std::filesystem::path> cote = mettreDeCote(*fichier, runtime.maintenantMs());
    // An unreadable file that could be moved aside frees writing again; if the move failed,
    // writing stays blocked.
    runtime.etatBloque = !cote;
    runtime.noterErreur("serveur Wi-Fi",
                        "État illisible " + fichier->string() +
                            (cote ? " : mis de côté sous " + cote->string() : " : impossible de le mettre de côté"));
    return;
  }
  runtime.etatBloque = false;
  const json::object& contenu = lu->get_object();
  EtatWifi& etat = runtime.etat;
  const std::int64_t maintenant = runtime.maintenantMs();
  if (const json::value* v = contenu.if_contains("sessions"); v != nullptr && v->is_array()) {
    etat.sessions.clear();
    for (const json::value& session : v->get_array()) {
      const json::object* s = session.if_object();
      // Revoked sessions, expired sessions and sessions without an expiry are not restored.
      if (s == nullptr || estVrai(*s, "revoquee") ||
          entierPositif(s->if_contains("expire_le_ms")).value_or(0) <= maintenant) {
        continue;
      }
      etat.sessions.push_back(*s);
    }
  }
  if (const json::value* v = contenu.if_contains("appareils_reconnus"); v != nullptr && v->is_object()) {
    etat.appareilsReconnus.clear();
    for (const auto& [cle, quand] : v->get_object()) {
      const std::optional<std::int64_t> ms = entierPositif(&quand);
      // Devices recognized longer ago than dureeAppareilReconnuMs are dropped, and loading stops
      // taking devices at appareilsReconnusMax, in the order the object holds them.
      if (ms && maintenant - *ms <= dureeAppareilReconnuMs && etat.appareilsReconnus.size() < appareilsReconnusMax) {
        etat.appareilsReconnus[std::string(cle)] = *ms;
      }
    }
  }
  if (const json::value* v = contenu.if_contains("applied_op_uuids"); v != nullptr && v->is_array()) {
    etat.applied_op_uuids.clear();
    for (const json::value& op : v->get_array()) {
      if (op.is_string()) etat.applied_op_uuids.emplace_back(op.get_string());
    }
    while (etat.applied_op_uuids.size() > maxOpAppliquees) etat.applied_op_uuids.pop_front();
  }
  if (const std::optional<std::int64_t> revision = entierPositif(contenu.if_contains("revision"))) {
    // The revision never goes back, so phones never see an older number. Traces are forgotten,
    // since those in memory do not describe the loaded state.
    etat.revision = std::max<std::uint64_t>(etat.revision, static_cast<std::uint64_t>(*revision));
    oublierTraces(etat);
  }
  // Changes accepted before a stop or a crash and never confirmed are handed over again.
  if (const json::value* v = contenu.if_contains("mutations"); v != nullptr && v->is_array()) {
    for (const json::value& changement : v->get_array()) {
      if (!changement.is_object()) continue;
      const std::string op = texteOu(changement.get_object(), "op_uuid");
      const bool connu = std::any_of(etat.mutations.begin(), etat.mutations.end(),
                                     [&](const Changement& c) { return texteOu(c.enregistrement, "op_uuid") == op; });
      // A change already queued with the same op id is not added twice. Loaded changes count as
      // not handed over, so the next pull sends them again.
      if (!connu) etat.mutations.push_back({changement.get_object(), false, json::serialize(changement).size()});
    }
  }
}

std::int64_t attenteRestanteMs(const std::map<std::string, Tentatives>& tentatives, const std::string& cle,
                               std::int64_t maintenant) {
  const auto trouvee = tentatives.find(cle);
  if (trouvee == tentatives.end()) return 0;
  // 0 when the key is unknown or its block has passed.
  return std::max<std::int64_t>(0, trouvee->second.bloqueJusquaMs - maintenant);
}

void noterEchec(std::map<std::string, Tentatives>& tentatives, const std::string& cle, std::int64_t maintenant) {
  constexpr int echecsToleres = 5;
  constexpr std::int64_t premierDelaiMs = 30'000;
  constexpr std::int64_t delaiMaxMs = 900'000;
  Tentatives& t = tentatives[cle];
  // The first four failures cost nothing. The fifth blocks for 30 s, and each further failure
  // doubles the delay up to 900 s (30, 60, 120, 240, 480, then 900), counted from the moment of
  // that failure. Only noterSucces resets the count.
  if (++t.echecs < echecsToleres) return;
  t.delaiMs = t.delaiMs == 0 ? premierDelaiMs : std::min(t.delaiMs * 2, delaiMaxMs);
  t.bloqueJusquaMs = maintenant + t.delaiMs;
}

void noterSucces(std::map<std::string, Tentatives>& tentatives, const std::string& cle) { tentatives.erase(cle); }

std::int64_t attenteBudgetMs(BudgetEchecs& budget, std::int64_t maintenant) {
  // Failures older than the window are dropped first, so the function both trims the budget and
  // reads it. When the budget is full, the wait lasts until the oldest failure leaves the window.
  while (!budget.echecs.empty() && budget.echecs.front() + fenetreEchecsGlobauxMs <= maintenant) {
    budget.echecs.pop_front();
  }
  if (budget.echecs.size() < echecsGlobauxMax) return 0;
  return budget.echecs.front() + fenetreEchecsGlobauxMs - maintenant;
}

void noterEchec(BudgetEchecs& budget, std::int64_t maintenant) {
  // Only the newest echecsGlobauxMax timestamps matter to attenteBudgetMs, so older ones are
  // dropped.
  budget.echecs.push_back(maintenant);
  while (budget.echecs.size() > echecsGlobauxMax) budget.echecs.pop_front();
}

std::string messageAttenteCommune(std::int64_t attenteMs) {
  // The wait is rounded up to whole seconds: 1 ms gives 1, 1000 ms gives 1, 1001 ms gives 2.
  return "Trop d'essais erronés sur le réseau ces dernières minutes, tous appareils confondus : réessayez dans " +
         std::to_string((attenteMs + 999) / 1000) + " secondes.";
}

bool appareilReconnu(const EtatWifi& etat, const std::string& cle, std::int64_t maintenant) {
  const auto trouve = etat.appareilsReconnus.find(cle);
  // A device recognized exactly dureeAppareilReconnuMs ago still counts as recognized.
  return trouve != etat.appareilsReconnus.end() && maintenant - trouve->second <= dureeAppareilReconnuMs;
}

void reconnaitreAppareil(EtatWifi& etat, const std::string& cle, std::int64_t maintenant) {
  // The device is recorded as now, then expired devices are removed. The account's devices beyond
  // appareilsParCompteMax go oldest first, then the oldest overall beyond appareilsReconnusMax.
  // Being the newest, the device just added normally survives both bounds.
  etat.appareilsReconnus[cle] = maintenant;
  std::erase_if(etat.appareilsReconnus,
                [maintenant](const auto& a) { return maintenant - a.second > dureeAppareilReconnuMs; });
  // One account, even with many addresses, never pushes the others' phones out.
  const std::string compte = cle.substr(0, cle.find('\n') + 1);
  std::vector<std::map<std::string, std::int64_t>::iterator> duCompte;
  for (auto a = etat.appareilsReconnus.begin(); a != etat.appareilsReconnus.end(); ++a) {
    if (a->first.rfind(compte, 0) == 0) duCompte.push_back(a);
  }
  if (duCompte.size() > appareilsParCompteMax) {
    std::sort(duCompte.begin(), duCompte.end(), [](const auto& a, const auto& b) { return a->second < b->second; });
    for (std::size_t i = 0; i < duCompte.size() - appareilsParCompteMax; ++i) etat.appareilsReconnus.erase(duCompte[i]);
  }
  while (etat.appareilsReconnus.size() > appareilsReconnusMax) {
    const auto plusAncien = std::min_element(etat.appareilsReconnus.begin(), etat.appareilsReconnus.end(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; });
    etat.appareilsReconnus.erase(plusAncien);
  }
}

std::string messageAttente(std::int64_t attenteMs) {
  // Rounded up to whole seconds, as messageAttenteCommune does.
  return "Trop de tentatives. Réessayez dans " + std::to_string((attenteMs + 999) / 1000) + " secondes.";
}

}  // namespace tavrin::lan
