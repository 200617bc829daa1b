// Commands of the LAN server for the collaborators' phones.

#include "pont/commandes.hpp"

#include "commun/lecture.hpp"
#include "lan/etat.hpp"
#include "lan/serveur_wifi.hpp"
#include "pont/pont.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

//! A journal entry of the sharing in the signed-in owner's name; a failed write is logged, the
//! sharing itself having changed already.
void journaliserPartage(Pont& pont, std::string_view action, std::string_view cible, std::string_view details) {
  const Resultat<json::object> entree = pont.magasin().journaliser(auteurConnecte(pont), action, cible, details);
  if (!entree) pont.erreurs().noter("partage Wi-Fi", entree.erreur());
}

// Checks the range before the cast to std::uint16_t, so a value such as 65536 is refused rather
// than wrapped to port 0.
Resultat<json::object> demarrerServeurWifi(Pont& pont, const Arguments& a) {
  const std::int64_t port = a.entier("port");
  if (port < 0 || port > 65535) return Erreur{"Port Wi-Fi invalide : un entier de 0 à 65535 est attendu."};
  // Read before the start so that starting a server that already runs writes no second
  // DEMARRAGE_WIFI_LOCAL entry; the relay's answer is still returned with its message.
  const bool dejaActif = pont.serveurWifi().runtime().serveurActif;
  Resultat<json::object> demarre = pont.relais().demarrer(static_cast<std::uint16_t>(port));
  if (!demarre) return demarre;
  json::object etat = std::move(demarre).valeur();
  // texteOu gives an empty text when the state has no url_base, and the message is then built
  // around that empty text.
  const std::string urlBase = texteOu(etat, "url_base");
  if (!dejaActif) journaliserPartage(pont, "DEMARRAGE_WIFI_LOCAL", urlBase, "actif");
  etat["message"] = "Partage Wi-Fi local actif sur " + urlBase +
                    ". Vos collaborateurs peuvent scanner le QR Code ou ouvrir le lien d'invitation.";
  return etat;
}

Resultat<json::object> arreterServeurWifi(Pont& pont, const Arguments&) {
  // Read before the stop so that only a server that was actually running leaves an
  // ARRET_WIFI_LOCAL entry; the answer is the same either way.
  const bool etaitActif = pont.serveurWifi().runtime().serveurActif;
  pont.relais().arreter();
  if (etaitActif) journaliserPartage(pont, "ARRET_WIFI_LOCAL", "serveur_lan", "arrete");
  return json::object{{"message", "Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter."}};
}

Resultat<json::object> etatServeurWifi(Pont& pont, const Arguments&) {
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  // The lock is held while the answer is built, so the sessions and the revision it reports come
  // from one consistent state.
  std::lock_guard verrou(wifi.verrou);
  return lan::etatServeur(wifi.etat, wifi.serveurActif, wifi.maintenantMs());
}

//! "{identifiant} ({device_label})" of the first session the designation names; empty when none.
std::string appareilDeSession(const lan::EtatWifi& etat, std::string_view designation) {
  // A session is named when the designation starts with its `session` identifier, the digest
  // prefix vueSession exposes; the first such session in opening order wins.
  for (const json::object& session : etat.sessions) {
    const json::object vue = lan::vueSession(session);
    const std::string id = texteOu(vue, "session");
    if (designation.size() >= id.size() && designation.substr(0, id.size()) == id) {
      return texteOu(vue, "identifiant") + " (" + texteOu(vue, "device_label") + ")";
    }
  }
  return {};
}

// The device name is read before the revocation under the same lock, so the journal can still name
// the device once its session is revoked.
Resultat<json::object> revoquerSessionWifi(Pont& pont, const Arguments& a) {
  const std::string_view designation = a.texte("token");
  std::string appareil;
  {
    lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
    std::lock_guard verrou(wifi.verrou);
    appareil = appareilDeSession(wifi.etat, designation);
    // Zero means no session matched the designation, either by its token or by a long enough
    // digest prefix; nothing is written then.
    if (lan::revoquerSession(wifi.etat, designation) == 0) {
      return Erreur{"Session introuvable : l'appareil s'est peut-être déjà déconnecté."};
    }
    // A failed write leaves the revocation in memory only, so a restart would read the old file
    // and the session would be open again; hence the advice to revoke once more.
    if (!lan::persisterEtat(wifi)) {
      return Erreur{
          "L'appareil est révoqué, mais l'état du serveur Wi-Fi n'a pas pu être écrit sur le disque : révoquez-le à "
          "nouveau après un redémarrage du programme."};
    }
  }
  // The journal names the session by the start of its identifier: the token never leaves the server.
  journaliserPartage(pont, "REVOCATION_APPAREIL_WIFI", appareil, designation.substr(0, 10));
  return json::object{{"message", "Appareil « " + appareil + " » déconnecté et révoqué immédiatement."}};
}

}  // namespace

// Each entry gives the command's name, its description, its arguments (name, type, whether
// required, help), its access level, the shape of its result and the function that runs it. All
// four commands require Acces::equipe.
std::vector<CommandeHote> commandesWifi() {
  return {{"demarrer_serveur_wifi",
           "Démarre le serveur Wi-Fi local sur une copie des données lue dans le magasin, qui suit ensuite chaque "
           "écriture ; journalise « DEMARRAGE_WIFI_LOCAL ».",
           {{"port", A::entier, true, "premier port essayé (0 : 47820)"},
            {"snapshotJson", A::texte, false, "sans effet : la copie vient du magasin"}},
           Acces::equipe,
           "{ok, actif, ip, port, url_base, sessions, revision, message}",
           demarrerServeurWifi},
          {"arreter_serveur_wifi",
           "Arrête le serveur Wi-Fi local ; journalise « ARRET_WIFI_LOCAL ».",
           {},
           Acces::equipe,
           "{ok, message}",
           arreterServeurWifi},
          {"etat_serveur_wifi",
           "État du serveur Wi-Fi local et sessions actives, désignées par leur identifiant `session`, jamais par "
           "leur jeton.",
           {},
           Acces::equipe,
           "{ok, actif, ip, port, url_base, sessions, revision}",
           etatServeurWifi},
          {"revoquer_session_wifi",
           "Révoque la session d'un appareil collaborateur ; journalise « REVOCATION_APPAREIL_WIFI ».",
           {{"token", A::texte, true, "identifiant `session` de la session, tel que l'état du serveur le montre"}},
           Acces::equipe,
           "{ok, message}",
           revoquerSessionWifi}};
}

}  // namespace tavrin
