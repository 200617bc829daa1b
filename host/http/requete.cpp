/*
 * Reads a request's header section into a Requete and writes a Reponse back in one fixed form.
 * analyserEnTete splits lines on LF and takes method and target from the first line. It
 * percent-decodes the path and keeps the query raw, then stores header names lower-cased in a map;
 * the bearer token and body length come from that map afterwards. Query values are decoded only
 * when parametre asks for one, and every decoded text passes the UTF-8 check, so paths and
 * parameters are valid UTF-8. Body files on disk go with their holder's destructor; leftovers go
 * by a scan of their folder.
 */
#include "http/requete.hpp"

#include <algorithm>
#include <array>
#include <fstream>

namespace tavrin::http {

namespace {

// Locale-free, unlike isspace: only the six ASCII white-space bytes, so a byte above 0x7F is never
// white space.
bool estEspaceAscii(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string_view rognerAscii(std::string_view texte) {
  while (!texte.empty() && estEspaceAscii(texte.front())) texte.remove_prefix(1);
  while (!texte.empty() && estEspaceAscii(texte.back())) texte.remove_suffix(1);
  return texte;
}

// Only A–Z change; bytes of UTF-8 sequences pass as they are, so names compare in lower case
// without a locale.
std::string minuscules(std::string_view texte) {
  std::string resultat(texte);
  for (char& c : resultat) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return resultat;
}

// -1 marks a byte that is not a hex digit; decoderUrl checks both digits for it before it decodes.
int valeurHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

//! Length of the valid UTF-8 sequence at `i`, or 0.
std::size_t sequenceUtf8(std::string_view o, std::size_t i) {
  const auto u = [&](std::size_t k) { return static_cast<unsigned char>(o[i + k]); };
  // The caller keeps i below the size, so reste is at least 1; suite checks k against it before
  // reading a byte.
  const std::size_t reste = o.size() - i;
  const unsigned char c = u(0);
  if (c < 0x80) return 1;
  const auto suite = [&](std::size_t k) { return k < reste && (u(k) & 0xC0) == 0x80; };
  // C0 and C1 could only encode overlong forms of ASCII, so two-byte leads start at C2.
  if (c >= 0xC2 && c <= 0xDF) return suite(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!suite(1) || !suite(2)) return 0;
    if (c == 0xE0 && u(1) < 0xA0) return 0;  // overlong
    if (c == 0xED && u(1) > 0x9F) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!suite(1) || !suite(2) || !suite(3)) return 0;
    if (c == 0xF0 && u(1) < 0x90) return 0;
    if (c == 0xF4 && u(1) > 0x8F) return 0;
    return 4;
  }
  // 80–C1 (lone continuations and overlong leads) and F5–FF start no valid sequence.
  return 0;
}

std::string utf8Valide(std::string_view octets) {
  std::string texte;
  texte.reserve(octets.size());
  for (std::size_t i = 0; i < octets.size();) {
    const std::size_t n = sequenceUtf8(octets, i);
    // Each invalid byte gets its own U+FFFD and the scan resumes at the next byte: bytes C3 28
    // give EF BF BD then "(".
    if (n == 0) {
      texte += "\xEF\xBF\xBD";
      ++i;
    } else {
      texte.append(octets.substr(i, n));
      i += n;
    }
  }
  return texte;
}

}  // namespace

CorpsEnFichier::~CorpsEnFichier() {
  std::error_code ignore;
  // Errors are ignored: a destructor must not throw, and a file already gone is no failure.
  std::filesystem::remove(chemin_, ignore);
}

std::optional<std::string> CorpsEnFichier::lire() const {
  std::ifstream entree(chemin_, std::ios::binary);
  if (!entree) return std::nullopt;
  std::error_code erreur;
  // When the size cannot be read, octets stays empty and nothing is read.
  const std::uintmax_t taille = std::filesystem::file_size(chemin_, erreur);
  std::string octets;
  if (!erreur) octets.resize(static_cast<std::size_t>(taille));
  // A file shorter than the size read above fails the read and gives nullopt.
  if (!entree.read(octets.data(), static_cast<std::streamsize>(octets.size()))) return std::nullopt;
  return octets;
}

