#pragma once
//! What the PDF engine's source files share and nobody else sees: the refusal of a description and
//! the guard that tells it from a fault, the bounds of what a description may ask, images read and
//! decoded, the family's faces, and text broken into lines.

#include "commun/journal_erreurs.hpp"
#include "commun/json.hpp"
#include "commun/resultat.hpp"
#include "documents/moteur_pdf.hpp"

#include <cairo.h>
#include <hb.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::documents::pdf {

//! A description the engine cannot draw; its message reaches the user.
struct DescriptionInvalide : std::runtime_error {
  using std::runtime_error::runtime_error;
};

//! Runs one job of the engine. A description it cannot draw is refused with its French message. Any
//! other fault (cairo's, a font's, memory) is refused with its own text too, and that text also goes
//! to the error log with what was under way: it speaks of the engine, not of what the user gave.
template <class T, class Fonction>
Resultat<T> protege(JournalErreurs* erreurs, std::string_view quoi, Fonction&& fonction) {
  try {
    return fonction();
  } catch (const DescriptionInvalide& e) {
    return Erreur{e.what()};
  } catch (const std::exception& e) {
    if (erreurs != nullptr) erreurs->noter("moteur PDF", std::string(quoi) + " : " + e.what());
    return Erreur{e.what()};
  }
}

inline constexpr std::array<std::string_view, 4> fichiersPolices = {"Roboto-Regular.ttf", "Roboto-Medium.ttf",
                                                                    "Roboto-Italic.ttf", "Roboto-MediumItalic.ttf"};

// ---------------------------------------------------------------------------- bounds

// What a description may ask. The work of a document grows with these counts, not with the size of
// its JSON: a thousand empty rows under a thousand headers take 7 KB and make a million cells.
// Our documents hold some thirty elements; a cell shows at most about 4 000 characters on a page,
// since a row never breaks. A year of a busy workshop's tickets, 25 000 rows (the largest table),
// holds about 3.1 million characters and fills some 1 150 landscape pages. Each distinct text is
// laid out once (10 000 rows make about 10 000 lines): all 225 000 cells on lines of their own
// would still pass.
inline constexpr std::size_t maxElements = 10'000;
inline constexpr std::size_t maxCaracteresTexte = 5'000;
inline constexpr std::size_t maxCaracteres = 4'000'000;
inline constexpr std::size_t maxCaracteresPied = 200;  // laid out again on every page
// A French document holds none; a customer's name in another script, a few.
inline constexpr std::size_t maxCaracteresHorsPolice = 20'000;
inline constexpr std::size_t maxLignesTexte = 500'000;
inline constexpr std::size_t maxPages = 2'000;

// A 6000 × 4000 photograph (24 megapixels, what a phone takes) goes through; a side past cairo's
// largest surface (32 767) or a file that unpacks into gigabytes does not. Sizes come from the
// file's header, before any pixel is decoded: a 200-byte PNG may announce 40 000 pixels a row. The
// builder sets three images at most (logo, signature, stamp); two photographs may share a document.
inline constexpr std::int64_t maxCoteImage = 10'000;
inline constexpr std::int64_t maxPixelsImage = 25'000'000;
inline constexpr std::size_t maxImages = 8;
inline constexpr std::int64_t maxPixelsImages = 50'000'000;

//! "25 000": the bounds as the messages write them.
std::string enMilliers(std::int64_t n);

// ---------------------------------------------------------------------------- images

using Surface = std::shared_ptr<cairo_surface_t>;

//! An image of the description: its file and the size its header announces, not yet decoded.
struct Image {
  std::string type;  //!< "png", "jpeg" or "webp"
  std::string octets;
  std::int64_t largeur = 0;
  std::int64_t hauteur = 0;
};

//! A PNG, JPEG or WebP data URL, read as far as its header, its size checked.
Image lireImage(std::string_view adresse);

//! The pixels of an image whose size was checked.
Surface decoderImage(const Image& image);

void verifierCairo(cairo_status_t statut, std::string_view quoi);

// ---------------------------------------------------------------------------- inventory

//! The data URL of an image node, as it stands in the description.
std::string_view adresseDe(const json::object& n);

//! Counts what a description asks of the engine before anything is laid out or decoded, and refuses
//! it past the bounds with a message the user reads.
class Inventaire {
 public:
  explicit Inventaire(const json::object& d);

  //! The image of a data URL, read and counted the first time it is met.
  const Image& image(std::string_view adresse);

 private:
  void compter(std::size_t n);
  void texte(const json::object& n);
  // Walks what the layout reads; what it would refuse for its shape is left to its own message.
  void element(const json::value& v);
  void tableau(const json::object& n);

