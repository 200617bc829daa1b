#pragma once
//! The PDF engine: draws the declarative description of an A4 document (blocks of text, images,
//! bands, rules, columns and a table whose header repeats on every page) with cairo's PDF surface,
//! text shaped by HarfBuzz and broken into lines here, in the Roboto family embedded in the program,
//! never the PC's own fonts.

#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tavrin {
class JournalErreurs;
}  // namespace tavrin

namespace tavrin::documents {

class MoteurPdf {
 public:
  //! The fonts are read from the asset table into memory on the first document; nothing is written.
  MoteurPdf();
  ~MoteurPdf();
  MoteurPdf(const MoteurPdf&) = delete;
  MoteurPdf& operator=(const MoteurPdf&) = delete;

  //! The PDF bytes, or a French message for a description it cannot draw (an unknown element, an
  //! image that does not decode). One document at a time.
  Resultat<std::string> rendre(const json::object& description);

  //! Where the system's text of a fault of the engine goes (cairo's, a font's, memory); the person
  //! gets the same refusal either way, and a description it cannot draw is never noted. Set before
  //! the servers start.
  void signalerErreursA(JournalErreurs* erreurs);

 private:
  struct Polices;
  std::mutex verrou_;
  JournalErreurs* erreurs_ = nullptr;
  std::unique_ptr<Polices> polices_;  //!< loaded on the first document, kept for the run
};

//! An image file of the identity (logo, signature, stamp) is kept as it is within these bounds;
//! beyond, it is drawn again as a PNG of at most 1 200 pixels a side (smaller for a photograph).
inline constexpr std::size_t maxOctetsImageIdentite = 1024 * 1024;
inline constexpr int maxCoteImageGardee = 2400;

//! An identity image as the settings keep it: a PNG, JPEG or WebP data URL that decodes, within
//! the sizes above; the French reason when it is not such an image. A fault that is not the
//! image's goes to `erreurs` too, when given.
Resultat<std::string> imageIdentite(std::string_view adresse, JournalErreurs* erreurs = nullptr);

//! Standard Base64 of bytes.
std::string encoderBase64(std::string_view octets);

}  // namespace tavrin::documents
