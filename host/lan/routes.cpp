#include "lan/routes.hpp"

#include "access/roles.hpp"
#include "catalogue/tables.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/texte.hpp"
#include "http/compression.hpp"
#include "store/magasin.hpp"

#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

namespace tavrin::lan {

namespace {

using http::Reponse;
using http::Requete;

constexpr std::string_view marqueur = R"(<meta name="tavrin-wifi-host" content="1" />)";
constexpr std::string_view messageEcritureImpossible =
    "L'appareil maître n'a pas pu enregistrer votre demande sur son disque. Réessayez dans un instant.";

Reponse enJson(int code, const json::object& corps) {
  return {code, "application/json; charset=utf-8", json::serialize(corps), {}};
}

Reponse refus(int code, std::string_view message) { return enJson(code, {{"ok", false}, {"erreur", message}}); }

//! 401 for a session that serves nothing; a locked one says so, for the phone to ask its PIN.
Reponse refusDeSession(const Resultat<SessionValidee>& session) {
  if (session.codeErreur() != codeSessionVerrouillee) return refus(401, session.erreur());
  return enJson(401, {{"ok", false}, {"erreur", session.erreur()}, {"verrouillee", true}});
}

Reponse enTexte(int code, std::string_view texte) { return {code, "text/plain", std::string(texte), {}}; }

bool aMotDePasse(const json::object& compte) { return !texteOu(compte, "mot_de_passe_hash_hex").empty(); }

//! The JSON body as an object; an empty, invalid or non-object body counts as an empty object.
json::object corpsJson(const Requete& requete) {
  std::optional<json::value> lu = lireJson(requete.corps);
  return lu && lu->is_object() ? std::move(lu->get_object()) : json::object();
}

std::string premiersCaracteres(std::string_view texte, std::size_t nombre) {
  std::u32string points = versCodePoints(texte);
  if (points.size() > nombre) points.resize(nombre);
  return versUtf8(points);
}

//! Only the server's own names: a page elsewhere cannot reach it under a name it controls.
bool hoteAutorise(std::string_view hote, const std::string& ip, std::uint16_t port, const std::string& locale) {
  const std::string suffixe = ":" + std::to_string(port);
  for (const std::string& nom : {ip, locale, std::string("127.0.0.1"), std::string("localhost")}) {
    if (!nom.empty() && hote == nom + suffixe) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------- routes 1 to 7

Reponse info(WifiRuntime& runtime) {
  std::lock_guard verrou(runtime.verrou);
  const EtatWifi& etat = runtime.etat;
  return enJson(200, {{"mode_principal", true},
                      {"app_nom", etat.app_nom},
                      {"app_version", etat.app_version},
                      {"structure_nom", texteOu(etat.structure, "nomOrganisme", "Mon Entreprise")},
                      {"revision", etat.revision}});
}

Reponse sel(WifiRuntime& runtime, const Requete& requete) {
  const std::string identifiant = identifiantCompare(requete.parametre("identifiant").value_or(""));
  std::lock_guard verrou(runtime.verrou);
  const std::optional<std::size_t> indice = compteParIdentifiant(runtime.etat, identifiant);
  if (!indice) return refus(404, "Identifiant collaborateur introuvable sur l'appareil maître.");
  const json::object& compte = runtime.etat.comptes[*indice].get_object();
  if (!estVrai(compte, "actif")) return refus(403, "Ce compte a été révoqué par le Propriétaire.");
  return enJson(200, {{"ok", true},
                      {"sel_hex", texteOu(compte, "sel_hex")},
                      {"a_mot_de_passe", aMotDePasse(compte)},
                      {"premier_acces", estVrai(compte, "premier_acces")}});
}

Reponse rejoindre(WifiRuntime& runtime, const Requete& requete) {
  const json::object corps = corpsJson(requete);
  const std::string code(rogner(texteOu(corps, "code")));
  std::lock_guard verrou(runtime.verrou);
  EtatWifi& etat = runtime.etat;
  const std::int64_t maintenant = runtime.maintenantMs();
  if (const std::int64_t attente = attenteRestanteMs(etat.tentativesInvitation, requete.adresseDistante, maintenant)) {
    return refus(429, messageAttente(attente));
  }
  if (const std::int64_t attente = attenteBudgetMs(etat.echecsInvitation, maintenant)) {
    return refus(429, messageAttenteCommune(attente));
  }
  json::object* invitation = nullptr;
  for (json::value& i : etat.invitations) {
    if (i.is_object() && texteOu(i.get_object(), "code") == code) {
      invitation = &i.get_object();
      break;
    }
  }
  if (invitation == nullptr) {
    noterEchec(etat.tentativesInvitation, requete.adresseDistante, maintenant);
    noterEchec(etat.echecsInvitation, maintenant);
    return refus(404, "Code d'invitation introuvable sur l'appareil maître.");
  }
  const std::string statut = texteOu(*invitation, "statut");
  if (statut == "consommee") return refus(400, "Cette invitation a déjà été utilisée.");
  if (statut == "annulee") return refus(400, "Cette invitation a été annulée.");
  const std::int64_t expireLe = entierPositif(invitation->if_contains("expire_le_ms")).value_or(0);
  if (expireLe != 0 && expireLe < maintenant) {
    (*invitation)["statut"] = "expiree";
    etat.invitations_modifiees = true;
    return refus(400, "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
  }
  const std::string collaborateur = texteOu(*invitation, "collaborateur_id");
  const std::string identifiant = identifiantCompare(texteOu(*invitation, "identifiant"));
  const json::object* compte = nullptr;
  for (const json::value& c : etat.comptes) {
    if (!c.is_object()) continue;
    const json::object& o = c.get_object();
    if (texteOu(o, "id") == collaborateur || identifiantCompare(texteOu(o, "identifiant")) == identifiant) {
      compte = &o;
      break;
    }
  }
  if (compte == nullptr) return refus(404, "Compte collaborateur associé introuvable.");
  if (!estVrai(*compte, "actif")) return refus(403, "Ce compte collaborateur a été révoqué.");
  // Only a code that opens the door clears the count: a known but spent code proves nothing.
  noterSucces(etat.tentativesInvitation, requete.adresseDistante);
  (*invitation)["statut"] = "reservee";
  etat.invitations_modifiees = true;
  return enJson(200, {{"ok", true},
                      {"identifiant", texteOu(*compte, "identifiant")},
                      {"nom_complet", texteOu(*compte, "nom_complet")},
                      {"role", texteOu(*compte, "role", "operateur")},
                      {"premier_acces", estVrai(*compte, "premier_acces")},
                      {"a_mot_de_passe", aMotDePasse(*compte)},
                      {"sel_hex", texteOu(*compte, "sel_hex")}});
}

//! An invitation of this account that still opens the door: its code, neither spent, cancelled
//! nor expired.
bool invitationValable(const EtatWifi& etat, std::string_view code, std::string_view compteId,
                       std::int64_t maintenant) {
  if (code.empty()) return false;
  for (const json::value& i : etat.invitations) {
    const json::object* invitation = i.if_object();
    if (invitation == nullptr || texteOu(*invitation, "code") != code ||
        texteOu(*invitation, "collaborateur_id") != compteId) {
      continue;
    }
    const std::string statut = texteOu(*invitation, "statut");
    const std::int64_t expireLe = entierPositif(invitation->if_contains("expire_le_ms")).value_or(0);
    return (statut == "active" || statut == "reservee") && (expireLe == 0 || expireLe >= maintenant);
  }
  return false;
}

// ---- guesses at an account's secrets, the same counts for a sign-in and a locked phone's PIN

//! The count of one device's guesses at one account: its lower-cased identifier and the client address.
std::string cleDEssais(std::string_view identifiant, std::string_view adresse) {
  return std::string(identifiant) + "\n" + std::string(adresse);
}

//! Why this device must wait before another guess, or nothing: its own failures first, then the
//! common budget, which stops strangers but not a device that signed in to this account lately.
std::optional<std::string> attenteAvantEssai(EtatWifi& etat, const std::string& cle, std::int64_t maintenant) {
  if (const std::int64_t attente = attenteRestanteMs(etat.tentativesConnexion, cle, maintenant)) {
    return messageAttente(attente);
  }
  if (const std::int64_t attente = attenteBudgetMs(etat.echecsConnexion, maintenant);
      attente > 0 && !appareilReconnu(etat, cle, maintenant)) {
    return messageAttenteCommune(attente);
  }
  return std::nullopt;
}

void noterEssaiManque(EtatWifi& etat, const std::string& cle, std::int64_t maintenant) {
  noterEchec(etat.tentativesConnexion, cle, maintenant);
  noterEchec(etat.echecsConnexion, maintenant);
}

void noterEssaiReussi(EtatWifi& etat, const std::string& cle, std::int64_t maintenant) {
  noterSucces(etat.tentativesConnexion, cle);
  reconnaitreAppareil(etat, cle, maintenant);
}

bool hashEgal(std::string_view envoye, std::string_view attendu) {
  return !envoye.empty() && egauxEnTempsConstant(envoye, attendu);
}

Reponse connexion(WifiRuntime& runtime, const Requete& requete) {
  const json::object corps = corpsJson(requete);
  const std::string identifiant = identifiantCompare(texteOu(corps, "identifiant"));
  std::unique_lock verrou(runtime.verrou);
  EtatWifi& etat = runtime.etat;
  const std::int64_t maintenant = runtime.maintenantMs();
  const std::optional<std::size_t> indice = compteParIdentifiant(etat, identifiant);
  if (!indice) return refus(401, "Identifiant introuvable sur l'appareil maître.");
  json::object& compte = etat.comptes[*indice].get_object();
  if (!estVrai(compte, "actif")) return refus(403, "Ce compte collaborateur a été révoqué par le Propriétaire.");
  // The owner's account opens on the principal PC only, where the PIN is checked against the PC
  // itself: over the Wi-Fi a 6-digit PIN alone would be the one secret between a phone and every
  // right of the business.
  if (texteOu(compte, "role") == "proprietaire") {
    return refus(403,
                 "Le compte Propriétaire s'ouvre sur le PC principal. Sur un téléphone, connectez-vous avec un "
                 "compte collaborateur.");
  }
  const std::string cleEssais = cleDEssais(identifiant, requete.adresseDistante);
  if (const std::optional<std::string> attendre = attenteAvantEssai(etat, cleEssais, maintenant)) {
    return refus(429, *attendre);
  }
  const auto echec = [&](std::string_view message) {
    noterEssaiManque(etat, cleEssais, maintenant);
    return refus(401, message);
  };
  if (!hashEgal(texteOu(corps, "pin_hash_hex"), texteOu(compte, "pin_hash_hex"))) return echec("Code PIN incorrect.");
  if (aMotDePasse(compte) &&
      !egauxEnTempsConstant(texteOu(corps, "mot_de_passe_hash_hex"), texteOu(compte, "mot_de_passe_hash_hex"))) {
    return echec("Mot de passe incorrect.");
  }
  noterEssaiReussi(etat, cleEssais, maintenant);
  const json::object avant = compte;
  const bool comptesModifies = etat.comptes_modifies;
  const json::array invitations = etat.invitations;
  const bool invitationsModifiees = etat.invitations_modifiees;
  const bool premierAcces = estVrai(compte, "premier_acces");
  const std::string codeInvite(rogner(texteOu(corps, "code_invite")));
  // A first access sets the collaborator's own secrets: only within the invitation's window, with
  // its code, as the owner meant it.
  if (premierAcces && !invitationValable(etat, codeInvite, texteOu(compte, "id"), maintenant)) {
    return refus(403,
                 "Premier accès : saisissez le code d'invitation encore valable reçu du Propriétaire (15 "
                 "minutes), ou demandez-lui-en un nouveau.");
  }
  if (premierAcces) {
    const std::string nouveauSel = texteOu(corps, "nouveau_sel_hex");
    const std::string nouveauPin = texteOu(corps, "nouveau_pin_hash_hex");
    const std::string nouveauMdp = texteOu(corps, "nouveau_mdp_hash_hex");
    if (nouveauSel.empty() || nouveauPin.empty() || nouveauMdp.empty()) {
      return refus(400,
                   "Premier accès : vous devez définir votre nouveau mot de passe personnel (6+ caractères) et votre "
                   "nouveau PIN à 6 chiffres.");
    }
    // The phone derives these itself: anything but a salt and two hashes of the usual shape would
    // lock the account out of the PC for good.
    if (!estHexMinuscule(nouveauSel, 32) || !estHexMinuscule(nouveauPin, 64) || !estHexMinuscule(nouveauMdp, 64)) {
      return refus(400,
                   "Premier accès : le nouveau PIN ou mot de passe n'a pas pu être préparé par ce téléphone. "
                   "Rechargez la page et réessayez.");
    }
    compte["sel_hex"] = nouveauSel;
    compte["pin_hash_hex"] = nouveauPin;
    compte["mot_de_passe_hash_hex"] = nouveauMdp;
    compte["premier_acces"] = false;
    etat.comptes_modifies = true;
  }
  if (!codeInvite.empty()) {
    const std::string& code = codeInvite;
    for (json::value& invitation : etat.invitations) {
      // Only the collaborator's own invitations: a code is not a key to anyone else's.
      if (invitation.is_object() && texteOu(invitation.get_object(), "code") == code &&
          texteOu(invitation.get_object(), "collaborateur_id") == texteOu(compte, "id")) {
        invitation.get_object()["statut"] = "consommee";
        etat.invitations_modifiees = true;
      }
    }
  }
  const std::string jeton = genererJeton();
  json::object session = {
      {"token", jeton},
      {"compte_id", texteOu(compte, "id")},
      {"identifiant", texteOu(compte, "identifiant")},
      {"nom_complet", texteOu(compte, "nom_complet")},
      {"role", texteOu(compte, "role", "operateur")},
      {"device_label", premiersCaracteres(texteOu(corps, "device_label", "Appareil collaborateur"), 80)},
      {"cree_le_ms", maintenant},
      {"derniere_activite_ms", maintenant},
      {"expire_le_ms", maintenant + dureeSessionMs},
      {"revoquee", false},
      {"jeton_sha256", sha256Hex(jeton)}};
  etat.sessions.push_back(std::move(session));
  const std::vector<std::size_t> remplacees = limiterSessionsDuCompte(etat, texteOu(compte, "id"), maintenant);
  if (!persisterEtat(runtime)) {
    // A session that would not survive a restart is not handed out; the first access's new
    // secrets are taken back too, so that the phone can sign in again with the same entries.
    etat.sessions.pop_back();
    for (std::size_t i : remplacees) {
      etat.sessions[i]["revoquee"] = false;
      etat.sessions[i].erase("remplacee");
    }
    compte = avant;
    etat.comptes_modifies = comptesModifies;
    etat.invitations = invitations;
    etat.invitations_modifiees = invitationsModifiees;
    return refus(503, messageEcritureImpossible);
  }
  oublierSessionsFermees(etat, maintenant);
  json::object reponse{{"ok", true},
                       {"token", jeton},
                       {"compte", vueCompte(compte)},
                       {"structure", etat.structure},
                       {"revision", etat.revision}};
  if (!runtime.destination || (!premierAcces && codeInvite.empty())) return enJson(200, reponse);
  // The principal's store takes the new secrets and the spent code before the phone hears of its
  // session; the copy's account and invitations then come back from the store.
  const std::string compteId = texteOu(compte, "id");
  const json::object secrets{{"sel_hex", texteOu(compte, "sel_hex")},
                             {"pin_hash_hex", texteOu(compte, "pin_hash_hex")},
                             {"mot_de_passe_hash_hex", texteOu(compte, "mot_de_passe_hash_hex")},
                             {"premier_acces", false}};
  verrou.unlock();
  if (premierAcces) {
    if (const Resultat<json::object> fusion = runtime.destination->fusionnerCompte(compteId, secrets); !fusion) {
      verrou.lock();
      // Nothing changed in the store: the phone signs in again with the same entries, its
      // invitation code still valid.
      revoquerSession(etat, jeton);
      etat.invitations = invitations;
      etat.invitations_modifiees = invitationsModifiees;
      // Only the secrets go back: a revocation the owner made meanwhile stays.
      for (json::value& c : etat.comptes) {
        if (!c.is_object() || texteOu(c.get_object(), "id") != compteId) continue;
        for (const char* cle : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex", "premier_acces"}) {
          if (const json::value* ancien = avant.if_contains(cle)) c.get_object()[cle] = *ancien;
        }
      }
      persisterEtat(runtime);
      return refus(503, messageEcritureImpossible);
    }
  }
  if (!codeInvite.empty()) {
    if (const Resultat<bool> marquee = runtime.destination->marquerInvitation(codeInvite, compteId, "consommee");
        !marquee) {
      // The session stands: an invitation left "active" only lives out its 15 minutes.
      runtime.noterErreur("invitation consommée", marquee.erreur());
    }
  }
  verrou.lock();
  etat.comptes_modifies = false;
  etat.invitations_modifiees = false;
  return enJson(200, reponse);
}

Reponse deconnexion(WifiRuntime& runtime, const Requete& requete) {
  std::lock_guard verrou(runtime.verrou);
  bool revoquee = false;
  if (!requete.jeton.empty()) {
    const std::string empreinte = sha256Hex(requete.jeton);
    for (json::object& session : runtime.etat.sessions) {
      if (!estVrai(session, "revoquee") && egauxEnTempsConstant(texteOu(session, "jeton_sha256"), empreinte)) {
        session["revoquee"] = true;
        revoquee = true;
      }
    }
  }
  // The state file changes only when a session ended; the sign-out holds in memory even when the
  // file cannot be written: it is logged there.
  if (revoquee) persisterEtat(runtime);
  return enJson(200, {{"ok", true}});
}

//! `"tables":{…},"tombstones":[…]` of the copy now, written at most once per revision. Called
//! with runtime.verrou held.
std::shared_ptr<const std::string> ecrireCopieUneFois(WifiRuntime& runtime, const std::string& epoque) {
  WifiRuntime::CopieEcrite& copie = runtime.copieEcrite;
  const EtatWifi& etat = runtime.etat;
  if (copie.texte && copie.epoque == epoque && copie.revision == etat.revision) return copie.texte;
  // Written piece by piece: a copy of 100 000 records into one JSON object would double the work.
  std::string texte = R"("tables":{)";
  bool premiere = true;
  for (const auto& [nom, fiches] : etat.tables) {
    if (!premiere) texte += ',';
    premiere = false;
    texte += json::serialize(json::string(nom));
    texte += ':';
    texte += json::serialize(fiches);
  }
  texte += R"(},"tombstones":)" + json::serialize(etat.tombstones);
  copie = {epoque, etat.revision, std::make_shared<const std::string>(std::move(texte))};
  return copie.texte;
}

//! The session of this bearer token, locked or not, while it is open (neither revoked, replaced
//! nor past its 24 hours); nullptr otherwise.
json::object* sessionOuverte(EtatWifi& etat, std::string_view jeton, std::int64_t maintenant) {
  if (jeton.empty()) return nullptr;
  const std::string empreinte = sha256Hex(jeton);
  for (json::object& session : etat.sessions) {
    if (egauxEnTempsConstant(texteOu(session, "jeton_sha256"), empreinte)) {
      return sessionActive(session, maintenant) ? &session : nullptr;
    }
  }
  return nullptr;
}

//! The phone locks its session itself (its screen left idle): nothing is served until the PIN.
Reponse verrouillage(WifiRuntime& runtime, const Requete& requete) {
  std::lock_guard verrou(runtime.verrou);
  json::object* session = sessionOuverte(runtime.etat, requete.jeton, runtime.maintenantMs());
  if (session == nullptr) return refus(401, "Session inconnue ou expirée.");
  if (!estVrai(*session, "verrouillee")) {
    (*session)["verrouillee"] = true;
    // Written so that a restart of the PC does not open it again.
    persisterEtat(runtime);
  }
  return enJson(200, {{"ok", true}, {"verrouillee", true}});
}

//! The collaborator's PIN, hashed on the phone with the account's salt and checked here, opens a
//! locked session again within its 24 hours. Guesses are slowed as at sign-in, on the same counts:
//! a locked phone is no second door. A revoked account or a closed session goes back to sign-in.
Reponse deverrouillage(WifiRuntime& runtime, const Requete& requete) {
  const json::object corps = corpsJson(requete);
  std::lock_guard verrou(runtime.verrou);
  EtatWifi& etat = runtime.etat;
  const std::int64_t maintenant = runtime.maintenantMs();
  json::object* session = sessionOuverte(etat, requete.jeton, maintenant);
  if (session == nullptr) return refus(401, "Session fermée : connectez-vous de nouveau.");
  const std::optional<std::size_t> indice =
      compteParIdentifiant(etat, identifiantCompare(texteOu(*session, "identifiant")));
  const json::object* compte = indice ? etat.comptes[*indice].if_object() : nullptr;
  if (compte == nullptr || texteOu(*compte, "id") != texteOu(*session, "compte_id") || !estVrai(*compte, "actif") ||
      texteOu(*compte, "role") == "proprietaire") {
    (*session)["revoquee"] = true;
    persisterEtat(runtime);
    return refus(401, "Ce compte a été révoqué par le Propriétaire.");
  }
  const std::string cleEssais =
      cleDEssais(identifiantCompare(texteOu(*compte, "identifiant")), requete.adresseDistante);
  if (const std::optional<std::string> attendre = attenteAvantEssai(etat, cleEssais, maintenant)) {
    return enJson(429, {{"ok", false}, {"erreur", *attendre}, {"verrouillee", true}});
  }
  if (!hashEgal(texteOu(corps, "pin_hash_hex"), texteOu(*compte, "pin_hash_hex"))) {
    noterEssaiManque(etat, cleEssais, maintenant);
    // A PIN alone opens a locked phone: a token carried off to other addresses gets a few guesses,
    // never the 24 hours' worth, and then has to sign in with the password too.
    const std::int64_t echecs = entierPositif(session->if_contains("echecs_pin")).value_or(0) + 1;
    (*session)["echecs_pin"] = echecs;
    if (echecs >= echecsPinParSessionMax) {
      (*session)["revoquee"] = true;
      persisterEtat(runtime);
      return refus(401, "Trop de codes PIN erronés : la session est fermée, connectez-vous de nouveau.");
    }
    return enJson(401, {{"ok", false}, {"erreur", "Code PIN incorrect."}, {"verrouillee", true}});
  }
  noterEssaiReussi(etat, cleEssais, maintenant);
  session->erase("echecs_pin");
  (*session)["verrouillee"] = false;
  (*session)["derniere_activite_ms"] = maintenant;
  persisterEtat(runtime);
  return enJson(200, {{"ok", true}, {"compte", vueCompte(*compte)}});
}

Reponse instantane(WifiRuntime& runtime, const Requete& requete) {
  std::unique_lock verrou(runtime.verrou);
  EtatWifi& etat = runtime.etat;
  const Resultat<SessionValidee> session = validerSession(etat, requete.jeton, runtime.maintenantMs());
  if (!session) return refusDeSession(session);
  // A phone that says which revision it holds gets only what changed since, when the copy still
  // knows; a value that is not a revision number gets the whole copy, as before.
  // The revision counts within one epoch only: without it, or from another one (a restart, the copy
  // replaced whole), the number may name other changes.
  const std::string epoque = epoqueDe(etat);
  const std::optional<std::string> depuis = requete.parametre("depuis");
  if (depuis && requete.parametre("epoque") == epoque) {
    std::uint64_t revision = 0;
    const char* fin = depuis->data() + depuis->size();
    if (!depuis->empty() && std::from_chars(depuis->data(), fin, revision).ptr == fin) {
      if (std::optional<json::object> changements = changementsDepuis(etat, revision)) {
        json::object reponse{{"ok", true}, {"revision", etat.revision}, {"epoque", epoque}};
        if (!changements->contains("inchange")) {
          if (etat.revisionStructure > revision) reponse["structure"] = etat.structure;
          reponse["compte"] = vueCompte(session->compte);
        }
        for (auto& membre : *changements) reponse[membre.key()] = std::move(membre.value());
        return enJson(200, reponse);
      }
    }
  }
  const std::string demandeur = sha256Hex(requete.jeton);
  {
    std::lock_guard copies(runtime.verrouCopies);
    if (runtime.copiesEnCours >= WifiRuntime::maxCopiesEnCours || !runtime.copiesParSession.insert(demandeur).second) {
      return refus(503, "L'appareil maître envoie déjà sa copie à d'autres téléphones : réessayez dans un instant.");
    }
    ++runtime.copiesEnCours;
  }
  // The place is given back once the copy is compressed and written, not when it is put together.
  std::shared_ptr<void> place(nullptr, [&runtime, demandeur](void*) {
    std::lock_guard copies(runtime.verrouCopies);
    runtime.copiesParSession.erase(demandeur);
    --runtime.copiesEnCours;
  });
  // One writing of the records per revision, shared by every phone that asks meanwhile; the rest
  // of the answer is put together once the state is let go.
  const std::shared_ptr<const std::string> donnees = ecrireCopieUneFois(runtime, epoque);
  std::string corps = R"({"ok":true,"revision":)" + std::to_string(etat.revision) + R"(,"epoque":)" +
                      json::serialize(json::string(epoque)) + R"(,"structure":)" + json::serialize(etat.structure) +
                      R"(,"compte":)" + json::serialize(vueCompte(session->compte)) + ",";
  verrou.unlock();
  corps.reserve(corps.size() + donnees->size() + 1);
  corps += *donnees;
  corps += '}';
  return {200, "application/json; charset=utf-8", std::move(corps), {}, std::move(place)};
}

//! The phone's device code and counters: it numbers its new records itself, offline included,
//! under a code no other device holds ("DEP-26-B0007").
Reponse numerotation(WifiRuntime& runtime, const Requete& requete) {
  {
    std::lock_guard verrou(runtime.verrou);
    const Resultat<SessionValidee> session = validerSession(runtime.etat, requete.jeton, runtime.maintenantMs());
    if (!session) return refusDeSession(session);
  }
  if (!runtime.destination || !runtime.destination->numerotation) {
    return refus(503, "La numérotation n'est pas disponible sur cet appareil maître.");
  }
  const Resultat<json::object> tenue = runtime.destination->numerotation(requete.parametre("appareil").value_or(""));
  if (!tenue) return refus(tenue.codeErreur() == codePanneBase ? 503 : 400, tenue.erreur());
  json::object reponse = *tenue;
  reponse["ok"] = true;
  return enJson(200, reponse);
}

//! The prepared change committed to the principal's store; the phone hears 200 only once it is there.
Reponse mutationEnregistree(WifiRuntime& runtime, const json::object& corps, ReponseEtat reponse) {
  const json::value* baseDonnee = corps.if_contains("base_version");
  const std::optional<std::int64_t> base = estVrai(corps, "force") ? std::nullopt : entierPositif(baseDonnee);
  const Resultat<json::object> ecrite = runtime.destination->enregistrer(reponse.changement, base);
  std::lock_guard verrou(runtime.verrou);
  EtatWifi& etat = runtime.etat;
  if (!ecrite) {
    if (ecrite.codeErreur() == codeConflit) {
      const json::value* fiche = reponse.changement.if_contains("record");
      const std::string id = fiche != nullptr && fiche->is_object() ? texteOu(fiche->get_object(), "id") : "";
      return enJson(409, reponseConflit(etat, texteOu(reponse.changement, "table"), id));
    }
    if (ecrite.codeErreur() == codePanneBase) return refus(503, messageEcritureImpossible);
    if (ecrite.codeErreur() == codeFicheTropLourde) return refus(413, ecrite.erreur());
    return refus(400, ecrite.erreur());
  }
  noterAppliquee(etat, texteOu(reponse.changement, "op_uuid"));
  // The store holds the change: a state file not written now only forgets that this operation
  // was seen; a save sent again is recognised by the store through its op_uuid, and a deletion
  // sent again finds nothing left to delete.
  persisterEtat(runtime);
  reponse.corps["revision"] = etat.revision;
  if (!ecrite->empty()) reponse.corps["record"] = *ecrite;
  return enJson(200, reponse.corps);
}

Reponse mutation(WifiRuntime& runtime, const Requete& requete) {
  const json::object corps = corpsJson(requete);
  std::unique_lock verrou(runtime.verrou);
  EtatWifi& etat = runtime.etat;
  const std::int64_t maintenant = runtime.maintenantMs();
  const Resultat<SessionValidee> session = validerSession(etat, requete.jeton, maintenant);
  if (!session) return refusDeSession(session);
  const std::string role = texteOu(session->compte, "role", "lecteur");
  const std::string auteur = texteOu(session->compte, "identifiant", "collab");
  const std::string type = texteOu(corps, "type");
  // The one table of rights: a role this version does not know, or written in other letters, reads only.
  const Permissions& permissions = permissionsDuRole(role);
  if (!permissions.peutEcrire) return refus(403, "Rôle Lecteur : accès strictement en lecture seule.");
  if (type == "delete" && !permissions.peutSupprimer) {
    return refus(403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire.");
  }
  const std::string table = texteOu(corps, "table");
  const std::string opUuid = texteOu(corps, "op_uuid");
  if (table.empty() || opUuid.empty()) return refus(400, "Paramètres de mutation incomplets (table/op_uuid).");
  if (dejaAppliquee(etat, opUuid))
    return enJson(200, {{"ok", true}, {"idempotent", true}, {"revision", etat.revision}});
  if (type != "upsert" && type != "delete") return refus(400, "Type de mutation inconnu.");
  const Module* module = moduleParTable(table);
  if (module == nullptr) {
    return refus(400,
                 "Table inconnue : seules les fiches des registres se modifient depuis un appareil collaborateur.");
  }
  if (const std::string refusModule = refusDeModification(*module, permissions); !refusModule.empty()) {
    return refus(403, refusModule);
  }
  const std::string horodatage = isoDepuisMs(maintenant);
  ReponseEtat reponse = preparerMutation(etat, corps, auteur, horodatage);
  if (reponse.code != 200) return enJson(reponse.code, reponse.corps);
  // The session's right travels with the change, which may wait in the queue: cancelling a payment
  // is for the roles that may delete.
  reponse.changement["peut_annuler"] = permissions.peutSupprimer;
  if (runtime.destination) {
    // The store's mutex is taken after this one is let go: it is the store that tells the copy.
    verrou.unlock();
    return mutationEnregistree(runtime, corps, std::move(reponse));
  }
  if (!fileAccepte(etat, reponse.octets)) {
    return refus(503,
                 "L'appareil maître a trop de modifications en attente. Votre modification sera renvoyée dans un "
                 "instant.");
  }
  // The change is on disk before the phone hears it was accepted; a change that could not be
  // written is not kept at all, and the phone sends it again.
  if (!persisterEtat(runtime, &reponse.changement)) return refus(503, messageEcritureImpossible);
  accepterMutation(etat, std::move(reponse.changement), horodatage, reponse.octets);
  return enJson(200, reponse.corps);
}

// ---------------------------------------------------------------------------- documents

//! How long a phone turned away from the PDF route keeps its turn after it last asked: past it, it
//! has given up.
constexpr std::int64_t attentePdfMaxMs = 5'000;

//! Why this session may not draw now, or nothing: the engine is then taken. A session that drew
//! last gives way while another one, turned away since, keeps asking; a session turned away is
//! noted as waiting, and each of its asks keeps its turn.
std::optional<std::string_view> refusDePdf(WifiRuntime& runtime, const std::string& session) {
  const std::int64_t maintenant = runtime.maintenantMs();
  std::lock_guard verrou(runtime.verrouPdf);
  std::optional<WifiRuntime::AttentePdf>& attente = runtime.attentePdf;
  if (attente && maintenant - attente->depuis > attentePdfMaxMs) attente.reset();
  if (attente && attente->session == session) attente->depuis = maintenant;
  if (attente && attente->session != session && runtime.dernierPdf == session) {
    return "Un autre téléphone attend son document : réessayez dans un instant.";
  }
  if (runtime.pdfEnCours.exchange(true)) {
    if (!attente) attente = WifiRuntime::AttentePdf{session, maintenant};
    return "Un autre document est en cours de production sur l'appareil maître. Réessayez dans un instant.";
  }
  runtime.dernierPdf = session;
  if (attente && attente->session == session) attente.reset();
  return std::nullopt;
}

//! A document description drawn by the host's engine for a signed-in phone. The body is bounded
//! by the server's request limit; one document at a time, a second phone is asked to retry, and
//! has its turn before the first one draws again.
Reponse pdf(WifiRuntime& runtime, const Requete& requete) {
  {
    std::lock_guard verrou(runtime.verrou);
    const Resultat<SessionValidee> session = validerSession(runtime.etat, requete.jeton, runtime.maintenantMs());
    if (!session) return refusDeSession(session);
  }
  if (!runtime.rendrePdf) return refus(503, "Les documents PDF ne sont pas disponibles sur cet appareil maître.");
  const json::object corps = corpsJson(requete);
  const json::value* document = corps.if_contains("document");
  if (document == nullptr || !document->is_object()) return refus(400, "Description de document manquante.");
  // A phone's document is drawn while the owner works: a long list is printed from the principal.
  if (const json::value* lignes = document->get_object().if_contains("lignes");
      lignes != nullptr && lignes->is_array() && lignes->get_array().size() > maxLignesPdfTelephone) {
    return refus(400, "Document trop long pour un téléphone (au plus " + std::to_string(maxLignesPdfTelephone) +
                          " lignes) : produisez-le sur l'appareil maître.");
  }
  if (const std::optional<std::string_view> attendre = refusDePdf(runtime, sha256Hex(requete.jeton))) {
    return refus(503, *attendre);
  }
  struct Liberer {
    std::atomic<bool>& drapeau;
    ~Liberer() { drapeau = false; }
  } liberer{runtime.pdfEnCours};
  // A phone that hung up while it waited for the engine has nobody to give its document to.
  if (requete.abandonnee->load()) return refus(503, "Document abandonné : le téléphone s'est déconnecté.");
  Resultat<std::string> octets = runtime.rendrePdf(document->get_object());
  // The server's status table has no reason text for 422; the description is what was wrong.
  if (!octets) return refus(400, octets.erreur());
  return {200, "application/pdf", std::move(octets).valeur(), {}};
}

// ---------------------------------------------------------------------------- route 8

std::optional<Reponse> fichier(std::string_view chemin, const FichiersInterface& fichiers) {
  while (!chemin.empty() && chemin.front() == '/') chemin.remove_prefix(1);
  if (chemin.find("..") != std::string_view::npos) return std::nullopt;
  const std::string type(http::typeMime(chemin));
  if (fichiers.actif) {
    if (std::optional<std::string> contenu = fichiers.actif("/" + std::string(chemin))) {
      return Reponse{200, type, std::move(*contenu), {}};
    }
  }
  if (fichiers.dossierDist) {
    if (std::optional<std::string> contenu = lireSousDossier(*fichiers.dossierDist, chemin)) {
      return Reponse{200, type, std::move(*contenu), {}};
    }
  }
  return std::nullopt;
}

Reponse pageDeDemarrage(const FichiersInterface& fichiers) {
  const std::optional<Reponse> page = fichier("index.html", fichiers);
  if (!page) return enTexte(404, "index.html introuvable");
  return {200, "text/html; charset=utf-8", insererMarqueur(page->corps), {}};
}

Reponse statique(const Requete& requete, const FichiersInterface& fichiers) {
  const std::string& chemin = requete.chemin;
  if (chemin == "/" || chemin == "/rejoindre-equipe" || chemin.rfind("/rejoindre-equipe/", 0) == 0) {
    return pageDeDemarrage(fichiers);
  }
  const std::string_view dernier = std::string_view(chemin).substr(chemin.rfind('/') + 1);
  if (dernier.find('.') == std::string_view::npos) return pageDeDemarrage(fichiers);
  std::optional<Reponse> trouve = fichier(chemin, fichiers);
  return trouve ? std::move(*trouve) : enTexte(404, "Not Found");
}

}  // namespace

std::string insererMarqueur(std::string_view page) {
  std::string texte = versUtf8(versCodePoints(page));  // invalid sequences replaced
  constexpr std::string_view fin = "</head>";
  if (texte.find(fin) == std::string::npos) return std::string(marqueur) + texte;
  std::string resultat;
  std::size_t debut = 0;
  for (std::size_t trouve; (trouve = texte.find(fin, debut)) != std::string::npos; debut = trouve + fin.size()) {
    resultat.append(texte, debut, trouve - debut);
    resultat += marqueur;
    resultat += fin;
  }
  resultat.append(texte, debut);
  return resultat;
}

std::optional<std::string> lireSousDossier(const std::filesystem::path& dossier, std::string_view relatif) {
  namespace fs = std::filesystem;
  const fs::path demande(std::u8string(relatif.begin(), relatif.end()));
  if (demande.is_absolute() || demande.has_root_name() || demande.has_root_directory()) return std::nullopt;
  std::error_code erreur;
  const fs::path racine = fs::canonical(dossier, erreur);
  if (erreur) return std::nullopt;
  const fs::path cible = fs::canonical(racine / demande, erreur);
  if (erreur || !fs::is_regular_file(cible, erreur)) return std::nullopt;
  const fs::path interieur = cible.lexically_relative(racine);
  if (interieur.empty() || *interieur.begin() == "..") return std::nullopt;
  std::ifstream entree(cible, std::ios::binary);
  if (!entree) return std::nullopt;
  std::ostringstream contenu;
  contenu << entree.rdbuf();
  return contenu.str();
}

namespace {

Reponse router(WifiRuntime& runtime, const Requete& requete, const FichiersInterface& fichiers) {
  std::string ip;
  std::uint16_t port = 0;
  {
    std::lock_guard verrou(runtime.verrou);
    ip = runtime.etat.ip;
    port = runtime.etat.port;
  }
  if (!hoteAutorise(requete.entete("host"), ip, port, requete.adresseLocale)) {
    return refus(403, "Adresse refusée : ce serveur ne répond qu'à sa propre adresse.");
  }
  if (!requete.cheminPropre()) return enTexte(404, "Not Found");
  const std::string& m = requete.methode;
  const std::string& p = requete.chemin;
  if (m == "OPTIONS") return enTexte(204, "");
  if (m == "GET" && p == "/api/wifi/info") return info(runtime);
  if (m == "GET" && p == "/api/wifi/salt") return sel(runtime, requete);
  if (m == "POST" && p == "/api/wifi/rejoindre") return rejoindre(runtime, requete);
  if (m == "POST" && p == "/api/wifi/login") return connexion(runtime, requete);
  if (m == "POST" && p == "/api/wifi/logout") return deconnexion(runtime, requete);
  if (m == "POST" && p == "/api/wifi/verrouiller") return verrouillage(runtime, requete);
  if (m == "POST" && p == "/api/wifi/deverrouiller") return deverrouillage(runtime, requete);
  if (m == "GET" && p == "/api/wifi/snapshot") return instantane(runtime, requete);
  if (m == "POST" && p == "/api/wifi/mutate") return mutation(runtime, requete);
  if (m == "GET" && p == "/api/wifi/numerotation") return numerotation(runtime, requete);
  if (m == "POST" && p == "/api/wifi/pdf") return pdf(runtime, requete);
  if (m == "GET" || m == "HEAD") return statique(requete, fichiers);
  return enTexte(405, "Method Not Allowed");
}

}  // namespace

bool demandeLourde(const Requete& requete) { return requete.methode == "POST" && requete.chemin == "/api/wifi/pdf"; }

http::Reponse repondre(WifiRuntime& runtime, const Requete& requete, const FichiersInterface& fichiers) {
  try {
    Reponse reponse = router(runtime, requete, fichiers);
    http::compresserSiUtile(requete, reponse);
    return reponse;
  } catch (const std::exception& e) {
    // A fault, not a refusal: the phone hears that it failed, the log says where and why.
    runtime.noterErreur("serveur Wi-Fi " + requete.methode + " " + requete.chemin, e.what());
    return refus(500, "Erreur interne de l'appareil maître : la demande n'a pas abouti. Réessayez dans un instant.");
  }
}

std::string repondreOctets(WifiRuntime& runtime, std::string_view octets, const FichiersInterface& fichiers,
                           std::string_view adresseLocale) {
  const std::optional<std::size_t> fin = http::finEnTete(octets.substr(0, http::maxEnTete + 4));
  if (!fin) return {};
  std::optional<Requete> requete = http::analyserEnTete(octets.substr(0, *fin - 4));
  if (!requete) return {};
  requete->adresseLocale = adresseLocale;
  requete->adresseDistante = "127.0.0.1";
  requete->corps = octets.substr(*fin, requete->longueurCorps);
  return http::ecrireReponse(repondre(runtime, *requete, fichiers));
}

}  // namespace tavrin::lan
