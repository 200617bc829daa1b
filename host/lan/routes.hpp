#pragma once
//! The LAN server's answers: the routes of the phones' protocol over the shared state, and the
//! interface's files with the start page marked for a secondary device.

#include "http/requete.hpp"
#include "lan/etat.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::lan {

//! Where the interface's files come from: the asset table, then a build folder on disk.
struct FichiersInterface {
  std::function<std::optional<std::string>(std::string_view)> actif;  //!< by "/chemin"; empty: no table
  std::optional<std::filesystem::path> dossierDist;                   //!< the "../dist" fallback
};

//! Who may call a route, from its bearer token (`Authorization: Bearer`).
enum class SessionRoute {
  aucune,       //!< before any session: the server's card, joining, sign-in
  facultative,  //!< the token when there is one (sign-out)
  ouverte,      //!< a live session; a locked one is answered 401 with `verrouillee`
  verrouillee,  //!< an open session, locked or not (locking, unlocking)
};

//! The LAN server's protocol, one row per route. The dispatcher, the documentation
//! (docs/routes-wifi.md) and the phones' client (ui/clients/routes-wifi.mjs) are made from it.
struct RouteWifi {
  std::string_view nom;  //!< the route's name in the phones' client
  std::string_view methode;
  std::string_view chemin;
  std::string_view description;
  SessionRoute session = SessionRoute::ouverte;
  std::string_view roles;   //!< who may, beyond the session: documented here, checked by the handler
  bool corpsObjet = false;  //!< a JSON object body (empty counts as {}; anything else is a 400)
  std::string_view entree;  //!< the body's members or the query's parameters
  std::vector<std::string_view> parametres = {};  //!< query parameters
  std::uint64_t maxCorps = 0;                     //!< the largest body, refused from the header (413)
  bool lourde = false;  //!< long work (a PDF): built off the threads that serve the connections
  std::string_view reponse;
  http::Reponse (*traitement)(WifiRuntime&, const http::Requete&, const json::object&) = nullptr;
};

const std::vector<RouteWifi>& routesWifi();
const RouteWifi* routeWifi(std::string_view methode, std::string_view chemin);

//! The largest body this request may send, from its header: its route's bound, the server's
//! largest for anything else.
std::uint64_t maxCorpsPour(const http::Requete& requete);

//! The route table as Markdown (docs/routes-wifi.md) and as JSON for the client generator.
std::string documentationDesRoutes();
std::string tableDesRoutes();

//! The answer to one parsed request. Takes the state's mutex for the time of building it only.
http::Reponse repondre(WifiRuntime& runtime, const http::Requete& requete, const FichiersInterface& fichiers);

//! A request whose answer takes long (a PDF): the server builds it off the threads that read and
//! write the connections, so that the other phones' refreshes are not held behind it.
bool demandeLourde(const http::Requete& requete);

//! Rows of the largest document drawn for a phone: well under the engine's own bound.
inline constexpr std::size_t maxLignesPdfTelephone = 2'000;

//! The bytes a connection that sent `octets` and then closed would get back: empty when the
//! request is closed without an answer. The parser and the routes without a socket.
std::string repondreOctets(WifiRuntime& runtime, std::string_view octets, const FichiersInterface& fichiers,
                           std::string_view adresseLocale = "127.0.0.1");

//! The start page with `<meta name="tavrin-wifi-host" content="1" />` before every "</head>", or in
//! front of the page when it has none.
std::string insererMarqueur(std::string_view page);

//! The bytes of a file under the folder, or nullopt when the path leads outside it (after links
//! are resolved) or cannot be read.
std::optional<std::string> lireSousDossier(const std::filesystem::path& dossier, std::string_view relatif);

}  // namespace tavrin::lan
