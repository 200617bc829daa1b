// The family's faces, read from the asset table into memory: cairo draws with FreeType's face,
// HarfBuzz measures from the same file.

#include "actifs/table.hpp"
#include "documents/pdf/pdf_interne.hpp"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>

#ifdef _WIN32
// cairo's own initialisation, internal but exported by its static library.
extern "C" void _cairo_mutex_initialize(void);
#endif

namespace tavrin::documents::pdf {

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

namespace {

//! What cairo holds with its face, freed by cairo with the face's last reference.
struct FaceFreeType {
  std::shared_ptr<Bibliotheque> bibliotheque;
  FT_Face face = nullptr;
};

const cairo_user_data_key_t cleFaceFreeType{};

}  // namespace

}  // namespace tavrin::documents::pdf

namespace tavrin::documents {

using pdf::Bibliotheque;
using pdf::cleFaceFreeType;
using pdf::FaceFreeType;
using pdf::fichiersPolices;
using pdf::Police;
using pdf::verifierCairo;

MoteurPdf::Polices::Polices() {
#ifdef _WIN32
  // A cairo linked in statically on Windows has no DllMain to initialise its mutexes (critical
  // sections there): the first document would use them uninitialised.
  _cairo_mutex_initialize();
#endif
  bibliotheque = std::make_shared<Bibliotheque>();
  for (std::size_t i = 0; i < fichiersPolices.size(); ++i) {
    const std::string nom(fichiersPolices[i]);
    std::optional<std::string> octets = actifs::lire("/polices/" + nom);
    // A fault of the program, not of the description: noted in the error log.
    if (!octets) throw std::runtime_error("Police absente du programme : " + nom + ".");
    std::string& fichier = bibliotheque->octets[i] = std::move(*octets);
    charger(faces[i], bibliotheque, fichier, nom);
  }
}

void MoteurPdf::Polices::charger(Police& p, const std::shared_ptr<Bibliotheque>& bibliotheque,
                                 const std::string& fichier, const std::string& nom) {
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
  hb_blob_t* blob =
      hb_blob_create(fichier.data(), static_cast<unsigned>(fichier.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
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

}  // namespace tavrin::documents
