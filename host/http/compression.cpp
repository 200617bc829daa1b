#include "http/compression.hpp"

#include "commun/texte.hpp"

#include <zlib.h>

#include <limits>

namespace tavrin::http {

std::optional<std::string> gzip(std::string_view texte) {
  // One call of deflate takes at most an uInt of input: a larger body goes as it is.
  if (texte.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  z_stream flux{};
  // 15 + 16: a gzip header and trailer around the deflate stream. Level 1: this runs on the
  // threads that serve the phones, and JSON already shrinks most at the fastest level.
  if (deflateInit2(&flux, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  std::string sortie(deflateBound(&flux, static_cast<uLong>(texte.size())), '\0');
  flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(texte.data()));
  flux.avail_in = static_cast<uInt>(texte.size());
  flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
  flux.avail_out = static_cast<uInt>(sortie.size());
  const int resultat = deflate(&flux, Z_FINISH);
  const std::size_t ecrits = flux.total_out;
  deflateEnd(&flux);
  if (resultat != Z_STREAM_END) return std::nullopt;
  // The bound reserved more than the input's size: the answer is kept until written.
  sortie.resize(ecrits);
  sortie.shrink_to_fit();
  return sortie;
}

bool accepteGzip(const Requete& requete) {
  std::string_view reste = requete.entete("accept-encoding");
  while (!reste.empty()) {
    const std::size_t virgule = reste.find(',');
    std::string_view element = reste.substr(0, virgule);
    reste = virgule == std::string_view::npos ? std::string_view() : reste.substr(virgule + 1);
    const std::size_t pointVirgule = element.find(';');
    const std::string nom = minusculesAscii(rogner(element.substr(0, pointVirgule)));
    if (nom != "gzip" && nom != "*") continue;
    if (pointVirgule == std::string_view::npos) return true;
    const std::string parametre = minusculesAscii(rogner(element.substr(pointVirgule + 1)));
    // "q=0", "q=0.0", "q=0.000": refused; any other quality accepts.
    if (parametre.rfind("q=", 0) != 0) return true;
    const std::string_view q = std::string_view(parametre).substr(2);
    return q.find_first_not_of("0.") != std::string_view::npos;
  }
  return false;
}

void compresserSiUtile(const Requete& requete, Reponse& reponse) {
  if (reponse.corps.size() < seuilCompression || reponse.type.find("application/json") == std::string::npos) return;
  for (const auto& [nom, valeur] : reponse.entetes) {
    if (minusculesAscii(nom) == "content-encoding") return;
  }
  reponse.entetes.emplace_back("Vary", "Accept-Encoding");
  if (!accepteGzip(requete)) return;
  std::optional<std::string> compresse = gzip(reponse.corps);
  if (!compresse) return;  // sent as it is: slower, never wrong
  reponse.corps = std::move(*compresse);
  reponse.entetes.emplace_back("Content-Encoding", "gzip");
}

}  // namespace tavrin::http
