// PDFs as a reader sees them: text and page count read back with poppler's tools, pages rendered to
// PNG in build/pdf-sortie for a look.

#include "documents/moteur_pdf.hpp"
#include "catalogue/regles.hpp"
#include "commun/dossier_temporaire.hpp"
#include "documents/document.hpp"
#include "shell/identite.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

namespace tavrin {
namespace {

const std::filesystem::path sortie = std::filesystem::path(TAVRIN_RACINE) / "build" / "pdf-sortie";

std::string executer(const std::string& commande) {
  std::string texte;
  std::FILE* flux = popen(commande.c_str(), "r");
  if (flux == nullptr) return texte;
  char tampon[4096];
  for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, flux)) > 0;) texte.append(tampon, n);
  pclose(flux);
  return texte;
}

//! Writes the PDF in the output folder and returns its path.
std::filesystem::path ecrire(const std::string& pdf, const std::string& nom) {
  std::filesystem::create_directories(sortie);
  const std::filesystem::path fichier = sortie / nom;
  std::ofstream(fichier, std::ios::binary) << pdf;
  return fichier;
}

//! The samples of module1 as stored, copied `fois` times.
std::vector<json::object> tickets(int fois) {
  const Module& m = *moduleParId("module1");
  std::vector<json::object> fiches;
  for (int copie = 0; copie < fois; ++copie) {
    int n = 0;
    for (const json::value& e : m.exemples) {
      json::object fiche = calculerChamps(m, e.get_object());
      fiche["id"] = "ex-" + std::to_string(copie) + "-" + std::to_string(++n);
      fiches.push_back(std::move(fiche));
    }
  }
  return fiches;
}

struct MoteurPdfTest : ::testing::Test {
  test::DossierTemporaire dossier;
  documents::MoteurPdf moteur{dossier.chemin() / "polices"};
  json::object structure = structureParDefaut();
  json::object disposition = {{"densiteGlobale", "normal"}, {"colonnes", json::object()}, {"cellules", json::object()}};

  std::string rendre(const json::object& document) {
    Resultat<std::string> pdf = moteur.rendre(construireDescriptionPdf(document));
    EXPECT_TRUE(pdf) << (pdf ? "" : pdf.erreur());
    return pdf ? *pdf : std::string();
  }
};

TEST_F(MoteurPdfTest, EtatDeTrenteTroisLignesSurPlusieursPages) {
  const std::vector<json::object> fiches = tickets(11);
  std::vector<const json::object*> pointeurs;
  for (const json::object& f : fiches) pointeurs.push_back(&f);
  ASSERT_EQ(pointeurs.size(), 33U);
  const json::object document =
      decrireDocument(*moduleParId("module1"), pointeurs, "État — Dépôts de linge et tickets pressing", "portrait",
                      "liste", {structure, "13/12/2026"}, disposition);
  const std::filesystem::path fichier = ecrire(rendre(document), "etat-module1-portrait.pdf");

  const std::string info = executer("pdfinfo '" + fichier.string() + "'");
  std::smatch trouve;
  ASSERT_TRUE(std::regex_search(info, trouve, std::regex("Pages:\\s+(\\d+)"))) << info;
  const int pages = std::stoi(trouve[1]);
  EXPECT_GE(pages, 2);
  EXPECT_TRUE(std::regex_search(info, std::regex("Page size:\\s+595.28 x 841.89"))) << info;

  for (int p = 1; p <= pages; ++p) {
    const std::string page = executer("pdftotext -layout -f " + std::to_string(p) + " -l " + std::to_string(p) + " '" +
                                      fichier.string() + "' -");
    EXPECT_NE(page.find("N° ticket"), std::string::npos) << "en-tête absent de la page " << p;
    EXPECT_NE(page.find("A4 Portrait · Page " + std::to_string(p) + " sur " + std::to_string(pages)), std::string::npos)
        << page;
    EXPECT_EQ(page.find("TOTAL (33)") != std::string::npos, p == pages) << "page " << p;
  }
  const std::string premiere = executer("pdftotext -f 1 -l 1 '" + fichier.string() + "' -");
  EXPECT_NE(premiere.find("ÉTAT — DÉPÔTS DE LINGE ET TICKETS PRESSING"), std::string::npos);
  EXPECT_NE(premiere.find("Mon Entreprise"), std::string::npos);
  // Fonts come from the program: every one embedded is Roboto.
  const std::string polices = executer("pdffonts '" + fichier.string() + "'");
  EXPECT_NE(polices.find("Roboto-Regular"), std::string::npos) << polices;
  EXPECT_NE(polices.find("Roboto-Medium"), std::string::npos) << polices;
  std::regex autre("^(?!name|----|\\S*Roboto)\\S+", std::regex::multiline);
  EXPECT_FALSE(std::regex_search(polices, autre)) << polices;
  executer("pdftoppm -png -r 60 '" + fichier.string() + "' '" + (sortie / "etat-module1-portrait").string() + "'");
}