void effacerCorpsEnFichierRestes(const std::filesystem::path& dossier) {
  // Never throws: a name the system cannot spell or a folder that went away only ends the search.
  std::error_code erreur;
  std::filesystem::directory_iterator entree(dossier, erreur);
  // increment(erreur) rather than ++, so an error ends the loop instead of throwing.
  for (; !erreur && entree != std::filesystem::directory_iterator(); entree.increment(erreur)) {
    const std::u8string nom = entree->path().filename().u8string();
    const std::u8string prefixe(prefixeCorpsEnFichier.begin(), prefixeCorpsEnFichier.end());
    // Only names with both the prefix and ".part" are removed; other files of the folder stay.
    if (nom.starts_with(prefixe) && nom.ends_with(u8".part")) {
      std::error_code ignore;
      std::filesystem::remove(entree->path(), ignore);
    }
  }
}

bool Requete::cheminPropre() const {
  // Checked after decoding, so "%00" or "%0A" in the target shows up here as a control byte.
  return std::none_of(chemin.begin(), chemin.end(), [](char c) {
    const auto octet = static_cast<unsigned char>(c);
    return octet < 0x20 || octet == 0x7F;
  });
}

std::string_view Requete::entete(std::string_view nom) const {
  // The map's keys are lower-cased and find does no case folding, so callers must pass names in
  // lower case.
  const auto trouve = entetes.find(std::string(nom));
  return trouve == entetes.end() ? std::string_view() : std::string_view(trouve->second);
}

