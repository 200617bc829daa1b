#include "documents/moteur_pdf.hpp"

#include "actifs/table.hpp"
#include "commandes/fichiers.hpp"
#include "commun/lecture.hpp"
#include "documents/document.hpp"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>
#include <webp/decode.h>

// What one decoding may take. The decoder grows its buffer for a PNG's compressed data by doubling
// until the data ends: a 4 MB file announcing one pixel could unpack into gigabytes. The bound is
// set before each decoding from the size the header announced (see decoderImage); past it, an
// allocation fails and so does the decoding, cleanly.
namespace {
thread_local std::size_t limiteDecodage = 0;

void* allouerDecodage(std::size_t taille) { return taille <= limiteDecodage ? std::malloc(taille) : nullptr; }
void* reallouerDecodage(void* p, std::size_t taille) {
  return taille <= limiteDecodage ? std::realloc(p, taille) : nullptr;
}
}  // namespace

// PNG and JPEG only, from memory only: no other format reaches a decoder, and nothing is opened.
#define STBI_MALLOC(taille) allouerDecodage(taille)
#define STBI_REALLOC(p, taille) reallouerDecodage(p, taille)
#define STBI_FREE(p) std::free(p)
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
// The identity images drawn again smaller are written by stb's own PNG encoder: cairo's would bring
// libpng's writer and a second zlib into the Windows program.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#ifdef _WIN32
// cairo's own initialisation, internal but exported by its static library.
extern "C" void _cairo_mutex_initialize(void);
#endif

