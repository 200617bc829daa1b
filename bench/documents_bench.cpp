// A year's statement: 10 000 tickets of module1 in landscape, rendered to PDF. The baseline in the
// same run builds the same document and its description without drawing it.

#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "documents/document.hpp"
#include "documents/moteur_pdf.hpp"
#include "shell/identite.hpp"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <filesystem>

namespace {

using namespace tavrin;

struct Etat {
  json::object structure = structureParDefaut();
  std::vector<json::object> fiches;
  std::vector<const json::object*> pointeurs;
  json::object disposition = {{"densiteGlobale", "normal"}, {"colonnes", json::object()}, {"cellules", json::object()}};

  Etat() {
    const Module& m = *moduleParId("module1");
    for (int n = 0; fiches.size() < 10'000; ++n) {
      for (const json::value& e : m.exemples) {
        json::object fiche = calculerChamps(m, e.get_object());
        fiche["id"] = "t-" + std::to_string(fiches.size());
        fiche["numero_ticket"] = "BLV-2026-" + std::to_string(10'000 + fiches.size());
        fiches.push_back(std::move(fiche));
      }
    }
    fiches.resize(10'000);
    for (const json::object& f : fiches) pointeurs.push_back(&f);
  }
  json::object description() const {
    return construireDescriptionPdf(decrireDocument(*moduleParId("module1"), pointeurs, "État — Dépôts", "landscape",
                                                    "liste", {structure, "13/12/2026"}, disposition));
  }
};

const Etat& etat() {
  static const Etat instance;
  return instance;
}

void Reference_DocumentEtDescription(benchmark::State& s) {
  for (auto _ : s) benchmark::DoNotOptimize(etat().description());
}
BENCHMARK(Reference_DocumentEtDescription)->Unit(benchmark::kMillisecond)->UseRealTime();

void EtatDeDixMilleLignesEnPaysage(benchmark::State& s) {
  documents::MoteurPdf moteur;
  const json::object description = etat().description();
  std::size_t octets = 0;
  for (auto _ : s) {
    const Resultat<std::string> pdf = moteur.rendre(description);
    if (!pdf) s.SkipWithError(pdf.erreur().c_str());
    octets = pdf ? pdf->size() : 0;
  }
  // Pages: the footer of the last one says how many there are; counted here from the PDF itself.
  std::size_t pages = 0;
  if (const Resultat<std::string> pdf = moteur.rendre(description)) {
    for (std::size_t i = 0; (i = pdf->find("/Type /Page", i)) != std::string::npos; ++i) {
      if (pdf->compare(i, 12, "/Type /Pages") != 0) ++pages;
    }
  }
  s.counters["octets"] = static_cast<double>(octets);
  s.counters["pages"] = static_cast<double>(pages);
  s.counters["octets_par_page"] = pages ? static_cast<double>(octets) / static_cast<double>(pages) : 0;
  s.counters["pages_par_s"] =
      benchmark::Counter(static_cast<double>(pages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(EtatDeDixMilleLignesEnPaysage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

//! A phone photograph as a shop imports it for its logo: 4 000 × 3 000 pixels of fine grain, which
//! JPEG cannot squeeze, saved at quality 80 (about 8 MB), as a data URL.
std::string photographie() {
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 4'000, 3'000);
  guchar* pixels = gdk_pixbuf_get_pixels(image);
  const int pas = gdk_pixbuf_get_rowstride(image);
  std::uint32_t graine = 12345;  // fixed: the same file at every run
  for (int y = 0; y < 3'000; ++y) {
    for (int x = 0; x < 4'000 * 3; ++x) {
      graine = graine * 1'664'525U + 1'013'904'223U;
      pixels[y * pas + x] = static_cast<guchar>(graine >> 24);
    }
  }
  gchar* tampon = nullptr;
  gsize taille = 0;
  const char* cles[] = {"quality", nullptr};
  const char* valeurs[] = {"80", nullptr};
  gdk_pixbuf_save_to_bufferv(image, &tampon, &taille, "jpeg", const_cast<char**>(cles), const_cast<char**>(valeurs),
                             nullptr);
  g_object_unref(image);
  std::string octets(tampon, taille);
  g_free(tampon);
  return "data:image/jpeg;base64," + documents::encoderBase64(octets);
}

// The same statement once the owner has imported a photograph as the logo: the picture is decoded
// once and stays one JPEG object in the file, whatever the number of pages.
void EtatDeDixMilleLignesAvecPhotoEnLogo(benchmark::State& s) {
  documents::MoteurPdf moteur;
  json::object structure = etat().structure;
  const std::string photo = photographie();
  structure["afficherLogo"] = true;
  structure["logoDataUrl"] = photo;
  const json::object description =
      construireDescriptionPdf(decrireDocument(*moduleParId("module1"), etat().pointeurs, "État — Dépôts", "landscape",
                                               "liste", {structure, "13/12/2026"}, etat().disposition));
  std::size_t octets = 0;
  for (auto _ : s) {
    const Resultat<std::string> pdf = moteur.rendre(description);
    if (!pdf) s.SkipWithError(pdf.erreur().c_str());
    octets = pdf ? pdf->size() : 0;
  }
  s.counters["octets_photo"] = static_cast<double>(photo.size() - photo.find(',') - 1) * 3 / 4;
  s.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(EtatDeDixMilleLignesAvecPhotoEnLogo)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Words without spaces in a narrow column, wrapped letter by letter: 20 different texts of 5 000
// characters (the longest text a description may hold) in a column of 20 points.
void MotsSansEspaceEnColonneEtroite(benchmark::State& s) {
  documents::MoteurPdf moteur;
  json::array textes;
  for (char c = 'a'; c < 'a' + 20; ++c) {
    textes.emplace_back(json::object{{"type", "texte"}, {"texte", std::string(5'000, c)}});
  }
  const json::object description{
      {"contenu", {{{"type", "colonnes"}, {"colonnes", {{{"largeur", 20}, {"contenu", std::move(textes)}}}}}}}};
  for (auto _ : s) {
    const Resultat<std::string> pdf = moteur.rendre(description);
    if (!pdf) s.SkipWithError(pdf.erreur().c_str());
  }
}
BENCHMARK(MotsSansEspaceEnColonneEtroite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
