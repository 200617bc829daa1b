// The routes of a signed-in phone's data: the copy and its deltas, its numbering, its changes and
// its documents.
#include "lan/routes_interne.hpp"

#include "access/roles.hpp"
#include "catalogue/tables.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "store/magasin.hpp"

#include <charconv>
#include <mutex>

namespace tavrin::lan::route {

namespace {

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

}  // namespace

Reponse instantane(WifiRuntime& runtime, const Requete& requete, const json::object& /*corps*/) {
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
Reponse numerotation(WifiRuntime& runtime, const Requete& requete, const json::object& /*corps*/) {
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

namespace {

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

}  // namespace

Reponse mutation(WifiRuntime& runtime, const Requete& requete, const json::object& corps) {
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

namespace {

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

}  // namespace

//! A document description drawn by the host's engine for a signed-in phone. The body is bounded
//! by the server's request limit; one document at a time, a second phone is asked to retry, and
//! has its turn before the first one draws again.
Reponse pdf(WifiRuntime& runtime, const Requete& requete, const json::object& corps) {
  {
    std::lock_guard verrou(runtime.verrou);
    const Resultat<SessionValidee> session = validerSession(runtime.etat, requete.jeton, runtime.maintenantMs());
    if (!session) return refusDeSession(session);
  }
  if (!runtime.rendrePdf) return refus(503, "Les documents PDF ne sont pas disponibles sur cet appareil maître.");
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

}  // namespace tavrin::lan::route
