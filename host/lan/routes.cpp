/*
 * Turns each phone request into an answer, driven by one static route table. `router` checks the
 * Host header, the path and the method. For a route in the table it parses the body when there is
 * one and calls the row's handler; any other GET or HEAD is served from the interface's files.
 * `repondre` wraps this with compression and turns any `std::exception` into a 500, and
 * `repondreOctets` feeds it raw bytes without a socket. The Markdown documentation and the JSON
 * table for the client are built from the same rows, in table order.
 */
#include "lan/routes.hpp"
#include "lan/routes_interne.hpp"

#include "commun/lecture.hpp"
#include "http/compression.hpp"

#include <algorithm>
#include <mutex>

namespace tavrin::lan {

namespace route {

// The fourth member is left empty, so a JSON answer carries only its code, content type and
// serialized object.
Reponse enJson(int code, const json::object& corps) {
  return {code, "application/json; charset=utf-8", json::serialize(corps), {}};
}

Reponse refus(int code, std::string_view message) { return enJson(code, {{"ok", false}, {"erreur", message}}); }

// A locked session is told apart from a missing or expired one only by the extra `verrouillee:
// true`, so the phone asks for the PIN instead of a new sign-in; both cases answer 401.
Reponse refusDeSession(const Resultat<SessionValidee>& session) {
  if (session.codeErreur() != codeSessionVerrouillee) return refus(401, session.erreur());
  return enJson(401, {{"ok", false}, {"erreur", session.erreur()}, {"verrouillee", true}});
}

Reponse enTexte(int code, std::string_view texte) { return {code, "text/plain", std::string(texte), {}}; }

// An account counts as having a password when its stored password hash is a non-empty string; a
// missing member reads as empty here.
bool aMotDePasse(const json::object& compte) { return !texteOu(compte, "mot_de_passe_hash_hex").empty(); }

}  // namespace route

namespace {

using http::Reponse;
using http::Requete;

}  // namespace

const std::vector<RouteWifi>& routesWifi() {
  using S = SessionRoute;
  // Built once on first call and kept for the program's life, so the pointers `routeWifi` returns
  // stay valid. Each method-and-path pair appears once, and the row order is the order of the
  // generated documentation and JSON table.
  static const std::vector<RouteWifi> routes = {
      {"info",
       "GET",
       "/api/wifi/info",
       "La carte du serveur : qu'il est l'appareil maître, son nom et sa version.",
       S::aucune,
       "tous",
       false,
       "",
       {},
       0,
       false,
       "{mode_principal, app_nom, app_version, structure_nom, revision}",
       route::info},
      {"sel",
       "GET",
       "/api/wifi/salt",
       "Le sel d'un compte collaborateur, pour hacher son PIN sur le téléphone.",
       S::aucune,
       "un compte actif",
       false,
       "identifiant",
       {"identifiant"},
       0,
       false,
       "{ok, sel_hex, a_mot_de_passe, premier_acces}",
       route::sel},
      {"rejoindre",
       "POST",
       "/api/wifi/rejoindre",
       "Rejoindre l'équipe avec le code d'une invitation.",
       S::aucune,
       "le titulaire d'une invitation valable",
       true,
       "{code, device_label}",
       {},
       maxCorpsAcces,
       false,
       "{ok, identifiant, nom_complet, role, premier_acces, a_mot_de_passe, sel_hex}",
       route::rejoindre},
      {"connexion",
       "POST",
       "/api/wifi/login",
       "Connexion par empreintes (PIN, mot de passe) ; au premier accès, les nouvelles empreintes.",
       S::aucune,
       "un collaborateur actif (jamais le Propriétaire)",
       true,
       "{identifiant, pin_hash_hex, mot_de_passe_hash_hex, code_invite, nouveau_sel_hex, nouveau_pin_hash_hex, "
       "nouveau_mdp_hash_hex, device_label}",
       {},
       maxCorpsAcces,
       false,
       "{ok, token, compte, …}",
       route::connexion},
      {"deconnexion",
       "POST",
       "/api/wifi/logout",
       "Ferme la session du jeton, s'il y en a une.",
       S::facultative,
       "tous",
       true,
       "{}",
       {},
       maxCorpsAcces,
       false,
       "{ok}",
       route::deconnexion},
      {"verrouiller",
       "POST",
       "/api/wifi/verrouiller",
       "Le téléphone verrouille sa session : plus rien jusqu'au PIN.",
       S::verrouillee,
       "le titulaire de la session",
       true,
       "{}",
       {},
       maxCorpsAcces,
       false,
       "{ok, verrouillee}",
       route::verrouillage},
      {"deverrouiller",
       "POST",
       "/api/wifi/deverrouiller",
       "Rouvre une session verrouillée avec le PIN haché.",
       S::verrouillee,
       "le titulaire de la session",
       true,
       "{pin_hash_hex}",
       {},
       maxCorpsAcces,
       false,
       "{ok, compte}",
       route::deverrouillage},
      {"instantane",
       "GET",
       "/api/wifi/snapshot",
       "La copie des tables, ou ce qui a changé depuis la révision que le téléphone tient.",
       S::ouverte,
       "tout rôle",
       false,
       "depuis, epoque",
       {"depuis", "epoque"},
       0,
       false,
       "{ok, revision, epoque, …} : copie entière, `inchange` ou `delta`",
       route::instantane},
      {"numerotation",
       "GET",
       "/api/wifi/numerotation",
       "Le code de l'appareil et ses derniers numéros, pour numéroter hors ligne.",
       S::ouverte,
       "tout rôle",
       false,
       "appareil",
       {"appareil"},
       0,
       false,
       "{ok, appareil, derniers}",
       route::numerotation},
      {"modifier",
       "POST",
       "/api/wifi/mutate",
       "Un changement d'une fiche (création, modification, suppression).",
       S::ouverte,
       "selon le rôle et la table",
       true,
       "{type, table, id, record, base_version, op_uuid, force}",
       {},
       maxCorpsChangement,
       false,
       "{ok, revision, record?} ; 409 {conflit, current}",
       route::mutation},
      {"pdf",
       "POST",
       "/api/wifi/pdf",
       "Le PDF d'une description de document, produit par l'appareil maître.",
       S::ouverte,
       "tout rôle",
       true,
       "{document}",
       {},
       maxCorpsChangement,
       true,
       "les octets du PDF",
       route::pdf},
  };
  return routes;
}

// A linear search with exact string equality on both method and path; nullptr when no row matches,
// for instance a HEAD on a GET route.
const RouteWifi* routeWifi(std::string_view methode, std::string_view chemin) {
  const std::vector<RouteWifi>& routes = routesWifi();
  const auto trouvee = std::find_if(routes.begin(), routes.end(),
                                    [&](const RouteWifi& r) { return r.methode == methode && r.chemin == chemin; });
  return trouvee != routes.end() ? &*trouvee : nullptr;
}

std::uint64_t maxCorpsPour(const Requete& requete) {
  const RouteWifi* route = routeWifi(requete.methode, requete.chemin);
  // What the table does not name is a file or a screen of the interface: nothing to send.
  return route != nullptr ? route->maxCorps : 0;
}

// Of the rows in the table, only the PDF route sets `lourde`, so only its requests are reported as
// long work.
bool demandeLourde(const Requete& requete) {
  const RouteWifi* route = routeWifi(requete.methode, requete.chemin);
  return route != nullptr && route->lourde;
}

namespace {

// The closing return is reached only for a value outside the four enumerators.
std::string_view nomSession(SessionRoute session) {
  switch (session) {
    case SessionRoute::aucune: return "aucune";
    case SessionRoute::facultative: return "facultative";
    case SessionRoute::ouverte: return "ouverte";
    case SessionRoute::verrouillee: return "verrouillee";
  }
  return "ouverte";
}

// Integer division truncates, for example 3'145'728 gives "3 Mio", 1'048'575 gives "1023 Kio" and
// 65'536 gives "64 Kio". A zero bound is written "aucun".
std::string enKio(std::uint64_t octets) {
  if (octets == 0) return "aucun";
  return octets >= 1'048'576 ? std::to_string(octets / 1'048'576) + " Mio" : std::to_string(octets / 1'024) + " Kio";
}

//! Only the server's own names: a page elsewhere cannot reach it under a name it controls.
bool hoteAutorise(std::string_view hote, const std::string& ip, std::uint16_t port, const std::string& locale) {
  const std::string suffixe = ":" + std::to_string(port);
  for (const std::string& nom : {ip, locale, std::string("127.0.0.1"), std::string("localhost")}) {
    // An empty name is skipped, so an empty ip or local address never lets a bare ":8080" through.
    if (!nom.empty() && hote == nom + suffixe) return true;
  }
  return false;
}

//! The body a route declares: nothing, or a JSON object (an empty body counts as an empty object).
std::optional<json::object> corpsDe(const RouteWifi& route, const Requete& requete) {
  // A route that declares no JSON body gets an empty object even when bytes were sent; those bytes
  // are never parsed.
  if (!route.corpsObjet || requete.corps.empty()) return json::object();
  std::optional<json::value> lu = lireJson(requete.corps);
  // Valid JSON that is not an object, such as an array or a number, is treated like unreadable
  // text and answered 400 by the caller.
  if (!lu || !lu->is_object()) return std::nullopt;
  return std::move(lu->get_object());
}

Reponse router(WifiRuntime& runtime, const Requete& requete, const FichiersInterface& fichiers) {
  std::string ip;
  std::uint16_t port = 0;
  {
    // Only the address and port are copied under the lock, and it is released before any handler
    // runs. The handlers take `runtime.verrou` themselves.
    std::lock_guard verrou(runtime.verrou);
    ip = runtime.etat.ip;
    port = runtime.etat.port;
  }
  if (!hoteAutorise(requete.entete("host"), ip, port, requete.adresseLocale)) {
    return route::refus(403, "Adresse refusée : ce serveur ne répond qu'à sa propre adresse.");
  }
  // An unclean path is answered 404 before the route table or the files are consulted.
  if (!requete.cheminPropre()) return route::enTexte(404, "Not Found");
  // OPTIONS gets an empty 204 on any path, before route lookup.
  if (requete.methode == "OPTIONS") return route::enTexte(204, "");
  if (const RouteWifi* r = routeWifi(requete.methode, requete.chemin)) {
    // A route that needs a session reads nothing of a request without a token: its handler refuses it.
    const bool sansJeton =
        (r->session == SessionRoute::ouverte || r->session == SessionRoute::verrouillee) && requete.jeton.empty();
    // Skipping the parse means a token-less call with a malformed body gets the handler's 401, not
    // a 400.
    const std::optional<json::object> corps = sansJeton ? json::object() : corpsDe(*r, requete);
    if (!corps) return route::refus(400, "Demande illisible : un objet JSON est attendu.");
    return r->traitement(runtime, requete, *corps);
  }
  // Only GET and HEAD fall through to the interface's files; any other method on an unknown path
  // is 405.
  if (requete.methode == "GET" || requete.methode == "HEAD") return route::statique(requete, fichiers);
  return route::enTexte(405, "Method Not Allowed");
}

}  // namespace

std::string documentationDesRoutes() {
  std::string texte =
      "# Serveur Wi-Fi : table des routes\n\n"
      "Généré depuis la table des routes (`build/tavrin --doc-routes-wifi`) : ne pas modifier à la main. "
      "Les comportements de chaque route sont décrits dans `protocole-wifi.md`.\n\n"
      "Session : `aucune` (avant toute connexion), `facultative` (le jeton s'il y en a un), `ouverte` (une "
      "session active ; verrouillée, 401 avec `verrouillee`), `verrouillee` (une session ouverte, verrouillée "
      "ou non). Le jeton voyage en `Authorization: Bearer …`. Un corps qui n'est pas un objet JSON reçoit 400 ; "
      "un corps plus grand que la limite, 413 dès l'en-tête.\n\n"
      "| Route | Méthode et chemin | Session | Qui | Entrée | Corps au plus | Réponse |\n"
      "|---|---|---|---|---|---|---|\n";
  for (const RouteWifi& r : routesWifi()) {
    // Each row becomes one Markdown table line. A heavy route is flagged after its path, and a
    // route with no declared input shows a dash.
    texte += "| `" + std::string(r.nom) + "` | `" + std::string(r.methode) + " " + std::string(r.chemin) + "`" +
             (r.lourde ? " (hors des fils des connexions)" : "") + "<br>" + std::string(r.description) + " | " +
             std::string(nomSession(r.session)) + " | " + std::string(r.roles) + " | " +
             (r.entree.empty() ? "—" : "`" + std::string(r.entree) + "`") + " | " + enKio(r.maxCorps) + " | " +
             std::string(r.reponse) + " |\n";
  }
  return texte;
}

std::string tableDesRoutes() {
  json::array routes;
  for (const RouteWifi& r : routesWifi()) {
    json::array parametres;
    for (std::string_view p : r.parametres) parametres.emplace_back(p);
    // Only the fields the client generator needs are exported. Roles, input, body bound and the
    // heavy flag stay out of the JSON.
    routes.emplace_back(json::object{{"nom", r.nom},
                                     {"methode", r.methode},
                                     {"chemin", r.chemin},
                                     {"description", r.description},
                                     {"session", nomSession(r.session)},
                                     {"corps", r.corpsObjet},
                                     {"parametres", std::move(parametres)},
                                     {"resultat", r.reponse}});
  }
  return json::serialize(json::object{{"routes", std::move(routes)}}) + "\n";
}

http::Reponse repondre(WifiRuntime& runtime, const Requete& requete, const FichiersInterface& fichiers) {
  try {
    Reponse reponse = router(runtime, requete, fichiers);
    // Compression applies only to an answer that was built; the 500 answer below is returned
    // uncompressed.
    http::compresserSiUtile(requete, reponse);
    return reponse;
  } catch (const std::exception& e) {
    // A fault, not a refusal: the phone hears that it failed, the log says where and why.
    runtime.noterErreur("serveur Wi-Fi " + requete.methode + " " + requete.chemin, e.what());
    return route::refus(500,
                        "Erreur interne de l'appareil maître : la demande n'a pas abouti. Réessayez dans un instant.");
  }
}

std::string repondreOctets(WifiRuntime& runtime, std::string_view octets, const FichiersInterface& fichiers,
                           std::string_view adresseLocale) {
  // The search for the header's end looks at most `maxEnTete + 4` bytes. With no end found there,
  // or a header that does not parse, the empty string stands for a connection closed without an
  // answer.
  const std::optional<std::size_t> fin = http::finEnTete(octets.substr(0, http::maxEnTete + 4));
  if (!fin) return {};
  // The header text is handed over without the last four bytes up to `fin`.
  std::optional<Requete> requete = http::analyserEnTete(octets.substr(0, *fin - 4));
  if (!requete) return {};
  requete->adresseLocale = adresseLocale;
  // The remote address is fixed here, so the per-address counts of failed guesses all fall on one
  // key for these calls.
  requete->adresseDistante = "127.0.0.1";
  // The body is the bytes after the header, up to the declared length; `substr` keeps fewer when
  // fewer were sent.
  requete->corps = octets.substr(*fin, requete->longueurCorps);
  return http::ecrireReponse(repondre(runtime, *requete, fichiers));
}

}  // namespace tavrin::lan