TEST_F(MoteurPdfTest, FicheSigneeAvecCachetEtFicheVierge) {
  // A 1×1 PNG stamp: the picture row holds it alone.
  structure["villeSignature"] = "";
  structure["apposerCachet"] = true;
  structure["cachetDataUrl"] =
      "data:image/"
      "png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
  const std::vector<json::object> fiches = tickets(1);
  const json::object document = decrireDocument(*moduleParId("module1"), {&fiches.front()}, "Ticket dépôt linge",
                                                "landscape", "fiche", {structure, "13/12/2026"}, disposition);
  const std::filesystem::path fichier = ecrire(rendre(document), "fiche-module1-paysage.pdf");
  const std::string texte = executer("pdftotext '" + fichier.string() + "' -");
  EXPECT_NE(texte.find("Signature importée"), std::string::npos);
  EXPECT_NE(texte.find("Fait à ________, le 13/12/2026"), std::string::npos);
  EXPECT_NE(texte.find("A4 Paysage · Page 1 sur 1"), std::string::npos);

  const FicheVierge vierge = decrireFicheVierge(*moduleParId("module1"), "landscape", {structure, "13/12/2026"});
  const std::filesystem::path blanc = ecrire(rendre(vierge.document), vierge.nomFichier);
  EXPECT_NE(executer("pdftotext '" + blanc.string() + "' -").find("Reporté"), std::string::npos);
  executer("pdftoppm -png -r 60 '" + fichier.string() + "' '" + (sortie / "fiche-module1-paysage").string() + "'");
}

TEST_F(MoteurPdfTest, ImagesJpegEtWebpAjusteesDansLeurCadre) {
  // A 4×3 JPEG logo and a 4×3 WebP signature: both decode and keep their proportions.
  structure["afficherLogo"] = true;
  structure["logoDataUrl"] =
      "data:image/jpeg;base64,/9j/4AAQSkZJRgABAQAAAQABAAD/"
      "2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8MCgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/"
      "2wBDAQMDAwQDBAgEBAgQCwkLEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBD/"
      "wAARCAADAAQDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACP/EABQQAQAAAAAAAAAAAAAAAAAAAAD/"
      "xAAUAQEAAAAAAAAAAAAAAAAAAAAH/8QAFBEBAAAAAAAAAAAAAAAAAAAAAP/aAAwDAQACEQMRAD8AJ59H7//Z";
  structure["apposerSignature"] = true;
  structure["signatureDataUrl"] =
      "data:image/webp;base64,UklGRjoAAABXRUJQVlA4IC4AAADQAQCdASoEAAMAAgA0JaACdLoB+AADsAD+7o5//uQD2QD2QD+E//43duZdqAAA";
  const std::vector<json::object> fiches = tickets(1);
  const json::object document = decrireDocument(*moduleParId("module1"), {&fiches.front()}, "Ticket dépôt linge",
                                                "portrait", "fiche", {structure, "13/12/2026"}, disposition);
  const std::filesystem::path fichier = ecrire(rendre(document), "fiche-module1-images.pdf");
  const std::string images = executer("pdfimages -list '" + fichier.string() + "'");
  EXPECT_NE(images.find("     4     3 "), std::string::npos) << images;
  std::size_t nombre = 0;
  for (std::size_t i = 0; (i = images.find("\n", i)) != std::string::npos; ++i) ++nombre;
  EXPECT_GE(nombre, 4U) << images;  // two header lines, then the logo and the signature
}

TEST_F(MoteurPdfTest, DescriptionsInvalidesRefuseesSansPlanter) {
  const json::object base{{"page", {{"largeur", 595.28}, {"hauteur", 841.89}}}};
  struct Cas {
    json::value contenu;
    std::string message;
  };
  const std::vector<Cas> cas = {
      {json::array{{{"type", "cercle"}}}, "Élément inconnu dans la description du document : « cercle »."},
      {json::array{{{"type", "image"}, {"dataUrl", "http://ailleurs/logo.png"}, {"largeur", 9}, {"hauteur", 9}}},
       "Image illisible : une adresse de données d'image en Base64 est attendue."},
      {json::array{{{"type", "image"}, {"dataUrl", "data:image/png;base64,AAAA"}, {"largeur", 9}, {"hauteur", 9}}},
       "Image illisible : le fichier png est endommagé."},
      {json::array{{{"type", "image"}, {"dataUrl", "data:image/webp;base64,AAAA"}, {"largeur", 9}, {"hauteur", 9}}},
       "Image WebP illisible."},
      {json::array{{{"type", "image"}, {"dataUrl", "data:image/gif;base64,AAAA"}, {"largeur", 9}, {"hauteur", 9}}},
       "Format d'image non pris en charge : gif (PNG, JPEG ou WebP)."},
      {json::array{42}, "Élément du document illisible : un objet est attendu."},
      {json::array{{{"type", "texte"}, {"texte", "x"}, {"taille", 1e30}}},
       "Taille de police hors limites dans la description du document (1 à 200 points)."},
      {json::array{{{"type", "texte"}, {"texte", "x"}, {"taille", 0}}},
       "Taille de police hors limites dans la description du document (1 à 200 points)."},
      {json::array{{{"type", "colonnes"}, {"colonnes", json::array{{{"largeur", 2.7e46}}}}}},
       "Dimension hors limites dans la description du document (au plus 14 400 points)."},
      {json::array{{{"type", "tableau"}, {"largeurs", {100, -1e20}}}},
       "Dimension hors limites dans la description du document (au plus 14 400 points)."},
  };
  for (const Cas& c : cas) {
    json::object description = base;
    description["contenu"] = c.contenu;
    const Resultat<std::string> pdf = moteur.rendre(description);
    ASSERT_FALSE(pdf);
    EXPECT_EQ(pdf.erreur(), c.message);
  }
  json::object sansPage = base;
  sansPage["page"] = {{"largeur", 0}, {"hauteur", 841.89}};
  EXPECT_EQ(moteur.rendre(sansPage).erreur(), "Format de page invalide dans la description du document.");
  EXPECT_TRUE(moteur.rendre(base));  // the engine still works after refusals
}

}  // namespace
}  // namespace tavrin
