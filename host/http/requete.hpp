#pragma once
//! HTTP/1.1 requests and responses as both servers of the host read and write them: one request
//! per connection, the fixed response form, and the parsing rules the phones' protocol relies on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::http {

//! Largest header section (request line and headers) read before the connection is dropped.
inline constexpr std::size_t maxEnTete = 65'535;
//! Largest body a server reads unless told otherwise; a larger one is refused, never cut.
inline constexpr std::uint64_t maxCorps = 4'194'304;

//! A body the server wrote to a file of its own rather than kept in memory. The file goes with the
//! last holder of this object.
class CorpsEnFichier {
 public:
  explicit CorpsEnFichier(std::filesystem::path chemin) : chemin_(std::move(chemin)) {}
  ~CorpsEnFichier();
  CorpsEnFichier(const CorpsEnFichier&) = delete;
  CorpsEnFichier& operator=(const CorpsEnFichier&) = delete;
  const std::filesystem::path& chemin() const { return chemin_; }
  //! The whole file, read now; nullopt when it cannot be read.
  std::optional<std::string> lire() const;

 private:
  std::filesystem::path chemin_;
};

//! Names of the files of large bodies: "{prefixe}{random}.part".
inline constexpr std::string_view prefixeCorpsEnFichier = "tavrin-recu-";
//! Removes the files of large bodies a stopped run left in `dossier` (a crash, a file Windows
//! kept open): none is wanted after a start.
void effacerCorpsEnFichierRestes(const std::filesystem::path& dossier);

struct Requete {
  std::string methode;
  std::string cible;
  std::string chemin;                          //!< percent-decoded path, before "?"
  std::string requeteBrute;                    //!< raw query, after "?"
  std::map<std::string, std::string> entetes;  //!< names trimmed and lower-cased, values trimmed
  std::string jeton;                           //!< bearer token, empty without one
  std::uint64_t longueurCorps = 0;
  std::string corps;
  //! Set in place of `corps` for a body above the server's ordinary bound (a chosen file).
  std::shared_ptr<CorpsEnFichier> corpsEnFichier;
  //! Turns true when the client hangs up while the request's long work waits or runs (set by the
  //! server): the work may then give up.
  std::shared_ptr<std::atomic<bool>> abandonnee = std::make_shared<std::atomic<bool>>(false);
  std::string adresseLocale;    //!< the server's address this connection reached, set by the server
  std::string adresseDistante;  //!< the client's address, set by the server

  //! False when the decoded path holds a NUL or another control character: such a path names no
  //! file and no route, whatever a file system or a type table would make of it.
  bool cheminPropre() const;
  //! A header's value, empty when absent.
  std::string_view entete(std::string_view nom) const;
  //! A query value, percent-decoded; nullopt when the name is absent.
  std::optional<std::string> parametre(std::string_view nom) const;
};

//! Position just after the blank line that ends the header section, if it is there.
std::optional<std::size_t> finEnTete(std::string_view octets);

//! Parses the header section (request line and headers, without the blank line). Fails only when
//! the request line has no method or no target.
std::optional<Requete> analyserEnTete(std::string_view enTete);

//! Content-Length: decimal digits with an optional leading "+"; anything else, or an overflow of
//! 64 bits, counts as 0.
std::uint64_t longueurDuCorps(std::string_view valeur);

//! The token of "Bearer …" or "bearer …" (one space, rest trimmed); empty otherwise.
std::string jetonBearer(std::string_view autorisation);

//! Percent-decoding: "+" is a space, "%" and two hex digits a byte, any other "%" stays; the bytes
//! are read as UTF-8 with invalid sequences replaced by U+FFFD.
std::string decoderUrl(std::string_view texte);

//! Reason phrase of a status code (413 and 503 included).
std::string_view raison(int code);

//! MIME type by the extension of a file name, compared in lower case.
std::string_view typeMime(std::string_view chemin);

struct Reponse {
  int code = 200;
  std::string type = "application/json; charset=utf-8";
  std::string corps;
  std::vector<std::pair<std::string, std::string>> entetes;  //!< after the fixed ones
  //! Held until the response is written and the connection closed (a slot of a bounded resource).
  std::shared_ptr<void> tenue = {};
};

//! "HTTP/1.1 {code} {raison}\r\nContent-Type: …\r\nContent-Length: …\r\nCache-Control: no-store\r\n
//! Connection: close\r\n" then the extra headers, the blank line and the body.
std::string ecrireReponse(const Reponse& reponse);

}  // namespace tavrin::http
