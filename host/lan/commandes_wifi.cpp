// Commands of the LAN server for the collaborators' phones.

#include "pont/commandes.hpp"

#include "lan/etat.hpp"
#include "lan/serveur_wifi.hpp"
#include "pont/pont.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

Resultat<json::object> demarrerServeurWifi(Pont& pont, const Arguments& a) {
  const std::int64_t port = a.entier("port");
  if (port < 0 || port > 65535) return Erreur{"Port Wi-Fi invalide : un entier de 0 à 65535 est attendu."};
  return pont.serveurWifi().demarrer(static_cast<std::uint16_t>(port), a.texte("snapshotJson"));
}

Resultat<json::object> arreterServeurWifi(Pont& pont, const Arguments&) {
  pont.serveurWifi().arreter();
  return json::object{};
}

Resultat<json::object> etatServeurWifi(Pont& pont, const Arguments&) {
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  return lan::etatServeur(wifi.etat, wifi.serveurActif, wifi.maintenantMs());
}

Resultat<json::object> majSnapshotWifi(Pont& pont, const Arguments& a) {
  const std::optional<json::value> snapshot = lireJson(a.texte("snapshotJson"));
  if (!snapshot || !snapshot->is_object()) return Erreur{"Snapshot JSON invalide : un objet JSON est attendu."};
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  lan::appliquerSnapshot(wifi.etat, snapshot->get_object());
  return json::object{{"revision", wifi.etat.revision}};
}

Resultat<json::object> tirerMutationsWifi(Pont& pont, const Arguments&) {
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  return lan::tirerMutations(wifi.etat, wifi.maintenantMs());
}

Resultat<json::object> confirmerMutationsWifi(Pont& pont, const Arguments& a) {
  std::vector<std::string> ops;
  for (const json::value& op : a.liste("op_uuids")) {
    if (op.is_string()) ops.emplace_back(op.get_string());
  }
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  const std::size_t retirees = lan::confirmerMutations(wifi.etat, ops);
  // A failed write is logged and not refused: the changes would only come back after a restart,
  // and the store recognises them by op_uuid.
  if (retirees > 0) lan::persisterEtat(wifi);
  return json::object{{"nb", retirees}};
}

Resultat<json::object> revoquerSessionWifi(Pont& pont, const Arguments& a) {
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  std::lock_guard verrou(wifi.verrou);
  if (lan::revoquerSession(wifi.etat, a.texte("token")) == 0) {
    return Erreur{"Session introuvable : l'appareil s'est peut-être déjà déconnecté."};
  }
  if (!lan::persisterEtat(wifi)) {
    return Erreur{
        "L'appareil est révoqué, mais l'état du serveur Wi-Fi n'a pas pu être écrit sur le disque : révoquez-le à "
        "nouveau après un redémarrage du programme."};
  }
  return json::object{};
}

}  // namespace

std::vector<CommandeHote> commandesWifi() {
  return {{"demarrer_serveur_wifi",
           "Démarre le serveur Wi-Fi local avec une première copie des données.",
           {{"port", A::entier, true, "premier port essayé (0 : 47820)"},
            {"snapshotJson", A::texte, true, "copie des données (texte JSON)"}},
           Acces::equipe,
           "{ok, actif, ip, port, url_base, sessions, revision}",
           demarrerServeurWifi},
          {"arreter_serveur_wifi", "Arrête le serveur Wi-Fi local.", {}, Acces::equipe, "{ok}", arreterServeurWifi},
          {"etat_serveur_wifi",
           "État du serveur Wi-Fi local et sessions actives, désignées par leur identifiant `session`, jamais par "
           "leur jeton.",
           {},
           Acces::equipe,
           "{ok, actif, ip, port, url_base, sessions, revision}",
           etatServeurWifi},
          {"maj_snapshot_wifi",
           "Remplace la copie des données servie aux appareils collaborateurs.",
           {{"snapshotJson", A::texte, true, "copie des données (texte JSON)"}},
           Acces::equipe,
           "{ok, revision}",
           majSnapshotWifi},
          {"tirer_mutations_wifi",
           "Remet les modifications des collaborateurs pas encore remises ; elles restent en attente jusqu'à "
           "confirmation.",
           {},
           Acces::equipe,
           "{ok, mutations, comptes_maj, invitations_maj, sessions, revision}",
           tirerMutationsWifi},
          {"confirmer_mutations_wifi",
           "Retire de l'attente les modifications remises que le magasin a enregistrées.",
           {{"op_uuids", A::liste, true, "identifiants des modifications (textes)"}},
           Acces::equipe,
           "{ok, nb}",
           confirmerMutationsWifi},
          {"revoquer_session_wifi",
           "Révoque la session d'un appareil collaborateur.",
           {{"token", A::texte, true, "identifiant `session` de la session, tel que l'état du serveur le montre"}},
           Acces::equipe,
           "{ok}",
           revoquerSessionWifi}};
}

}  // namespace tavrin