std::optional<std::string> Requete::parametre(std::string_view nom) const {
  std::string_view reste = requeteBrute;
  while (!reste.empty()) {
    // Pairs are split on the raw "&" before decoding, so an encoded "%26" stays inside its value.
    const std::size_t et = reste.find('&');
    const std::string_view paire = reste.substr(0, et);
    reste = et == std::string_view::npos ? std::string_view() : reste.substr(et + 1);
    const std::size_t egal = paire.find('=');
    // Names are compared undecoded and the first match wins: in "a=1&b&a=2", a gives "1" and b
    // gives an empty string.
    if (paire.substr(0, egal) == nom) {
      return egal == std::string_view::npos ? std::string() : decoderUrl(paire.substr(egal + 1));
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> finEnTete(std::string_view octets) {
  // E.g. "GET / HTTP/1.1\r\n\r\nX" finds the blank line at 14 and gives 18, where the body starts.
  const std::size_t fin = octets.find("\r\n\r\n");
  if (fin == std::string_view::npos) return std::nullopt;
  return fin + 4;
}

std::optional<Requete> analyserEnTete(std::string_view enTete) {
  Requete requete;
  std::size_t debutLigne = 0;
  bool premiere = true;
  // The "<=" reads a last line without a newline; after a trailing newline the extra turn reads an
  // empty line, which has no colon and is skipped.
  while (debutLigne <= enTete.size()) {
    std::size_t finLigne = enTete.find('\n', debutLigne);
    if (finLigne == std::string_view::npos) finLigne = enTete.size();
    std::string_view ligne = enTete.substr(debutLigne, finLigne - debutLigne);
    // Lines ending in a bare LF are accepted as well as CRLF.
    if (!ligne.empty() && ligne.back() == '\r') ligne.remove_suffix(1);
    debutLigne = finLigne + 1;
    if (premiere) {
      premiere = false;
      // Method and target: the first two white-space-separated words.
      std::array<std::string_view, 2> mots;
      std::size_t trouves = 0;
      std::size_t i = 0;
      // Only the first two words are read, and the version or anything after is ignored: "GET
      // /a?b=1 HTTP/1.1" gives GET and /a?b=1.
      while (trouves < mots.size() && i < ligne.size()) {
        while (i < ligne.size() && estEspaceAscii(ligne[i])) ++i;
        const std::size_t debut = i;
        while (i < ligne.size() && !estEspaceAscii(ligne[i])) ++i;
        if (i > debut) mots[trouves++] = ligne.substr(debut, i - debut);
      }
      if (trouves < 2) return std::nullopt;
      requete.methode = mots[0];
      requete.cible = mots[1];
      const std::size_t question = mots[1].find('?');
      // The path is decoded now; the query stays raw so that parametre can split on "&" first.
      requete.chemin = decoderUrl(mots[1].substr(0, question));
      if (question != std::string_view::npos) requete.requeteBrute = mots[1].substr(question + 1);
      continue;
    }
    const std::size_t deuxPoints = ligne.find(':');
    // A line without a colon is dropped rather than failing the request.
    if (deuxPoints == std::string_view::npos) continue;
    // A repeated header keeps its last value.
    requete.entetes[minuscules(rognerAscii(ligne.substr(0, deuxPoints)))] =
        std::string(rognerAscii(ligne.substr(deuxPoints + 1)));
  }
  // Derived once every header is read, so their order in the request does not matter.
  requete.jeton = jetonBearer(requete.entete("authorization"));
  requete.longueurCorps = longueurDuCorps(requete.entete("content-length"));
  return requete;
}

std::uint64_t longueurDuCorps(std::string_view valeur) {
  // E.g. "+12" gives 12, while "-1", "1 2", "" and "+" give 0.
  if (!valeur.empty() && valeur.front() == '+') valeur.remove_prefix(1);
  if (valeur.empty()) return 0;
  std::uint64_t longueur = 0;
  for (char c : valeur) {
    if (c < '0' || c > '9') return 0;
    const auto chiffre = static_cast<std::uint64_t>(c - '0');
    // The check comes before multiplying: "18446744073709551616" would wrap, so it counts as 0,
    // while UINT64_MAX itself passes.
    if (longueur > (UINT64_MAX - chiffre) / 10) return 0;
    longueur = longueur * 10 + chiffre;
  }
  return longueur;
}

std::string jetonBearer(std::string_view autorisation) {
  // Input shorter than "Bearer " holds no token, and only two spellings of the scheme match:
  // "BEARER x" gives an empty token.
  if (autorisation.size() < 7) return {};
  const std::string_view mot = autorisation.substr(0, 7);
  if (mot != "Bearer " && mot != "bearer ") return {};
  return std::string(rognerAscii(autorisation.substr(7)));
}

std::string decoderUrl(std::string_view texte) {
  std::string octets;
  octets.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const char c = texte[i];
    if (c == '+') {
      octets += ' ';
    } else if (c == '%' && i + 2 < texte.size() && valeurHex(texte[i + 1]) >= 0 && valeurHex(texte[i + 2]) >= 0) {
      // E.g. "%C3%A9" gives bytes C3 A9, kept as é by the UTF-8 pass, while "%FF" alone becomes
      // U+FFFD.
      octets += static_cast<char>(valeurHex(texte[i + 1]) * 16 + valeurHex(texte[i + 2]));
      i += 2;
    } else {
      octets += c;
    }
  }
  return utf8Valide(octets);
}

std::string_view raison(int code) {
  switch (code) {
    case 200: return "OK";
    case 204: return "No Content";
    case 303: return "See Other";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 409: return "Conflict";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 503: return "Service Unavailable";
    // Any code not listed above gets this phrase, whatever its number.
    default: return "Internal Server Error";
  }
}

std::string_view typeMime(std::string_view chemin) {
  // The shortest extension in the table, ".js", needs 3 bytes, so a shorter name cannot match.
  if (chemin.size() < 3) return "application/octet-stream";
  const std::size_t point = chemin.rfind('.');
  const std::size_t barre = chemin.rfind('/');
  // A dot before the last "/" belongs to a folder: "/v1.2/fichier" has no extension.
  if (point == std::string_view::npos || (barre != std::string_view::npos && point < barre)) {
    return "application/octet-stream";
  }
  // The extension runs from the last dot and is lower-cased: "app.JS" matches ".js", while
  // "archive.tar.gz" is looked up as ".gz" and falls to octet-stream.
  const std::string extension = minuscules(chemin.substr(point));
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> types = {{
      {".html", "text/html; charset=utf-8"},
      {".js", "application/javascript; charset=utf-8"},
      {".mjs", "application/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".json", "application/json; charset=utf-8"},
      {".woff2", "font/woff2"},
      {".ico", "image/x-icon"},
      {".wasm", "application/wasm"},
  }};
  for (const auto& [ext, type] : types) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

std::string ecrireReponse(const Reponse& reponse) {
  // Content-Length is the body's size as it stands now, so a body compressed beforehand is counted
  // compressed.
  std::string texte = "HTTP/1.1 " + std::to_string(reponse.code) + " " + std::string(raison(reponse.code)) +
                      "\r\nContent-Type: " + reponse.type +
                      "\r\nContent-Length: " + std::to_string(reponse.corps.size()) +
                      "\r\nCache-Control: no-store\r\nConnection: close\r\n";
  // The fixed headers come first, so an extra header of the same name is sent as a second line
  // after them.
  for (const auto& [nom, valeur] : reponse.entetes) texte += nom + ": " + valeur + "\r\n";
  // The blank line ends the headers, and the body follows byte for byte with no transfer encoding.
  texte += "\r\n";
  texte += reponse.corps;
  return texte;
}

}  // namespace tavrin::http
