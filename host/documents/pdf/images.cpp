// Images of a description: the header of a PNG, JPEG or WebP file read before anything is decoded,
// its size checked, then its pixels decoded into a cairo surface.

#include "commandes/fichiers.hpp"
#include "documents/pdf/pdf_interne.hpp"

#include <webp/decode.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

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

namespace tavrin::documents::pdf {

namespace {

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

}  // namespace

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

}  // namespace tavrin::documents::pdf
