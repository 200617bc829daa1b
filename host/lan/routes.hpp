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

namespace tavrin::lan {

//! Where the interface's files come from: the asset table, then a build folder on disk.
struct FichiersInterface {
  std::function<std::optional<std::string>(std::string_view)> actif;  //!< by "/chemin"; empty: no table
  std::optional<std::filesystem::path> dossierDist;                   //!< the "../dist" fallback
};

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