namespace tavrin::documents {

namespace {

//! A description the engine cannot draw; its message reaches the user.
struct DescriptionInvalide : std::runtime_error {
  using std::runtime_error::runtime_error;
};

constexpr std::array<std::string_view, 4> fichiersPolices = {"Roboto-Regular.ttf", "Roboto-Medium.ttf",
                                                             "Roboto-Italic.ttf", "Roboto-MediumItalic.ttf"};

// ---------------------------------------------------------------------------- reading the description

const json::object& objetDe(const json::value& v) {
  if (!v.is_object()) throw DescriptionInvalide("Élément du document illisible : un objet est attendu.");
  return v.get_object();
}

// Lengths in points and font sizes reach cairo, which only draws what fits a printed page.
constexpr double longueurMax = 14400;  // the largest page side a PDF allows: 200 inches
constexpr double tailleMin = 1;
constexpr double tailleMax = 200;

double longueurDe(const json::value& v) {
  const double l = v.to_number<double>();
  if (!std::isfinite(l) || std::abs(l) > longueurMax) {
    throw DescriptionInvalide("Dimension hors limites dans la description du document (au plus 14 400 points).");
  }
  return l;
}

double longueur(const json::object& o, std::string_view cle, double defaut = 0) {
  const json::value* v = o.if_contains(cle);
  return v != nullptr && v->is_number() ? longueurDe(*v) : defaut;
}

double taillePolice(const json::object& o, std::string_view cle, double defaut) {
  const double t = nombreOu(o, cle, defaut);
  if (!(t >= tailleMin && t <= tailleMax)) {
    throw DescriptionInvalide("Taille de police hors limites dans la description du document (1 à 200 points).");
  }
  return t;
}

struct Couleur {
  double r = 0, g = 0, b = 0;
};

Couleur couleur(std::string_view hex) {
  Couleur c;
  if (hex.size() != 7 || hex[0] != '#') return c;
  const auto composante = [&](std::size_t i) { return std::stoi(std::string(hex.substr(i, 2)), nullptr, 16) / 255.0; };
  try {
    c = {composante(1), composante(3), composante(5)};
  } catch (const std::exception&) {
    c = {};
  }
  return c;
}

void peindre(cairo_t* cr, const Couleur& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// ---------------------------------------------------------------------------- bounds

//! "25 000": the bounds as the messages write them.
std::string enMilliers(std::int64_t n) {
  const std::string chiffres = std::to_string(n);
  std::string texte;
  for (std::size_t i = 0; i < chiffres.size(); ++i) {
    if (i > 0 && (chiffres.size() - i) % 3 == 0) texte += ' ';
    texte += chiffres[i];
  }
  return texte;
}

//! Characters, not bytes: what a reader of the message counts.
std::size_t caracteres(std::string_view t) {
  return static_cast<std::size_t>(
      std::count_if(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

//! Characters the documents' font has no glyph for, or that take shaping of their own (Hebrew,
//! Arabic, Indic and East Asian scripts): the documents print them as the font's missing glyph,
//! so a text full of them is no document of ours. Latin, Greek, Cyrillic, punctuation, currency
//! and letter-like signs are the font's.
std::size_t caracteresHorsPolice(std::string_view t) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    const std::size_t longueur = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t point = longueur == 1 ? c : longueur == 2 ? c & 0x1F : longueur == 3 ? c & 0x0F : c & 0x07;
    for (std::size_t k = 1; k < longueur && i + k < t.size(); ++k) {
      point = (point << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
    }
    i += longueur;
    const bool dePolice = point < 0x0530 || (point >= 0x1E00 && point < 0x2300) || (point >= 0xFB00 && point < 0xFB07);
    n += dePolice ? 0 : 1;
  }
  return n;
}

// What a description may ask. The work of a document grows with these counts, not with the size of
// its JSON: a thousand empty rows under a thousand headers take 7 KB and make a million cells.
// Our documents hold some thirty elements; a cell shows at most about 4 000 characters on a page,
// since a row never breaks. A year of a busy workshop's tickets, 25 000 rows (the largest table),
// holds about 3.1 million characters and fills some 1 150 landscape pages. Each distinct text is
// laid out once (10 000 rows make about 10 000 lines): all 225 000 cells on lines of their own
// would still pass.
constexpr std::size_t maxElements = 10'000;
constexpr std::size_t maxCaracteresTexte = 5'000;
constexpr std::size_t maxCaracteres = 4'000'000;
constexpr std::size_t maxCaracteresPied = 200;  // laid out again on every page
// A French document holds none; a customer's name in another script, a few.
constexpr std::size_t maxCaracteresHorsPolice = 20'000;
constexpr std::size_t maxLignesTexte = 500'000;
constexpr std::size_t maxPages = 2'000;

// A 6000 × 4000 photograph (24 megapixels, what a phone takes) goes through; a side past cairo's
// largest surface (32 767) or a file that unpacks into gigabytes does not. Sizes come from the
// file's header, before any pixel is decoded: a 200-byte PNG may announce 40 000 pixels a row. The
// builder sets three images at most (logo, signature, stamp); two photographs may share a document.
constexpr std::int64_t maxCoteImage = 10'000;
constexpr std::int64_t maxPixelsImage = 25'000'000;
constexpr std::size_t maxImages = 8;
constexpr std::int64_t maxPixelsImages = 50'000'000;

// ---------------------------------------------------------------------------- images

using Surface = std::shared_ptr<cairo_surface_t>;

//! An image of the description: its file and the size its header announces, not yet decoded.
struct Image {
  std::string type;  //!< "png", "jpeg" or "webp"
  std::string octets;
  std::int64_t largeur = 0;
  std::int64_t hauteur = 0;
};

std::int64_t grandBoutiste(std::string_view o, std::size_t i, std::size_t n) {
  std::int64_t v = 0;
  for (std::size_t k = 0; k < n; ++k) v = (v << 8) | static_cast<unsigned char>(o[i + k]);
  return v;
}

//! The IHDR chunk, which the PNG format puts first: what libpng allocates for.
bool lirePng(Image& image) {
  const std::string_view o = image.octets;
  if (o.size() < 24 || o.substr(0, 8) != "\x89PNG\r\n\x1a\n" || o.substr(12, 4) != "IHDR") return false;
  image.largeur = grandBoutiste(o, 16, 4);
  image.hauteur = grandBoutiste(o, 20, 4);
  return true;
}

// An ordinary progressive photograph has about ten scans.
constexpr std::size_t maxBalayagesJpeg = 100;

//! Every Huffman table (DHT segment) of the file, before and between scans, holds at most 256
//! codes. The decoder of this Debian release trusts the counts and writes past its 257-entry tables
//! when they add up to more (up to 4 080): such a file never reaches it. The segments are read the
//! way that decoder reads them: a DHT segment's tables follow one another while its length lasts,
//! their counts taken even past the segment's end (bytes past the file's end read as 0), and the
//! next marker is looked for where the last table ended.
bool tablesHuffmanSaines(std::string_view o) {
  const auto octet = [&](std::size_t i) { return i < o.size() ? static_cast<unsigned char>(o[i]) : 0; };
  for (std::size_t i = 2; i + 1 < o.size();) {
    if (octet(i) != 0xFF) return true;  // the decoder stops there too
    const unsigned char marqueur = octet(i + 1);
    if (marqueur == 0xFF) {
      ++i;
      continue;
    }
    if (marqueur == 0xD9) return true;
    if (marqueur == 0x01 || (marqueur >= 0xD0 && marqueur <= 0xD8)) {
      i += 2;
      continue;
    }
    if (i + 4 > o.size()) return true;
    const auto longueur = static_cast<std::int64_t>(grandBoutiste(o, i + 2, 2));
    if (marqueur == 0xC4) {
      std::int64_t reste = longueur - 2;
      std::size_t t = i + 4;
      while (reste > 0) {
        std::size_t codes = 0;
        for (std::size_t k = 1; k <= 16; ++k) codes += octet(t + k);
        if (codes > 256) return false;
        t += 17 + codes;
        reste -= static_cast<std::int64_t>(17 + codes);
      }
      if (reste != 0 || t >= o.size()) return true;  // the decoder refuses the segment and stops
      i = t;
      continue;
    }
    i += 2 + static_cast<std::size_t>(longueur);
    if (marqueur == 0xDA) {
      // Entropy-coded data: an FF in it is followed by 00 or a restart marker; the next other
      // marker ends it.
      while (i + 1 < o.size() &&
             !(octet(i) == 0xFF && octet(i + 1) != 0x00 && !(octet(i + 1) >= 0xD0 && octet(i + 1) <= 0xD7))) {
        ++i;
      }
    }
  }
  return true;
}

//! The first frame header (SOFn), reached from marker to marker the way libjpeg reads them, and the
//! number of scans after it.
bool lireJpeg(Image& image) {
  const std::string_view o = image.octets;
  if (o.size() < 2 || o.substr(0, 2) != "\xFF\xD8") return false;
  for (std::size_t i = 2; i + 4 <= o.size();) {
    if (static_cast<unsigned char>(o[i]) != 0xFF) return false;
    const auto marqueur = static_cast<unsigned char>(o[i + 1]);
    if (marqueur == 0xFF) {  // fill byte
      ++i;
    } else if (marqueur == 0x01 || (marqueur >= 0xD0 && marqueur <= 0xD8)) {  // markers without a segment
      i += 2;
    } else if (marqueur == 0xD9 || marqueur == 0xDA) {  // the end, or a scan before any frame
      return false;
    } else if (marqueur >= 0xC0 && marqueur <= 0xCF && marqueur != 0xC4 && marqueur != 0xC8 && marqueur != 0xCC) {
      if (i + 9 > o.size()) return false;
      image.hauteur = grandBoutiste(o, i + 5, 2);
      image.largeur = grandBoutiste(o, i + 7, 2);
      // A progressive file is decoded again for each of its scans, and nothing in the format
      // bounds their number: 200 KB of repeated scans kept the decoder busy for 45 s. Scan data
      // never holds FF DA (an FF there is followed by 00 or a restart marker), so each pair is a scan.
      std::size_t balayages = 0;
      for (std::size_t k = i; k + 1 < o.size(); ++k) {
        balayages += static_cast<unsigned char>(o[k]) == 0xFF && static_cast<unsigned char>(o[k + 1]) == 0xDA;
      }
      if (balayages > maxBalayagesJpeg) {
        throw DescriptionInvalide("Image JPEG refusée : " + std::to_string(balayages) + " passes (au plus " +
                                  std::to_string(maxBalayagesJpeg) + ").");
      }
      if (!tablesHuffmanSaines(o)) throw DescriptionInvalide("Image JPEG endommagée : table de codes invalide.");
      return true;
    } else {
      i += 2 + static_cast<std::size_t>(grandBoutiste(o, i + 2, 2));
    }
  }
  return false;
}

bool lireWebp(Image& image) {
  int largeur = 0;
  int hauteur = 0;
  if (WebPGetInfo(reinterpret_cast<const std::uint8_t*>(image.octets.data()), image.octets.size(), &largeur,
                  &hauteur) == 0) {
    return false;
  }
  image.largeur = largeur;
  image.hauteur = hauteur;
  return true;
}

void verifierTaille(std::int64_t largeur, std::int64_t hauteur) {
  if (largeur > maxCoteImage || hauteur > maxCoteImage || largeur * hauteur > maxPixelsImage) {
    throw DescriptionInvalide("Image trop grande : " + std::to_string(largeur) + " × " + std::to_string(hauteur) +
                              " pixels (au plus " + enMilliers(maxCoteImage) + " pixels de côté et " +
                              enMilliers(maxPixelsImage / 1'000'000) + " millions de pixels).");
  }
}

//! A PNG, JPEG or WebP data URL, read as far as its header, its size checked.
Image lireImage(std::string_view adresse) {
  constexpr std::string_view debut = "data:image/";
  const std::size_t virgule = adresse.find(',');
  if (adresse.substr(0, debut.size()) != debut || virgule == std::string_view::npos ||
      adresse.substr(0, virgule).find(";base64") == std::string_view::npos) {
    throw DescriptionInvalide("Image illisible : une adresse de données d'image en Base64 est attendue.");
  }
  const std::string_view nomme = adresse.substr(debut.size(), adresse.find(';') - debut.size());
  Image image;
  image.type = nomme == "jpg" ? "jpeg" : nomme;
  if (image.type != "png" && image.type != "jpeg" && image.type != "webp") {
    throw DescriptionInvalide("Format d'image non pris en charge : " + std::string(nomme) + " (PNG, JPEG ou WebP).");
  }
  std::optional<std::string> octets = decoderBase64(adresse.substr(virgule + 1));
  if (!octets || octets->empty()) throw DescriptionInvalide("Image illisible : contenu Base64 invalide.");
  image.octets = std::move(*octets);
  const bool lue = image.type == "png" ? lirePng(image) : image.type == "jpeg" ? lireJpeg(image) : lireWebp(image);
  if (!lue || image.largeur <= 0 || image.hauteur <= 0) {
    throw DescriptionInvalide(image.type == "webp"
                                  ? std::string("Image WebP illisible.")
                                  : "Image illisible : le fichier " + std::string(nomme) + " est endommagé.");
  }
  verifierTaille(image.largeur, image.hauteur);
  return image;
}

void verifierCairo(cairo_status_t statut, std::string_view quoi) {
  if (statut != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string(quoi) + " impossible : " + cairo_status_to_string(statut));
  }
}

Surface surfaceRgba(const std::uint8_t* pixels, int largeur, int hauteur, int pas, bool alpha) {
  const Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, largeur, hauteur), cairo_surface_destroy);
  // A surface that failed is cairo's inert one, whose pixels are a null pointer.
  verifierCairo(cairo_surface_status(s.get()), "Préparation de l'image");
  const int pasSortie = cairo_image_surface_get_stride(s.get());
  unsigned char* sortie = cairo_image_surface_get_data(s.get());
  const int canaux = alpha ? 4 : 3;
  for (int y = 0; y < hauteur; ++y) {
    auto* ligne = reinterpret_cast<std::uint32_t*>(sortie + static_cast<std::ptrdiff_t>(y) * pasSortie);
    const std::uint8_t* source = pixels + static_cast<std::ptrdiff_t>(y) * pas;
    for (int x = 0; x < largeur; ++x) {
      const std::uint8_t* p = source + x * canaux;
      const std::uint32_t a = alpha ? p[3] : 255;
      const auto pre = [a](std::uint8_t v) { return static_cast<std::uint32_t>(v * a / 255); };
      ligne[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
  }
  cairo_surface_mark_dirty(s.get());
  return s;
}

//! The pixels of an image whose size was checked.
Surface decoderImage(const Image& image) {
  const auto* donnees = reinterpret_cast<const std::uint8_t*>(image.octets.data());
  if (image.type == "webp") {
    int largeur = 0;
    int hauteur = 0;
    const std::unique_ptr<std::uint8_t, decltype(&WebPFree)> rgba(
        WebPDecodeRGBA(donnees, image.octets.size(), &largeur, &hauteur), WebPFree);
    if (rgba == nullptr) throw DescriptionInvalide("Image WebP illisible.");
    verifierTaille(largeur, hauteur);
    return surfaceRgba(rgba.get(), largeur, hauteur, largeur * 4, true);
  }
  // The header read above already matched the announced format, and the decoder knows only PNG
  // and JPEG: a file goes to no decoder but its own.
  const std::string endommage = "Image illisible : le fichier " + image.type + " est endommagé.";
  const int taille = static_cast<int>(std::min<std::size_t>(image.octets.size(), INT_MAX));
  int largeur = 0;
  int hauteur = 0;
  int canaux = 0;
  limiteDecodage = 1U << 20;  // reading the header takes the decoder's state and little more
  if (stbi_info_from_memory(donnees, taille, &largeur, &hauteur, &canaux) == 0) throw DescriptionInvalide(endommage);
  verifierTaille(largeur, hauteur);
  // Room for twice the largest the announced size can unpack into (16 bits a channel, four
  // channels, a filter byte a row), as the decoder doubles its buffers, and a margin for its tables.
  limiteDecodage = static_cast<std::size_t>(2 * (static_cast<std::int64_t>(largeur) * 8 + 1) * hauteur) + (1U << 20);
  // Grey images come out as RGB; an alpha channel, when the file has one, is kept.
  const bool alpha = canaux == 2 || canaux == 4;
  const std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(donnees, taille, &largeur, &hauteur, &canaux, alpha ? 4 : 3), stbi_image_free);
  if (pixels == nullptr) throw DescriptionInvalide(endommage);
  verifierTaille(largeur, hauteur);
  Surface s = surfaceRgba(pixels.get(), largeur, hauteur, largeur * (alpha ? 4 : 3), alpha);
  if (image.type == "jpeg") {
    // A photographed signature stays a JPEG in the file instead of growing into raw pixels.
    auto copie = std::make_unique<std::string>(image.octets);
    const cairo_status_t statut = cairo_surface_set_mime_data(
        s.get(), CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(copie->data()), copie->size(),
        [](void* c) { delete static_cast<std::string*>(c); }, copie.get());
    verifierCairo(statut, "Préparation de l'image");
    copie.release();  // cairo frees it with the surface, once attached
  }
  return s;
}

// ---------------------------------------------------------------------------- inventory

//! The data URL of an image node, as it stands in the description.
std::string_view adresseDe(const json::object& n) {
  const json::value* v = n.if_contains("dataUrl");
  return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

//! Counts what a description asks of the engine before anything is laid out or decoded, and refuses
//! it past the bounds with a message the user reads.
class Inventaire {
 public:
  explicit Inventaire(const json::object& d) {
    for (std::string_view partie : {"droite", "gauche"}) {
      if (const json::value* pied = objetOu(d, "pied").if_contains(partie);
          pied != nullptr && pied->is_string() && caracteres(pied->get_string()) > maxCaracteresPied) {
        throw DescriptionInvalide("Pied de page trop long pour le PDF (au plus " + enMilliers(maxCaracteresPied) +
                                  " caractères).");
      }
    }
    for (const json::value& n : listeOu(d, "contenu")) element(n);
  }

  //! The image of a data URL, read and counted the first time it is met.
  const Image& image(std::string_view adresse) {
    auto trouvee = images_.find(adresse);
    if (trouvee != images_.end()) return trouvee->second;
    if (images_.size() == maxImages) {
      throw DescriptionInvalide("Trop d'images dans le document (au plus " + std::to_string(maxImages) + ").");
    }
    Image image = lireImage(adresse);
    if ((pixels_ += image.largeur * image.hauteur) > maxPixelsImages) {
      throw DescriptionInvalide("Images trop grandes pour le PDF (au plus " + enMilliers(maxPixelsImages / 1'000'000) +
                                " millions de pixels en tout).");
    }
    return images_.emplace(adresse, std::move(image)).first->second;
  }

 private:
  void compter(std::size_t n) {
    if ((elements_ += n) > maxElements) {
      throw DescriptionInvalide("Document trop chargé pour le PDF (au plus " + enMilliers(maxElements) + " éléments).");
    }
  }

  void texte(const json::object& n) {
    const json::value* t = n.if_contains("texte");
    if (t == nullptr || !t->is_string()) return;
    const std::size_t c = caracteres(t->get_string());
    if (c > maxCaracteresTexte) {
      throw DescriptionInvalide("Texte trop long pour le PDF (au plus " + enMilliers(maxCaracteresTexte) +
                                " caractères par texte).");
    }
    if ((caracteres_ += c) > maxCaracteres) {
      throw DescriptionInvalide("Document trop long pour le PDF (au plus " + enMilliers(maxCaracteres) +
                                " caractères de texte).");
    }
    if ((horsPolice_ += caracteresHorsPolice(t->get_string())) > maxCaracteresHorsPolice) {
      throw DescriptionInvalide("Trop de caractères d'autres écritures pour le PDF (au plus " +
                                enMilliers(maxCaracteresHorsPolice) + ").");
    }
  }

  // Walks what the layout reads; what it would refuse for its shape is left to its own message.
  void element(const json::value& v) {
    compter(1);
    if (!v.is_object()) return;
    const json::object& n = v.get_object();
    const std::string type = texteOu(n, "type");
    if (type == "texte") {
      texte(n);
    } else if (type == "image") {
      image(adresseDe(n));
    } else if (type == "images") {
      for (const json::value& i : listeOu(n, "images")) {
        compter(1);
        if (i.is_object()) image(adresseDe(i.get_object()));
      }
    } else if (type == "rectangles" || type == "traits") {
      compter(listeOu(n, type).size());
    } else if (type == "colonnes") {
      for (const json::value& c : listeOu(n, "colonnes")) {
        compter(1);
        if (c.is_object()) {
          for (const json::value& e : listeOu(c.get_object(), "contenu")) element(e);
        }
      }
    } else if (type == "tableau") {
      tableau(n);
    }
  }

  void tableau(const json::object& n) {
    const std::size_t colonnes = listeOu(n, "largeurs").size();
    const json::array& lignes = listeOu(n, "lignes");
    if (colonnes > maxColonnesPdf) {
      throw DescriptionInvalide("Tableau trop large pour le PDF (au plus " + enMilliers(maxColonnesPdf) +
                                " colonnes).");
    }
    if (lignes.size() > maxLignesPdf) {
      throw DescriptionInvalide("Tableau trop long pour le PDF (au plus " + enMilliers(maxLignesPdf) +
                                " lignes) : imprimez une sélection plus courte.");
    }
    // Every row is drawn across every column, a missing cell as an empty one; the header always.
    cellules_ += (lignes.size() + 1 + (n.contains("totaux") ? 1 : 0)) * colonnes;
    if (cellules_ > maxCellulesPdf) {
      throw DescriptionInvalide("Tableau trop grand pour le PDF (au plus " + enMilliers(maxCellulesPdf) +
                                " cellules) : imprimez une sélection plus courte.");
    }
    const auto textes = [&](const json::array& ligne) {
      for (std::size_t i = 0; i < std::min(ligne.size(), colonnes); ++i) {
        if (ligne[i].is_object()) texte(ligne[i].get_object());
      }
    };
    textes(listeOu(n, "entete"));
    for (const json::value& l : lignes) {
      if (l.is_array()) textes(l.get_array());
    }
    textes(listeOu(n, "totaux"));
  }

  std::size_t elements_ = 0;
  std::size_t caracteres_ = 0;
  std::size_t horsPolice_ = 0;
  std::size_t cellules_ = 0;
  std::int64_t pixels_ = 0;
  std::map<std::string_view, Image> images_;  // views into the description, which outlives the rendering
};

}  // namespace

// ---------------------------------------------------------------------------- fonts

namespace {

//! FreeType and the font files it reads in place. Shared by every face made from them: cairo may
//! keep a face in its caches after the engine is gone, and the face needs both until then.
struct Bibliotheque {
  FT_Library freetype = nullptr;
  std::array<std::string, fichiersPolices.size()> octets;

  Bibliotheque() {
    if (FT_Init_FreeType(&freetype) != 0) throw std::runtime_error("Initialisation des polices impossible.");
  }
  ~Bibliotheque() { FT_Done_FreeType(freetype); }
  Bibliotheque(const Bibliotheque&) = delete;
  Bibliotheque& operator=(const Bibliotheque&) = delete;
};

//! What cairo holds with its face, freed by cairo with the face's last reference.
struct FaceFreeType {
  std::shared_ptr<Bibliotheque> bibliotheque;
  FT_Face face = nullptr;
};

const cairo_user_data_key_t cleFaceFreeType{};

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

}  // namespace

struct MoteurPdf::Polices {
  // Declared first, so destroyed last: HarfBuzz reads the files in place too.
  std::shared_ptr<Bibliotheque> bibliotheque;
  std::array<Police, fichiersPolices.size()> faces;

  Polices() {
#ifdef _WIN32
    // A cairo linked in statically on Windows has no DllMain to initialise its mutexes (critical
    // sections there): the first document would use them uninitialised.
    _cairo_mutex_initialize();
#endif
    bibliotheque = std::make_shared<Bibliotheque>();
    for (std::size_t i = 0; i < fichiersPolices.size(); ++i) {
      const std::string nom(fichiersPolices[i]);
      std::optional<std::string> octets = actifs::lire("/polices/" + nom);
      if (!octets) throw DescriptionInvalide("Police absente du programme : " + nom + ".");
      std::string& fichier = bibliotheque->octets[i] = std::move(*octets);
      charger(faces[i], bibliotheque, fichier, nom);
    }
  }

 private:
  static void charger(Police& p, const std::shared_ptr<Bibliotheque>& bibliotheque, const std::string& fichier,
                      const std::string& nom) {
    const std::string illisible = "Police illisible : " + nom + ".";
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(bibliotheque->freetype, reinterpret_cast<const FT_Byte*>(fichier.data()),
                           static_cast<FT_Long>(fichier.size()), 0, &face) != 0) {
      throw std::runtime_error(illisible);
    }
    auto proprietaire = std::make_unique<FaceFreeType>(FaceFreeType{bibliotheque, face});
    p.cairo = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    const cairo_status_t statut =
        cairo_font_face_set_user_data(p.cairo, &cleFaceFreeType, proprietaire.get(), [](void* f) {
          const std::unique_ptr<FaceFreeType> libre(static_cast<FaceFreeType*>(f));
          FT_Done_Face(libre->face);
        });
    if (statut != CAIRO_STATUS_SUCCESS) {
      FT_Done_Face(face);
      verifierCairo(statut, "Chargement des polices");
    }
    proprietaire.release();  // cairo frees it with the face, once attached

    // HarfBuzz reads the file by itself, unscaled: shapes are in font units, valid at every size,
    // and FreeType's face stays cairo's alone.
    hb_blob_t* blob = hb_blob_create(fichier.data(), static_cast<unsigned>(fichier.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    hb_face_t* hbFace = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    p.harfbuzz = hb_font_create(hbFace);
    p.unites = hb_face_get_upem(hbFace);
    hb_face_destroy(hbFace);
    hb_font_extents_t etendue{};
    if (p.unites <= 0 || hb_font_get_h_extents(p.harfbuzz, &etendue) == 0) throw std::runtime_error(illisible);
    p.ascendant = etendue.ascender;
    p.descendant = -static_cast<double>(etendue.descender);
    p.espacement = etendue.line_gap;
  }
};

namespace {

using Trace = std::function<void(cairo_t*)>;

enum class Alignement { gauche, centre, droite };

struct StyleTexte {
  double taille = 9;
  bool gras = false;
  bool italique = false;
  Couleur couleur;
  Alignement alignement = Alignement::gauche;
  double interligne = 0;  //!< line height as a factor of the font's; 0 keeps the font's own
};

Alignement alignementDe(std::string_view mot) {
  return mot == "center" ? Alignement::centre : mot == "right" ? Alignement::droite : Alignement::gauche;
}

//! Bold is the family's Medium, as the files are listed.
std::size_t faceDe(const StyleTexte& s) { return (s.gras ? 1 : 0) + (s.italique ? 2 : 0); }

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
std::string utf8Valide(std::string_view t) {
  std::string sortie;
  sortie.reserve(t.size());
  for (std::size_t i = 0; i < t.size();) {
    const auto c = static_cast<unsigned char>(t[i]);
    const std::size_t n = c == 0                    ? 0
                          : c < 0x80                ? 1
                          : (c >= 0xC2 && c < 0xE0) ? 2
                          : (c >= 0xE0 && c < 0xF0) ? 3
                          : (c >= 0xF0 && c < 0xF5) ? 4
                                                    : 0;
    bool entier = n > 0 && i + n <= t.size();
    for (std::size_t k = 1; entier && k < n; ++k) entier = (static_cast<unsigned char>(t[i + k]) & 0xC0) == 0x80;
    if (entier && n >= 3) {
      // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
      const auto d = static_cast<unsigned char>(t[i + 1]);
      entier = !(c == 0xE0 && d < 0xA0) && !(c == 0xED && d >= 0xA0) && !(c == 0xF0 && d < 0x90) &&
               !(c == 0xF4 && d >= 0x90);
    }
    if (entier) {
      sortie.append(t.substr(i, n));
      i += n;
    } else {
      sortie += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return sortie;
}

bool estEspace(char c) { return c == ' ' || c == '\t'; }

//! Hashes the words cached by their text, found again from a view into the text being laid out.
struct HachageTexte {
  using is_transparent = void;
  std::size_t operator()(std::string_view t) const { return std::hash<std::string_view>{}(t); }
};
using Formes = std::unordered_map<std::string, Forme, HachageTexte, std::equal_to<>>;

//! Breaks one paragraph after another into lines: at spaces, a word wider than the whole line cut
//! between its characters.
class Coupeur {
 public:
  Coupeur(MiseEnPage& mise, double limite, std::function<const Forme&(std::string_view)> forme)
      : mise_(mise), limite_(limite), forme_(std::move(forme)) {}

  void paragraphe(std::size_t debut, std::size_t fin) {
    const std::string_view texte = mise_.texte;
    const Forme* espaces = nullptr;  // spaces met before the next word: dropped if the line ends there
    std::size_t debutEspaces = 0;
    for (std::size_t i = debut; i < fin;) {
      const bool blanc = estEspace(texte[i]);
      std::size_t j = i;
      while (j < fin && estEspace(texte[j]) == blanc) ++j;
      const Forme& f = forme_(texte.substr(i, j - i));
      if (blanc) {
        espaces = &f;
        debutEspaces = i;
      } else {
        if (espaces != nullptr) {
          if (!ligne_.morceaux.empty() && x_ + espaces->avance + f.avance > limite_) {
            finirLigne();  // the line breaks on these spaces, which go with it
          } else if (x_ + espaces->avance <= limite_) {
            ajouter(*espaces, 0, espaces->glyphes.size(), debutEspaces);
          }
        }
        espaces = nullptr;
        mot(f, i);
      }
      i = j;
    }
    // Spaces that end a paragraph stay on its line when they fit.
    if (espaces != nullptr && x_ + espaces->avance <= limite_) {
      ajouter(*espaces, 0, espaces->glyphes.size(), debutEspaces);
    }
    finirLigne();
  }

 private:
  void mot(const Forme& f, std::size_t debut) {
    if (x_ + f.avance <= limite_) return ajouter(f, 0, f.glyphes.size(), debut);
    if (!ligne_.morceaux.empty()) finirLigne();
    if (f.avance <= limite_) return ajouter(f, 0, f.glyphes.size(), debut);
    // Wider than a whole line: as many whole clusters (a character and its marks) as fit on each
    // line, at least one, so that nothing is lost and no character is split.
    const std::vector<Glyphe>& g = f.glyphes;
    for (std::size_t premier = 0; premier < g.size();) {
      std::size_t dernier = premier;
      double largeur = 0;
      while (dernier < g.size()) {
        std::size_t k = dernier;
        double cluster = 0;
        do {
          cluster += g[k].avance;
          ++k;
        } while (k < g.size() && g[k].cluster == g[dernier].cluster);
        if (dernier > premier && x_ + largeur + cluster > limite_) break;
        largeur += cluster;
        dernier = k;
      }
      ajouter(f, premier, dernier, debut);
      premier = dernier;
      if (premier < g.size()) finirLigne();
    }
  }

  void ajouter(const Forme& f, std::size_t premier, std::size_t dernier, std::size_t debut) {
    ligne_.morceaux.push_back(
        {&f, static_cast<std::uint32_t>(premier), static_cast<std::uint32_t>(dernier), debut, x_});
    for (std::size_t k = premier; k < dernier; ++k) x_ += f.glyphes[k].avance;
  }

  void finirLigne() {
    ligne_.x = x_;  // the line's width until the alignment is known
    mise_.lignes.push_back(std::move(ligne_));
    ligne_ = {};
    x_ = 0;
  }

  MiseEnPage& mise_;
  double limite_;
  std::function<const Forme&(std::string_view)> forme_;
  LigneTexte ligne_;
  double x_ = 0;
};

//! Lays out the blocks page after page, then draws every page with its footer.
class Rendu {
 public:
  Rendu(const std::array<Police, fichiersPolices.size()>& polices, const json::object& description)
      : polices_(polices), d_(description), inventaire_(description) {
    const json::object& page = objetOu(d_, "page");
    const json::object& marges = objetOu(d_, "marges");
    largeurPage_ = longueur(page, "largeur", 595.28);
    hauteurPage_ = longueur(page, "hauteur", 841.89);
    gauche_ = longueur(marges, "gauche", 28);
    haut_ = longueur(marges, "haut", 28);
    largeur_ = largeurPage_ - gauche_ - longueur(marges, "droite", 28);
    bas_ = hauteurPage_ - longueur(marges, "bas", 42);
    if (largeurPage_ < 1 || hauteurPage_ < 1)
      throw DescriptionInvalide("Format de page invalide dans la description du document.");
    const json::object& style = objetOu(d_, "style");
    parDefaut_.taille = taillePolice(style, "taille", 9);
    parDefaut_.couleur = couleur(texteOu(style, "couleur"));
  }

  std::string produire() {
    nouvellePage();
    for (const json::value& noeud : listeOu(d_, "contenu")) placerEnFlux(objetDe(noeud));
    return dessiner();
  }

 private:
  // ------------------------------------------------------------------ text
  StyleTexte style(const json::object& n) const {
    StyleTexte s = parDefaut_;
    s.taille = taillePolice(n, "taille", s.taille);
    s.gras = estVrai(n, "gras");
    s.italique = estVrai(n, "italique");
    if (n.contains("couleur")) s.couleur = couleur(texteOu(n, "couleur"));
    s.alignement = alignementDe(texteOu(n, "alignement"));
    s.interligne = std::clamp(nombreOu(n, "interligne", 0), 0.0, 3.0);
    return s;
  }

  //! Statements repeat the same dates, amounts and statuses: one layout serves every equal cell.
  Mise mise(const std::string& t, const StyleTexte& s, double largeur) {
    std::string cle = t;
    cle += '\x1f';
    cle += std::to_string(s.taille) + (s.gras ? "g" : "") + (s.italique ? "i" : "") +
           std::to_string(static_cast<int>(s.alignement)) + "/" + std::to_string(largeur) + "/" +
           std::to_string(s.interligne);
    auto [trouvee, nouvelle] = mises_.try_emplace(std::move(cle));
    if (nouvelle) trouvee->second = nouvelleMise(t, s, largeur);
    return trouvee->second;
  }

  Mise nouvelleMise(std::string_view t, const StyleTexte& s, double largeur) {
    auto m = std::make_shared<MiseEnPage>();
    m->texte = utf8Valide(t);
    const std::size_t face = faceDe(s);
    const Police& p = polices_[face];
    m->police = &p;
    m->taille = s.taille;
    m->echelle = s.taille / p.unites;
    const double limite = std::clamp(largeur, 1.0, longueurMax) / m->echelle + 1e-6;
    Coupeur coupeur(*m, limite, [this, face](std::string_view mot) -> const Forme& { return forme(face, mot); });
    // Each line feed (LF, CR LF, or a lone CR) starts a paragraph; a text always has one line.
    const std::string_view texte = m->texte;
    for (std::size_t debut = 0;;) {
      const std::size_t fin = std::min(texte.find_first_of("\r\n", debut), texte.size());
      coupeur.paragraphe(debut, fin);
      if (fin == texte.size()) break;
      debut = fin + (texte.compare(fin, 2, "\r\n") == 0 ? 2 : 1);
    }
    lignesTexte_ += m->lignes.size();
    if (lignesTexte_ > maxLignesTexte) {
      throw DescriptionInvalide("Document trop long pour le PDF (au plus " + enMilliers(maxLignesTexte) +
                                " lignes de texte).");
    }
    for (LigneTexte& l : m->lignes) {
      const double reste = limite - l.x;
      l.x = s.alignement == Alignement::droite ? reste : s.alignement == Alignement::centre ? reste / 2 : 0;
    }
    // A line is as high as the font; a spacing factor sets the distance between baselines, gap included.
    const double hauteurLigne = (p.ascendant + p.descendant) * m->echelle;
    m->pas = s.interligne > 0 ? s.interligne * (p.ascendant + p.descendant + p.espacement) * m->echelle : hauteurLigne;
    m->hauteur = hauteurLigne + static_cast<double>(m->lignes.size() - 1) * m->pas;
    return m;
  }

  //! A word shaped once per face: a 10 000-row statement repeats the same dates and amounts.
  const Forme& forme(std::size_t face, std::string_view mot) {
    Formes& formes = formes_[face];
    if (auto trouvee = formes.find(mot); trouvee != formes.end()) return trouvee->second;
    hb_buffer_t* tampon = tampon_.get();
    hb_buffer_clear_contents(tampon);
    // A tab is drawn as the space it separates with; same length, so the bytes still match.
    std::string lu(mot);
    std::replace(lu.begin(), lu.end(), '\t', ' ');
    hb_buffer_add_utf8(tampon, lu.data(), static_cast<int>(lu.size()), 0, static_cast<int>(lu.size()));
    // Left to right, French: the same shapes on every PC, whatever its language.
    hb_buffer_set_direction(tampon, HB_DIRECTION_LTR);
    hb_buffer_set_language(tampon, hb_language_from_string("fr", -1));
    hb_buffer_guess_segment_properties(tampon);
    hb_shape(polices_[face].harfbuzz, tampon, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(tampon, &n);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(tampon, nullptr);
    Forme f;
    f.octets = static_cast<std::uint32_t>(mot.size());
    f.glyphes.reserve(n);
    for (unsigned int i = 0; i < n; ++i) {
      f.glyphes.push_back(
          {infos[i].codepoint, infos[i].cluster, positions[i].x_advance, positions[i].x_offset, positions[i].y_offset});
      f.avance += positions[i].x_advance;
    }
    return formes.emplace(std::string(mot), std::move(f)).first->second;
  }

  static double hauteurDe(const Mise& m) { return m->hauteur; }

  //! Draws each line in one call, with the characters each glyph stands for: the PDF's text is then
  //! read back, searched and copied as it was written, ligatures included.
  static Trace tracerTexte(Mise m, Couleur c, double x, double y) {
    return [m = std::move(m), c, x, y](cairo_t* cr) {
      peindre(cr, c);
      cairo_set_font_face(cr, m->police->cairo);
      cairo_set_font_size(cr, m->taille);
      const double e = m->echelle;
      std::vector<cairo_glyph_t> glyphes;
      std::vector<cairo_text_cluster_t> clusters;
      std::string utf8;
      double ligneDeBase = y + m->police->ascendant * e;
      for (const LigneTexte& l : m->lignes) {
        glyphes.clear();
        clusters.clear();
        utf8.clear();
        for (const Morceau& morceau : l.morceaux) {
          const Forme& f = *morceau.forme;
          double xg = x + (l.x + morceau.x) * e;
          utf8.append(m->texte, morceau.debut + f.octet(morceau.premier),
                      f.octet(morceau.dernier) - f.octet(morceau.premier));
          for (std::size_t g = morceau.premier; g < morceau.dernier; ++g) {
            const Glyphe& glyphe = f.glyphes[g];
            glyphes.push_back({glyphe.id, xg + glyphe.dx * e, ligneDeBase - glyphe.dy * e});
            xg += glyphe.avance * e;
            if (g == morceau.premier || glyphe.cluster != f.glyphes[g - 1].cluster) {
              std::size_t suivant = g + 1;
              while (suivant < morceau.dernier && f.glyphes[suivant].cluster == glyphe.cluster) ++suivant;
              const std::uint32_t fin =
                  suivant < morceau.dernier ? f.glyphes[suivant].cluster : f.octet(morceau.dernier);
              clusters.push_back({static_cast<int>(fin - glyphe.cluster), 0});
            }
            ++clusters.back().num_glyphs;
          }
        }
        if (!glyphes.empty()) {
          cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), glyphes.data(),
                                 static_cast<int>(glyphes.size()), clusters.data(), static_cast<int>(clusters.size()),
                                 cairo_text_cluster_flags_t{});
        }
        ligneDeBase += m->pas;
      }
    };
  }

  // ------------------------------------------------------------------ images
  Surface image(std::string_view adresse) {
    auto trouvee = images_.find(adresse);
    if (trouvee == images_.end()) trouvee = images_.emplace(adresse, decoderImage(inventaire_.image(adresse))).first;
    return trouvee->second;
  }

  //! The size of the image fitted into the box, proportions kept.
  std::pair<double, double> ajustee(const json::object& n) {
    const Surface s = image(adresseDe(n));
    const double l = cairo_image_surface_get_width(s.get());
    const double h = cairo_image_surface_get_height(s.get());
    const double echelle = std::min(longueur(n, "largeur") / l, longueur(n, "hauteur") / h);
    return {l * echelle, h * echelle};
  }

  Trace tracerImage(const json::object& n, double x, double y) {
    const Surface s = image(adresseDe(n));
    const auto [l, h] = ajustee(n);
    return [s, x, y, l = l, h = h](cairo_t* cr) {
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_scale(cr, l / cairo_image_surface_get_width(s.get()), h / cairo_image_surface_get_height(s.get()));
      cairo_set_source_surface(cr, s.get(), 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    };
  }

  // ------------------------------------------------------------------ blocks
  //! Height of a block in a width; `traces` receives what draws it at (x, y) when given.
  double bloc(const json::object& n, double x, double y, double largeur, std::vector<Trace>* traces) {
    const std::string type = texteOu(n, "type");
    if (type == "texte") {
      const StyleTexte s = style(n);
      Mise m = mise(texteOu(n, "texte"), s, largeur);
      const double h = hauteurDe(m);
      if (traces != nullptr) traces->push_back(tracerTexte(std::move(m), s.couleur, x, y));
      return h;
    }
    if (type == "image") {
      const auto [l, h] = ajustee(n);
      if (traces != nullptr) traces->push_back(tracerImage(n, x + (largeur - l) / 2, y));
      return h;
    }
    if (type == "images") {
      const double ecart = longueur(n, "ecart");
      double total = 0;
      double h = 0;
      for (const json::value& i : listeOu(n, "images")) {
        const auto [li, hi] = ajustee(objetDe(i));
        total += li + (total > 0 ? ecart : 0);
        h = std::max(h, hi);
      }
      double xi = x + (largeur - total) / 2;
      for (const json::value& i : listeOu(n, "images")) {
        const auto [li, hi] = ajustee(objetDe(i));
        if (traces != nullptr) traces->push_back(tracerImage(objetDe(i), xi, y + (h - hi) / 2));
        xi += li + ecart;
      }
      return h;
    }
    if (type == "rectangles") {
      const double h = longueur(n, "hauteur");
      double xi = x;
      for (const json::value& r : listeOu(n, "rectangles")) {
        const double l = longueur(objetDe(r), "largeur");
        const Couleur c = couleur(texteOu(objetDe(r), "couleur"));
        if (traces != nullptr) {
          traces->push_back([=](cairo_t* cr) {
            peindre(cr, c);
            cairo_rectangle(cr, xi, y, l, h);
            cairo_fill(cr);
          });
        }
        xi += l;
      }
      return h;
    }
    if (type == "traits") {
      double h = 0;
      const double l = longueur(n, "largeur", largeur);
      for (const json::value& t : listeOu(n, "traits")) {
        const double dy = longueur(objetDe(t), "y");
        const double epaisseur = longueur(objetDe(t), "epaisseur", 1);
        const Couleur c = couleur(texteOu(objetDe(t), "couleur"));
        h = std::max(h, dy + epaisseur);
        if (traces != nullptr) {
          traces->push_back([=](cairo_t* cr) {
            peindre(cr, c);
            cairo_rectangle(cr, x, y + dy, l, epaisseur);
            cairo_fill(cr);
          });
        }
      }
      return h;
    }
    if (type == "colonnes") return colonnes(n, x, y, largeur, traces);
    if (type == "tableau") throw DescriptionInvalide("Un tableau ne peut pas être imbriqué dans un autre élément.");
    throw DescriptionInvalide("Élément inconnu dans la description du document : « " + type + " ».");
  }

  double colonnes(const json::object& n, double x, double y, double largeur, std::vector<Trace>* traces) {
    const json::array& cols = listeOu(n, "colonnes");
    const double ecart = longueur(n, "ecart");
    double fixe = ecart * static_cast<double>(cols.empty() ? 0 : cols.size() - 1);
    std::size_t souples = 0;
    for (const json::value& c : cols) {
      const json::value* l = objetDe(c).if_contains("largeur");
      if (l != nullptr && l->is_number()) {
        fixe += longueurDe(*l);
      } else {
        ++souples;
      }
    }
    const double souple = souples == 0 ? 0 : std::max(0.0, largeur - fixe) / static_cast<double>(souples);
    double xi = x;
    double h = 0;
    for (const json::value& c : cols) {
      const json::object& colonne = objetDe(c);
      const double l = longueur(colonne, "largeur", souple);
      double yi = y;
      for (const json::value& e : listeOu(colonne, "contenu")) {
        const json::object& element = objetDe(e);
        yi += longueur(element, "avant");
        yi += bloc(element, xi, yi, l, traces) + longueur(element, "apres");
      }
      h = std::max(h, yi - y);
      xi += l + ecart;
    }
    return h;
  }

  // ------------------------------------------------------------------ flow and pages
  void nouvellePage() {
    if (pages_.size() == maxPages) {
      throw DescriptionInvalide("Document trop long pour le PDF (au plus " + enMilliers(maxPages) +
                                " pages) : imprimez une sélection plus courte.");
    }
    pages_.emplace_back();
    y_ = haut_;
  }

  void placerEnFlux(const json::object& n) {
    y_ += longueur(n, "avant");
    if (texteOu(n, "type") == "tableau") {
      tableau(n);
    } else {
      // Blocks are kept whole: one that does not fit goes to the next page.
      const double h = bloc(n, gauche_, y_, largeur_, nullptr);
      if (y_ + h > bas_ && y_ > haut_) nouvellePage();
      y_ += bloc(n, gauche_, y_, largeur_, &pages_.back());
    }
    y_ += longueur(n, "apres");
  }

  struct Cellule {
    Mise mise;
    Couleur couleur;
    std::optional<Couleur> fond;
    double avant = 0;
  };
  struct Ligne {
    std::vector<Cellule> cellules;
    double hauteur = 0;
  };

  Ligne ligne(const json::array& cellules, const std::vector<double>& largeurs, double taille, double padH, double padV,
              const StyleTexte& base) {
    Ligne l;
    for (std::size_t i = 0; i < largeurs.size(); ++i) {
      const json::object& c = i < cellules.size() ? objetDe(cellules[i]) : json::object();
      StyleTexte s = base;
      s.taille = taille;
      s.gras = estVrai(c, "gras") || base.gras;
      if (c.contains("couleur")) s.couleur = couleur(texteOu(c, "couleur"));
      s.alignement = alignementDe(texteOu(c, "alignement"));
      Cellule cellule{mise(texteOu(c, "texte"), s, largeurs[i] - 2 * padH), s.couleur, std::nullopt,
                      longueur(c, "espaceAvant")};
      if (c.contains("fond")) cellule.fond = couleur(texteOu(c, "fond"));
      l.hauteur = std::max(l.hauteur, 2 * padV + cellule.avant + hauteurDe(cellule.mise) + longueur(c, "espaceApres"));
      l.cellules.push_back(std::move(cellule));
    }
    return l;
  }

  void tracerLigne(Ligne l, const std::vector<double>& largeurs, double padH, double padV) {
    double x = gauche_;
    for (std::size_t i = 0; i < l.cellules.size(); ++i) {
      Cellule& c = l.cellules[i];
      if (c.fond) {
        pages_.back().push_back([x, y = y_, w = largeurs[i], h = l.hauteur, f = *c.fond](cairo_t* cr) {
          peindre(cr, f);
          cairo_rectangle(cr, x, y, w, h);
          cairo_fill(cr);
        });
      }
      pages_.back().push_back(tracerTexte(std::move(c.mise), c.couleur, x + padH, y_ + padV + c.avant));
      x += largeurs[i];
    }
    y_ += l.hauteur;
  }

  //! The grid of one page's part of the table: outer borders, the rule under the header, inner lines.
  void tracerGrille(const json::object& traits, const std::vector<double>& largeurs, std::vector<double> lignesY) {
    // Read once while laying out: drawing then neither reads the description nor meets a refusal.
    const auto trait = [&traits](std::string_view nom) {
      const json::object& t = objetOu(traits, nom);
      return std::pair{longueur(t, "epaisseur", 0.65), couleur(texteOu(t, "couleur"))};
    };
    const std::pair<double, Couleur> ext = trait("exterieur");
    const std::pair<double, Couleur> sous = trait("sousEntete");
    const std::pair<double, Couleur> inter = trait("interieur");
    pages_.back().push_back([=, gauche = gauche_](cairo_t* cr) {
      const double haut = lignesY.front();
      const double bas = lignesY.back();
      const auto ligneH = [&](double y, std::pair<double, Couleur> t, double x0, double x1) {
        peindre(cr, t.second);
        cairo_set_line_width(cr, t.first);
        cairo_move_to(cr, x0, y);
        cairo_line_to(cr, x1, y);
        cairo_stroke(cr);
      };
      double droite = gauche;
      for (double l : largeurs) droite += l;
      for (std::size_t i = 1; i + 1 < lignesY.size(); ++i) ligneH(lignesY[i], i == 1 ? sous : inter, gauche, droite);
      double x = gauche;
      for (std::size_t i = 0; i + 1 < largeurs.size(); ++i) {
        x += largeurs[i];
        peindre(cr, inter.second);
        cairo_set_line_width(cr, inter.first);
        cairo_move_to(cr, x, haut);
        cairo_line_to(cr, x, bas);
        cairo_stroke(cr);
      }
      const auto [epaisseur, c] = ext;
      peindre(cr, c);
      cairo_set_line_width(cr, epaisseur);
      cairo_rectangle(cr, gauche, haut, droite - gauche, bas - haut);
      cairo_stroke(cr);
    });
  }

  void tableau(const json::object& n) {
    std::vector<double> largeurs;
    for (const json::value& l : listeOu(n, "largeurs")) largeurs.push_back(l.is_number() ? longueurDe(l) : 0);
    if (largeurs.empty()) return;
    const double taille = taillePolice(n, "taillePolice", parDefaut_.taille);
    const double padH = longueur(objetOu(n, "rembourrage"), "h", 5);
    const double padV = longueur(objetOu(n, "rembourrage"), "v", 4.8);
    const json::object& traits = objetOu(n, "traits");
    // A table may stand in from both margins, and may have no header row (a table of pairs).
    const double retrait = std::clamp(longueur(n, "retrait"), 0.0, largeur_ / 2);
    const bool avecEntete = n.contains("entete");
    gauche_ += retrait;
    struct Retablir {
      double& gauche;
      double retrait;
      ~Retablir() { gauche -= retrait; }
    } retablir{gauche_, retrait};
    std::vector<double> lignesY;

    const auto entete = [&] {
      lignesY = {y_};
      if (!avecEntete) return;
      tracerLigne(ligne(listeOu(n, "entete"), largeurs, taille, padH, padV, parDefaut_), largeurs, padH, padV);
      lignesY.push_back(y_);
    };
    const double hauteurEntete =
        avecEntete ? ligne(listeOu(n, "entete"), largeurs, taille, padH, padV, parDefaut_).hauteur : 0;
    const auto placer = [&](Ligne l) {
      // A row never breaks: it goes to the next page, under the header drawn again.
      if (y_ + l.hauteur > bas_ && lignesY.size() > (avecEntete ? 2U : 1U)) {
        tracerGrille(traits, largeurs, lignesY);
        nouvellePage();
        entete();
      }
      tracerLigne(std::move(l), largeurs, padH, padV);
      lignesY.push_back(y_);
    };

    std::vector<json::array> corps;
    for (const json::value& l : listeOu(n, "lignes")) corps.push_back(l.is_array() ? l.get_array() : json::array());
    if (n.contains("totaux")) corps.push_back(listeOu(n, "totaux"));
    for (std::size_t r = 0; r < corps.size(); ++r) {
      Ligne l = ligne(corps[r], largeurs, taille, padH, padV, parDefaut_);
      if (r == 0 && y_ + hauteurEntete + l.hauteur > bas_ && y_ > haut_) nouvellePage();
      if (r == 0) entete();
      placer(std::move(l));
    }
    if (corps.empty()) entete();
    tracerGrille(traits, largeurs, lignesY);
  }

  // ------------------------------------------------------------------ output
  static cairo_status_t ecrire(void* cible, const unsigned char* octets, unsigned int taille) {
    try {
      static_cast<std::string*>(cible)->append(reinterpret_cast<const char*>(octets), taille);
      return CAIRO_STATUS_SUCCESS;
    } catch (const std::bad_alloc&) {
      return CAIRO_STATUS_NO_MEMORY;  // an exception must not cross cairo's C frames
    }
  }

  std::string dessiner() {
    // Every footer is laid out before the first page is drawn: a refusal never meets a half-made file.
    const json::object& pied = objetOu(d_, "pied");
    const json::object& marges = objetOu(pied, "marges");
    StyleTexte stylePied = parDefaut_;
    stylePied.taille = taillePolice(pied, "taille", 7.5);
    stylePied.couleur = couleur(texteOu(pied, "couleur"));
    stylePied.alignement = Alignement::droite;
    const double xPied = longueur(marges, "gauche", 28);
    const double largeurPied = largeurPage_ - xPied - longueur(marges, "droite", 28);
    const double apresPied = longueur(marges, "apres", 16);
    const std::string modele = texteOu(pied, "droite");
    const std::string gauchePied = texteOu(pied, "gauche");
    StyleTexte styleGauche = stylePied;
    styleGauche.alignement = Alignement::gauche;
    std::vector<Trace> pieds;
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      std::string numero = modele;
      for (const auto& [marque, valeur] : {std::pair<std::string, std::string>{"{n}", std::to_string(p + 1)},
                                           {"{total}", std::to_string(pages_.size())}}) {
        for (std::size_t i; (i = numero.find(marque)) != std::string::npos;) numero.replace(i, marque.size(), valeur);
      }
      const Mise m = mise(numero, stylePied, largeurPied);
      pieds.push_back(tracerTexte(m, stylePied.couleur, xPied, hauteurPage_ - apresPied - hauteurDe(m)));
      // An optional left part of the footer, on the same baseline band.
      if (!gauchePied.empty()) {
        const Mise g = mise(gauchePied, styleGauche, largeurPied);
        const Trace droite = pieds.back();
        const Trace gauche = tracerTexte(g, stylePied.couleur, xPied, hauteurPage_ - apresPied - hauteurDe(g));
        pieds.back() = [droite, gauche](cairo_t* cr) {
          gauche(cr);
          droite(cr);
        };
      }
    }

    std::string pdf;
    // Owned so that a failure while drawing frees the half-written document.
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_pdf_surface_create_for_stream(ecrire, &pdf, largeurPage_, hauteurPage_), cairo_surface_destroy);
    verifierCairo(cairo_surface_status(surface.get()), "Rendu PDF");
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "TAVRIN Blanvello Pro");
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> contexte(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = contexte.get();
    verifierCairo(cairo_status(cr), "Rendu PDF");
    // Metrics as printed, not snapped to a screen's pixels: the glyphs stand where HarfBuzz put them.
    const std::unique_ptr<cairo_font_options_t, decltype(&cairo_font_options_destroy)> options(
        cairo_font_options_create(), cairo_font_options_destroy);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options.get());
    for (std::size_t p = 0; p < pages_.size(); ++p) {
      for (const Trace& trace : pages_[p]) trace(cr);
      pages_[p].clear();  // what a page held is freed as soon as it is drawn
      pieds[p](cr);
      cairo_show_page(cr);
      // cairo's errors stick to the context (an image pattern it could not make, a write that
      // failed): the first one ends the document.
      verifierCairo(cairo_status(cr), "Rendu PDF");
    }
    contexte.reset();
    cairo_surface_finish(surface.get());
    verifierCairo(cairo_surface_status(surface.get()), "Rendu PDF");
    return pdf;
  }

  const std::array<Police, fichiersPolices.size()>& polices_;
  const json::object& d_;
  double largeurPage_ = 0, hauteurPage_ = 0, gauche_ = 0, haut_ = 0, largeur_ = 0, bas_ = 0;
  StyleTexte parDefaut_;
  double y_ = 0;
  Inventaire inventaire_;
  std::size_t lignesTexte_ = 0;
  std::vector<std::vector<Trace>> pages_;
  std::map<std::string_view, Surface> images_;
  std::unordered_map<std::string, Mise> mises_;
  std::array<Formes, fichiersPolices.size()> formes_;
  std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> tampon_{hb_buffer_create(), hb_buffer_destroy};
};

}  // namespace

MoteurPdf::MoteurPdf() = default;

MoteurPdf::MoteurPdf(const std::filesystem::path& /*ancienDossierPolices*/) {}

MoteurPdf::~MoteurPdf() = default;

Resultat<std::string> MoteurPdf::rendre(const json::object& description) {
  std::lock_guard verrou(verrou_);
  try {
    if (!polices_) polices_ = std::make_unique<Polices>();
    return Rendu(polices_->faces, description).produire();
  } catch (const std::exception& e) {
    return Erreur{e.what()};
  }
}

namespace {

//! The image drawn again within `cote` pixels a side, as PNG bytes.
std::string pngReduit(const Surface& pixels, std::int64_t largeurSource, std::int64_t hauteurSource, int cote) {
  const double echelle =
      std::min(1.0, static_cast<double>(cote) / static_cast<double>(std::max(largeurSource, hauteurSource)));
  const int largeur = std::max(1, static_cast<int>(static_cast<double>(largeurSource) * echelle + 0.5));
  const int hauteur = std::max(1, static_cast<int>(static_cast<double>(hauteurSource) * echelle + 0.5));
  const Surface reduite(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, largeur, hauteur), cairo_surface_destroy);
  verifierCairo(cairo_surface_status(reduite.get()), "Réduction de l'image");
  const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(reduite.get()), cairo_destroy);
  cairo_scale(cr.get(), static_cast<double>(largeur) / static_cast<double>(largeurSource),
              static_cast<double>(hauteur) / static_cast<double>(hauteurSource));
  cairo_set_source_surface(cr.get(), pixels.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
  cairo_paint(cr.get());
  cairo_surface_flush(reduite.get());
  // cairo keeps premultiplied native-endian ARGB; a PNG holds straight RGBA.
  const int pas = cairo_image_surface_get_stride(reduite.get());
  const unsigned char* source = cairo_image_surface_get_data(reduite.get());
  std::vector<unsigned char> rgba(static_cast<std::size_t>(largeur) * static_cast<std::size_t>(hauteur) * 4);
  for (int y = 0; y < hauteur; ++y) {
    const auto* ligne = reinterpret_cast<const std::uint32_t*>(source + static_cast<std::ptrdiff_t>(y) * pas);
    for (int x = 0; x < largeur; ++x) {
      const std::uint32_t p = ligne[x];
      const std::uint32_t a = p >> 24;
      const auto droit = [a](std::uint32_t v) {
        return static_cast<unsigned char>(a == 0 ? 0 : std::min(255U, v * 255 / a));
      };
      unsigned char* sortie =
          &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(largeur) + static_cast<std::size_t>(x)) * 4];
      sortie[0] = droit((p >> 16) & 0xFF);
      sortie[1] = droit((p >> 8) & 0xFF);
      sortie[2] = droit(p & 0xFF);
      sortie[3] = static_cast<unsigned char>(a);
    }
  }
  std::string png;
  const int ecrit = stbi_write_png_to_func(
      [](void* sortie, void* octets, int taille) {
        static_cast<std::string*>(sortie)->append(static_cast<const char*>(octets), static_cast<std::size_t>(taille));
      },
      &png, largeur, hauteur, 4, rgba.data(), largeur * 4);
  if (ecrit == 0) throw std::runtime_error("Réduction de l'image impossible.");
  return png;
}

}  // namespace

