// The routes of a phone's access: the server's card, joining by invitation, sign-in and sign-out,
// locking and unlocking a session.
#include "lan/routes_interne.hpp"

#include "commun/crypto.hpp"
#include "commun/lecture.hpp"
#include "commun/texte.hpp"

#include <mutex>

namespace tavrin::lan::route {

namespace {

std::string premiersCaracteres(std::string_view texte, std::size_t nombre) {
  std::u32string points = versCodePoints(texte);
  if (points.size() > nombre) points.resize(nombre);
  return versUtf8(points);
}

}  // namespace

Reponse info(WifiRuntime& runtime, const Requete&, const json::object&) {
  std::lock_guard verrou(runtime.verrou);
  const EtatWifi& etat = runtime.etat;
  return enJson(200, {{"mode_principal", true},
                      {"app_nom", etat.app_nom},
                      {"app_version", etat.app_version},
                      {"structure_nom", texteOu(etat.structure, "nomOrganisme", "Mon Entreprise")},
                      {"revision", etat.revision}});
}

Reponse sel(WifiRuntime& runtime, const Requete& requete, const json::object& /*corps*/) {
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

Reponse rejoindre(WifiRuntime& runtime, const Requete& requete, const json::object& corps) {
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

namespace {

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

}  // namespace

Reponse connexion(WifiRuntime& runtime, const Requete& requete, const json::object& corps) {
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

Reponse deconnexion(WifiRuntime& runtime, const Requete& requete, const json::object& /*corps*/) {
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

namespace {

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

}  // namespace

//! The phone locks its session itself (its screen left idle): nothing is served until the PIN.
Reponse verrouillage(WifiRuntime& runtime, const Requete& requete, const json::object& /*corps*/) {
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
Reponse deverrouillage(WifiRuntime& runtime, const Requete& requete, const json::object& corps) {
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

}  // namespace tavrin::lan::route
