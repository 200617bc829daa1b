// The identity's images as the settings keep them, drawn again as a smaller PNG when too heavy,
// and the Base64 that carries them and the PDFs.

#include "documents/pdf/pdf_interne.hpp"

// The identity images drawn again smaller are written by stb's own PNG encoder: cairo's would bring
// libpng's writer and a second zlib into the Windows program.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

#include <algorithm>
#include <vector>

namespace tavrin::documents {

using pdf::decoderImage;
using pdf::Image;
using pdf::lireImage;
using pdf::Surface;
using pdf::verifierCairo;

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

Resultat<std::string> imageIdentite(std::string_view adresse, JournalErreurs* erreurs) {
  return pdf::protege<std::string>(erreurs, "Visuel de l'identité", [&]() -> Resultat<std::string> {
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
  });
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