  std::size_t elements_ = 0;
  std::size_t caracteres_ = 0;
  std::size_t horsPolice_ = 0;
  std::size_t cellules_ = 0;
  std::int64_t pixels_ = 0;
  std::map<std::string_view, Image> images_;  // views into the description, which outlives the rendering
};

// ---------------------------------------------------------------------------- fonts

//! FreeType and the font files it reads in place (see polices.cpp).
struct Bibliotheque;

//! One face of the family: cairo draws its glyphs, HarfBuzz measures them from the same file.
struct Police {
  cairo_font_face_t* cairo = nullptr;
  hb_font_t* harfbuzz = nullptr;
  // In font units. Metrics as printed, never snapped to a screen's pixels.
  double unites = 1;
  double ascendant = 0;
  double descendant = 0;
  double espacement = 0;  //!< the gap the font asks between lines, counted only when spacing is set

  Police() = default;
  ~Police() {
    if (harfbuzz != nullptr) hb_font_destroy(harfbuzz);
    if (cairo != nullptr) cairo_font_face_destroy(cairo);
  }
  Police(const Police&) = delete;
  Police& operator=(const Police&) = delete;
};

using Faces = std::array<Police, fichiersPolices.size()>;

// ---------------------------------------------------------------------------- lines

//! One glyph of a shaped word, in font units; `cluster` is the byte of the word it starts at.
struct Glyphe {
  std::uint32_t id = 0;
  std::uint32_t cluster = 0;
  std::int32_t avance = 0;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
};

//! A word (or a run of spaces) shaped once for a face, whatever its size.
struct Forme {
  std::vector<Glyphe> glyphes;
  std::uint32_t octets = 0;
  double avance = 0;  //!< font units

  //! Byte of the word where glyph `g` starts; the word's end past its last glyph.
  std::uint32_t octet(std::size_t g) const { return g < glyphes.size() ? glyphes[g].cluster : octets; }
};

//! Part of a shaped word on a line: glyphs [premier, dernier) of `forme`, `x` from the line's start.
struct Morceau {
  const Forme* forme = nullptr;
  std::uint32_t premier = 0;
  std::uint32_t dernier = 0;
  std::size_t debut = 0;  //!< byte of the text where the word starts
  double x = 0;           //!< font units
};

struct LigneTexte {
  double x = 0;  //!< font units: where alignment puts the line in its width
  std::vector<Morceau> morceaux;
};

//! A text broken into lines in a width, ready to draw at any place.
struct MiseEnPage {
  std::string texte;
  const Police* police = nullptr;
  double taille = 0;
  double echelle = 0;  //!< points per font unit
  double pas = 0;      //!< points from a baseline to the next
  double hauteur = 0;  //!< points
  std::vector<LigneTexte> lignes;
};
using Mise = std::shared_ptr<const MiseEnPage>;

//! The text with every byte that does not belong to a UTF-8 character replaced by U+FFFD: the PDF
//! maps its glyphs back to characters, and cairo accepts only whole ones, and reads no further
//! than a NUL.
std::string utf8Valide(std::string_view t);

//! Breaks one paragraph after another into lines: at spaces, a word wider than the whole line cut
//! between its characters.
class Coupeur {
 public:
  Coupeur(MiseEnPage& mise, double limite, std::function<const Forme&(std::string_view)> forme)
      : mise_(mise), limite_(limite), forme_(std::move(forme)) {}

  void paragraphe(std::size_t debut, std::size_t fin);

 private:
  void mot(const Forme& f, std::size_t debut);
  void ajouter(const Forme& f, std::size_t premier, std::size_t dernier, std::size_t debut);
  void finirLigne();

  MiseEnPage& mise_;
  double limite_;
  std::function<const Forme&(std::string_view)> forme_;
  LigneTexte ligne_;
  double x_ = 0;
};

// ---------------------------------------------------------------------------- layout

//! Lays out the blocks page after page, then draws every page with its footer: the PDF's bytes.
std::string rendre(const Faces& polices, const json::object& description);

}  // namespace tavrin::documents::pdf

namespace tavrin::documents {

struct MoteurPdf::Polices {
  // Declared first, so destroyed last: HarfBuzz reads the files in place too.
  std::shared_ptr<pdf::Bibliotheque> bibliotheque;
  pdf::Faces faces;

  Polices();

 private:
  static void charger(pdf::Police& p, const std::shared_ptr<pdf::Bibliotheque>& bibliotheque,
                      const std::string& fichier, const std::string& nom);
};

}  // namespace tavrin::documents