Resultat<std::string> imageIdentite(std::string_view adresse) {
  try {
    const Image image = lireImage(adresse);
    const Surface pixels = decoderImage(image);  // decodes whole, or says why not
    const std::int64_t cote = std::max(image.largeur, image.hauteur);
    if (image.octets.size() <= maxOctetsImageIdentite && cote <= maxCoteImageGardee) return std::string(adresse);
    // Drawn again as a PNG, smaller until it is light enough: a photograph needs a smaller side
    // than a logo on a plain background.
    for (const int coteReduit : {1200, 800, 500}) {
      const std::string png = pngReduit(pixels, image.largeur, image.hauteur, coteReduit);
      if (png.size() <= maxOctetsImageIdentite) return "data:image/png;base64," + encoderBase64(png);
    }
    return Erreur{"Image trop lourde, même réduite : choisissez un fichier plus simple (un logo sur fond uni)."};
  } catch (const std::exception& e) {
    return Erreur{e.what()};
  }
}

std::string encoderBase64(std::string_view octets) {
  static constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string texte;
  texte.reserve((octets.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < octets.size(); i += 3) {
    const auto o = [&](std::size_t k) {
      return i + k < octets.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(octets[i + k])) : 0U;
    };
    const std::uint32_t bloc = (o(0) << 16) | (o(1) << 8) | o(2);
    texte += alphabet[(bloc >> 18) & 63];
    texte += alphabet[(bloc >> 12) & 63];
    texte += i + 1 < octets.size() ? alphabet[(bloc >> 6) & 63] : '=';
    texte += i + 2 < octets.size() ? alphabet[bloc & 63] : '=';
  }
  return texte;
}

}  // namespace tavrin::documents
