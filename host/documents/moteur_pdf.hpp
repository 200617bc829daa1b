#pragma once
//! The PDF engine: draws the declarative description of an A4 document (blocks of text, images,
//! bands, rules, columns and a table whose header repeats on every page) with cairo's PDF surface,
//! text shaped by HarfBuzz and broken into lines here, in the Roboto family embedded in the program,
//! never the PC's own fonts.

#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace tavrin::documents {

class MoteurPdf {
 public:
  //! The fonts are read from the asset table into memory on the first document; nothing is written.
  MoteurPdf();
  //! Callers that still name a folder for the fonts: nothing is written there any more.
  explicit MoteurPdf(const std::filesystem::path& ancienDossierPolices);
  ~MoteurPdf();
  MoteurPdf(const MoteurPdf&) = delete;
  MoteurPdf& operator=(const MoteurPdf&) = delete;

  //! The PDF bytes, or a French message for a description it cannot draw (an unknown element, an
  //! image that does not decode). One document at a time.
  Resultat<std::string> rendre(const json::object& description);

 private:
  struct Polices;
  std::mutex verrou_;
  std::unique_ptr<Polices> polices_;  //!< loaded on the first document, kept for the run
};

//! An image file of the identity (logo, signature, stamp) is kept as it is within these bounds;
//! beyond, it is drawn again as a PNG of at most 1 200 pixels a side (smaller for a photograph).
inline constexpr std::size_t maxOctetsImageIdentite = 1024 * 1024;
inline constexpr int maxCoteImageGardee = 2400;

//! An identity image as the settings keep it: a PNG, JPEG or WebP data URL that decodes, within
//! the sizes above; the French reason when it is not such an image.
Resultat<std::string> imageIdentite(std::string_view adresse);

//! Standard Base64 of bytes.
std::string encoderBase64(std::string_view octets);

}  // namespace tavrin::documents
