// PDFs as a reader sees them: text and page count read back with poppler's tools, pages rendered to
// PNG in build/pdf-sortie for a look.

#include "documents/moteur_pdf.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "commandes/fichiers.hpp"
#include "commun/contenu.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "commun/journal_erreurs.hpp"
#include "commun/lecture.hpp"
#include "documents/document.hpp"
#include "shell/identite.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <set>

namespace tavrin {
namespace {

const std::filesystem::path sortie = test::racineDuDepot() / "build" / "pdf-sortie";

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

std::string dataUrl(std::string_view type, std::string_view octets) {
  return "data:image/" + std::string(type) + ";base64," + documents::encoderBase64(octets);
}

//! A real file of one colour made by gdk-pixbuf's own writers ("png", "jpeg", "bmp").
std::string imageUnie(int largeur, int hauteur, const char* format) {
  GdkPixbuf* image = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, largeur, hauteur);
  gdk_pixbuf_fill(image, 0x1d3f91ff);
  gchar* tampon = nullptr;
  gsize taille = 0;
  const bool ecrit = gdk_pixbuf_save_to_buffer(image, &tampon, &taille, format, nullptr, nullptr) != 0;
  g_object_unref(image);
  std::string octets = ecrit ? std::string(tampon, taille) : std::string();
  g_free(tampon);
  return octets;
}

//! A lossless WebP of transparent pixels whose five prefix codes each hold a single symbol: 28
//! bytes, no bit per pixel, whatever its size (the decoder fills largeur × hauteur × 4 bytes).
std::string webpUni(int largeur, int hauteur) {
  std::string flux;
  std::uint64_t reserve = 0;
  int bits = 0;
  const auto poser = [&](std::uint32_t valeur, int nombre) {
    reserve |= static_cast<std::uint64_t>(valeur) << bits;
    for (bits += nombre; bits >= 8; bits -= 8, reserve >>= 8) flux += static_cast<char>(reserve & 0xFF);
  };
  poser(0x2F, 8);  // signature
  poser(static_cast<std::uint32_t>(largeur - 1), 14);
  poser(static_cast<std::uint32_t>(hauteur - 1), 14);
  poser(0, 4);                                            // no alpha flag, version 0
  poser(0, 3);                                            // no transform, no colour cache, no meta prefix codes
  for (int code = 0; code < 5; ++code) poser(0b0001, 4);  // simple code, one symbol of 1 bit: 0
  poser(0, 8 - bits);
  const auto le32 = [](std::size_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  const std::string morceau = "VP8L" + le32(flux.size()) + flux;
  return "RIFF" + le32(4 + morceau.size()) + "WEBP" + morceau;
}

//! The refusal, or what was made instead.
std::string issue(const Resultat<std::string>& pdf) {
  return pdf ? "PDF de " + std::to_string(pdf->size()) + " octets" : pdf.erreur();
}

json::object noeudImage(const std::string& adresse) {
  return {{"type", "image"}, {"dataUrl", adresse}, {"largeur", 72}, {"hauteur", 72}};
}

struct MoteurPdfTest : ::testing::Test {
  documents::MoteurPdf moteur;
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

TEST_F(MoteurPdfTest, FauteDuMoteurNoteeAuJournalDescriptionRefuseeSansNote) {
  test::DossierTemporaire dossier;
  test::EnvironnementFictif environnement;
  const std::filesystem::path fichier = dossier.chemin() / "erreurs.log";
  JournalErreurs erreurs(fichier, environnement);
  moteur.signalerErreursA(&erreurs);
  const std::string logo = dataUrl("png", imageUnie(8, 6, "png"));

  // What the person gave and can change: refused in French, and support has nothing to read.
  const json::object inconnu{{"contenu", json::array{{{"type", "cercle"}}}}};
  EXPECT_EQ(moteur.rendre(inconnu).erreur(), "Élément inconnu dans la description du document : « cercle ».");
  EXPECT_FALSE(documents::imageIdentite(dataUrl("png", "pas une image"), &erreurs));
  EXPECT_FALSE(std::filesystem::exists(fichier));

  // An image in a box of no width asks cairo for a scale it cannot invert: the engine's fault, in
  // cairo's words. The person reads the same words; the log keeps them, and what was under way.
  const json::object sansLargeur{
      {"contenu", json::array{{{"type", "image"}, {"dataUrl", logo}, {"largeur", 0}, {"hauteur", 50}}}}};
  const Resultat<std::string> faute = moteur.rendre(sansLargeur);
  ASSERT_FALSE(faute);
  EXPECT_EQ(faute.erreur().rfind("Rendu PDF impossible : ", 0), 0U) << faute.erreur();
  const std::string journal = test::lireTexte(fichier);
  EXPECT_NE(journal.find(" [moteur PDF] Rendu d'un document : " + faute.erreur() + "\n"), std::string::npos) << journal;
  EXPECT_TRUE(moteur.rendre(json::object{{"contenu", json::array{noeudImage(logo)}}}));
  EXPECT_EQ(test::lireTexte(fichier), journal);  // a document drawn adds nothing
}

//! A small JPEG given `passes` scans in all (the extra ones empty): what a progressive file repeats.
//! A PNG whose header announces one pixel and whose image data unpacks into `taille` bytes.
std::string pngGonfle(std::size_t taille) {
  const auto morceau = [](std::string_view type, const std::string& donnees) {
    std::string c;
    for (int k = 3; k >= 0; --k) c += static_cast<char>((donnees.size() >> (8 * k)) & 0xFF);
    const std::string corps = std::string(type) + donnees;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(corps.data()), static_cast<uInt>(corps.size()));
    c += corps;
    for (int k = 3; k >= 0; --k) c += static_cast<char>((crc >> (8 * k)) & 0xFF);
    return c;
  };
  const std::string zeros(taille, '\0');
  uLongf longueur = compressBound(static_cast<uLong>(taille));
  std::string compresse(longueur, '\0');
  compress2(reinterpret_cast<Bytef*>(compresse.data()), &longueur, reinterpret_cast<const Bytef*>(zeros.data()),
            static_cast<uLong>(taille), 9);
  compresse.resize(longueur);
  return "\x89PNG\r\n\x1a\n" + morceau("IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13)) +
         morceau("IDAT", compresse) + morceau("IEND", "");
}

std::string jpegAPasses(int passes) {
  std::string jpeg = imageUnie(8, 6, "jpeg");
  std::string balayages;
  for (int i = 1; i < passes; ++i) balayages += std::string("\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00", 10);
  jpeg.insert(jpeg.size() - 2, balayages);
  return jpeg;
}

//! A small JPEG with a Huffman table that announces 16 × 255 codes where 256 fit: in a segment of
//! its own, or read past the end of a segment whose length leaves a few bytes after its first table
//! (the decoder reads on while the length lasts).
std::string jpegTableTropLongue(bool horsSegment) {
  std::string jpeg = imageUnie(8, 6, "jpeg");
  const std::string seule = std::string("\xFF\xC4\x00\x13\x00", 5) + std::string(16, '\xFF');
  // One table of one code, then a length 4 bytes too long: the counts come from what follows.
  const std::string debordante = std::string("\xFF\xC4\x00\x18\x00\x01", 6) + std::string(15, '\0') +
                                 std::string("\x05\x00", 2) + std::string(16, '\xFF');
  jpeg.insert(2, horsSegment ? debordante : seule);
  return jpeg;
}

TEST_F(MoteurPdfTest, ImagesMesureesAvantDecodage) {
  // Through the identity, as generer_pdf receives them: any signed-in role can send a logo with a
  // document (storing one needs the settings permission).
  const std::string plafond = " pixels (au plus 10 000 pixels de côté et 25 millions de pixels).";
  struct Cas {
    std::string nom;
    std::string logo;
    std::string message;
  };
  const std::vector<Cas> cas = {
      // Beyond cairo's largest image surface: the engine wrote through a null pointer.
      {"PNG de 40 000 × 1 en 200 octets", dataUrl("png", imageUnie(40'000, 1, "png")),
       "Image trop grande : 40000 × 1" + plafond},
      {"JPEG de 40 000 × 1", dataUrl("jpeg", imageUnie(40'000, 1, "jpeg")), "Image trop grande : 40000 × 1" + plafond},
      // 28 bytes that decode into 256 MB, then as much again for cairo.
      {"WebP de 8 000 × 8 000", dataUrl("webp", webpUni(8'000, 8'000)), "Image trop grande : 8000 × 8000" + plafond},
      {"WebP de 6 000 × 4 200", dataUrl("webp", webpUni(6'000, 4'200)), "Image trop grande : 6000 × 4200" + plafond},
      // Each scan of a progressive file is decoded again: their number is bounded before any decoding.
      {"JPEG de 101 passes", dataUrl("jpeg", jpegAPasses(101)), "Image JPEG refusée : 101 passes (au plus 100)."},
      // The decoder would write the codes past the end of its table.
      {"JPEG de 4 080 codes par table", dataUrl("jpeg", jpegTableTropLongue(false)),
       "Image JPEG endommagée : table de codes invalide."},
      {"JPEG de 4 080 codes lus après son segment", dataUrl("jpeg", jpegTableTropLongue(true)),
       "Image JPEG endommagée : table de codes invalide."},
      // A file that is not what its address says goes to no other decoder.
      {"BMP annoncé JPEG", dataUrl("jpg", imageUnie(4, 3, "bmp")), "Image illisible : le fichier jpg est endommagé."},
      // 64 KB announcing one pixel, whose data unpack into 64 MB: the decoder stops at what one pixel needs.
      {"PNG d'un pixel gonflé", dataUrl("png", pngGonfle(64 << 20)), "Image illisible : le fichier png est endommagé."},
  };
  structure["afficherLogo"] = true;
  const std::vector<json::object> fiches = tickets(1);
  for (const Cas& c : cas) {
    structure["logoDataUrl"] = c.logo;
    const json::object document = decrireDocument(*moduleParId("module1"), {&fiches.front()}, "Ticket dépôt linge",
                                                  "portrait", "fiche", {structure, "13/12/2026"}, disposition);
    EXPECT_EQ(issue(moteur.rendre(construireDescriptionPdf(document))), c.message) << c.nom;
  }

  // Several images share one budget, checked before any of them is decoded.
  json::array neuf;
  for (int i = 1; i <= 9; ++i) neuf.emplace_back(noeudImage(dataUrl("webp", webpUni(i, 1))));
  json::array troisGrandes;
  for (int i = 0; i < 3; ++i) troisGrandes.emplace_back(noeudImage(dataUrl("webp", webpUni(5'000 - i, 5'000))));
  for (const auto& [images, message] :
       {std::pair{neuf, "Trop d'images dans le document (au plus 8)."},
        {troisGrandes, "Images trop grandes pour le PDF (au plus 50 millions de pixels en tout)."}}) {
    const json::object description{{"contenu", {{{"type", "images"}, {"images", images}}}}};
    EXPECT_EQ(issue(moteur.rendre(description)), message);
  }

  // A 24-megapixel phone photograph goes through, and stays a JPEG in the file.
  structure["logoDataUrl"] = dataUrl("jpeg", imageUnie(6'000, 4'000, "jpeg"));
  const json::object document = decrireDocument(*moduleParId("module1"), {&fiches.front()}, "Ticket dépôt linge",
                                                "portrait", "fiche", {structure, "13/12/2026"}, disposition);
  const std::filesystem::path fichier = ecrire(rendre(document), "fiche-photo.pdf");
  const std::string images = executer("pdfimages -list '" + fichier.string() + "'");
  EXPECT_TRUE(std::regex_search(images, std::regex("6000\\s+4000\\s+rgb\\s+3\\s+8\\s+jpeg"))) << images;
}

TEST(ImageIdentite, GardeePetiteReduiteGrandeRefuseeIllisible) {
  const std::string petite = dataUrl("png", imageUnie(300, 120, "png"));
  EXPECT_EQ(documents::imageIdentite(petite).valeur(), petite);
  // A phone's photograph as a logo: drawn again within 1 200 pixels, a PNG the documents still take.
  const Resultat<std::string> reduite = documents::imageIdentite(dataUrl("jpeg", imageUnie(4000, 3000, "jpeg")));
  ASSERT_TRUE(reduite) << reduite.erreur();
  const std::string prefixe = "data:image/png;base64,";
  ASSERT_EQ(reduite->rfind(prefixe, 0), 0U);
  const std::string octets = decoderBase64(std::string_view(*reduite).substr(prefixe.size())).value();
  EXPECT_EQ(octets.substr(16, 8), std::string("\0\0\x04\xb0\0\0\x03\x84", 8));  // 1200 × 900
  documents::MoteurPdf moteur;
  const json::object description{{"contenu", {{{"type", "images"}, {"images", json::array{noeudImage(*reduite)}}}}}};
  EXPECT_TRUE(moteur.rendre(description));
  for (const std::string& illisible :
       {dataUrl("png", "pas une image"), std::string("data:image/gif;base64,R0lGOD"), std::string("logo.png")}) {
    EXPECT_FALSE(documents::imageIdentite(illisible)) << illisible;
  }
}

TEST_F(MoteurPdfTest, TableauDeMilleColonnesSurMilleLignesRefuseSansEtreConstruit) {
  // 7 KB asking for a million cells: the description stays the size of the largest table drawn.
  json::object document{{"orientation", "landscape"}, {"titre", "Grille"}};
  document["entetes"] = json::array(1'000, "c");
  document["lignes"] = json::array(1'000, json::array());
  const json::object description = construireDescriptionPdf(document);
  std::size_t cellules = 0;
  for (const json::value& noeud : description.at("contenu").get_array()) {
    for (const json::value& ligne : listeOu(noeud.get_object(), "lignes")) cellules += ligne.get_array().size();
  }
  EXPECT_LE(cellules, maxCellulesPdf + maxColonnesPdf + 1);
  EXPECT_EQ(issue(moteur.rendre(description)), "Tableau trop large pour le PDF (au plus 40 colonnes).");
}

TEST_F(MoteurPdfTest, DescriptionsTropLourdesRefuseesAvantLeRendu) {
  const auto tableau = [](std::size_t colonnes, json::array lignes) {
    return json::object{{"type", "tableau"}, {"largeurs", json::array(colonnes, 10)}, {"lignes", std::move(lignes)}};
  };
  // 101 different texts of 4 998 lines each.
  json::array lignesDeTexte;
  for (int i = 0; i < 101; ++i) {
    lignesDeTexte.emplace_back(
        json::object{{"type", "texte"}, {"texte", std::to_string(i) + std::string(4'997, '\n')}});
  }
  // Every block pushed past the bottom of its page opens a new one.
  const json::object basDePage{{"type", "traits"}, {"avant", 14'400}};
  struct Cas {
    std::string nom;
    json::value contenu;
    std::string message;
  };
  const std::vector<Cas> cas = {
      {"41 colonnes", {tableau(41, {})}, "Tableau trop large pour le PDF (au plus 40 colonnes)."},
      {"25 001 lignes",
       {tableau(1, json::array(25'001, json::array()))},
       "Tableau trop long pour le PDF (au plus 25 000 lignes) : imprimez une sélection plus courte."},
      {"30 colonnes de 9 000 lignes",
       {tableau(30, json::array(9'000, json::array()))},
       "Tableau trop grand pour le PDF (au plus 250 000 cellules) : imprimez une sélection plus courte."},
      // Wrapping a word without spaces took minutes from 200 000 characters on.
      {"texte d'un million de caractères",
       {{{"type", "texte"}, {"texte", std::string(1'000'000, 'a')}}},
       "Texte trop long pour le PDF (au plus 5 000 caractères par texte)."},
      {"cellule de 5 001 caractères",
       {tableau(1, {{{{"texte", std::string(5'001, 'a')}}}})},
       "Texte trop long pour le PDF (au plus 5 000 caractères par texte)."},
      {"801 textes de 5 000 caractères",
       json::array(801, json::object{{"type", "texte"}, {"texte", std::string(5'000, 'a')}}),
       "Document trop long pour le PDF (au plus 4 000 000 caractères de texte)."},
      {"505 000 lignes de texte", lignesDeTexte, "Document trop long pour le PDF (au plus 500 000 lignes de texte)."},
      {"2 001 pages de blocs", json::array(2'001, basDePage),
       "Document trop long pour le PDF (au plus 2 000 pages) : imprimez une sélection plus courte."},
      {"2 001 lignes plus hautes qu'une page",
       {tableau(1, json::array(2'001, {{{"texte", "x"}, {"espaceAvant", 14'400}}}))},
       "Document trop long pour le PDF (au plus 2 000 pages) : imprimez une sélection plus courte."},
      // Alternating scripts open a run at each character: 83 s and 1.4 GB for 4 million of them.
      {"textes alternant hébreu et latin",
       json::array(9, json::object{{"type", "texte"}, {"texte", [] {
                                      std::string t;
                                      for (int i = 0; i < 2'500; ++i) t += "\u05D0a";
                                      return t;
                                    }()}}),
       "Trop de caractères d'autres écritures pour le PDF (au plus 20 000)."},
      {"10 001 éléments",
       {{{"type", "rectangles"}, {"rectangles", json::array(10'001, json::object{{"largeur", 1}})}}},
       "Document trop chargé pour le PDF (au plus 10 000 éléments)."},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(issue(moteur.rendre({{"contenu", c.contenu}})), c.message) << c.nom;
  }
  // The page number line is laid out again on every page.
  const json::object pied{{"droite", std::string(201, 'x')}};
  EXPECT_EQ(issue(moteur.rendre({{"contenu", json::array()}, {"pied", pied}})),
            "Pied de page trop long pour le PDF (au plus 200 caractères).");
}

TEST_F(MoteurPdfTest, MotSansEspacePlusLongQueSaColonneImprimeEntier) {
  // Wrapping cuts long words into pieces of whole characters: none lost, none split mid-byte.
  std::string mot;
  for (int i = 0; i < 60; ++i) mot += "aé€";
  const json::object description{
      {"contenu",
       {{{"type", "colonnes"},
         {"colonnes", {{{"largeur", 40}, {"contenu", {{{"type", "texte"}, {"texte", mot}}}}}}}}}}};
  const std::filesystem::path fichier = ecrire(*moteur.rendre(description), "mot-long.pdf");
  std::string lu = executer("pdftotext '" + fichier.string() + "' -");
  // What the wrapping adds: line ends, the hyphens of words broken across lines, the page end.
  lu = std::regex_replace(lu, std::regex("-\n|\n|\f"), "");
  EXPECT_EQ(lu, mot);
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

//! xMin, yMin, xMax, yMax of a word's first occurrence in the PDF, as poppler places it.
std::array<double, 4> boite(const std::filesystem::path& pdf, const std::string& mot) {
  const std::string boites = executer("pdftotext -bbox " + pdf.string() + " -");
  std::smatch m;
  const std::regex motif("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">" + mot +
                         "</word>");
  if (!std::regex_search(boites, m, motif)) return {-1, -1, -1, -1};
  return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

TEST_F(MoteurPdfTest, TableauSansEnteteEnRetraitEtPiedEnDeuxParties) {
  const json::object cellule{{"texte", "Gauche"}, {"gras", true}, {"fond", "#F8FAFC"}};
  const json::object description{
      {"marges", json::object{{"gauche", 36}, {"haut", 32}, {"droite", 36}, {"bas", 40}}},
      {"contenu",
       json::array{json::object{{"type", "texte"}, {"texte", "Avant"}, {"interligne", 1.5}},
                   json::object{{"type", "tableau"},
                                {"retrait", 24},
                                {"largeurs", json::array{200, 200}},
                                {"lignes", json::array{json::array{cellule, json::object{{"texte", "Un"}}},
                                                       json::array{cellule, json::object{{"texte", "Deux"}}}}}},
                   json::object{{"type", "texte"}, {"texte", "Apres"}}}},
      {"pied", json::object{{"gauche", "Editeur a gauche"}, {"droite", "Page {n} / {total}"}}}};
  const Resultat<std::string> pdf = moteur.rendre(description);
  ASSERT_TRUE(pdf) << pdf.erreur();
  const std::filesystem::path fichier = ecrire(*pdf, "tableau-sans-entete.pdf");
  const std::string texte = executer("pdftotext -layout " + fichier.string() + " -");
  EXPECT_TRUE(std::regex_search(texte, std::regex(R"(Gauche\s+Un\s+Gauche\s+Deux)"))) << texte;
  // No empty header row: the first row starts right under the text, one cell padding (4.8) below.
  EXPECT_LT(boite(fichier, "Gauche")[1] - boite(fichier, "Avant")[3], 10);
  EXPECT_TRUE(std::regex_search(texte, std::regex(R"(Editeur a gauche\s+Page 1 / 1)"))) << texte;
  EXPECT_NEAR(boite(fichier, "Gauche")[0], 36 + 24 + 5, 1.5);  // margin, indent, cell padding
  EXPECT_NEAR(boite(fichier, "Apres")[0], 36, 1.5);            // the indent ends with the table

  json::object tropLong = description;
  tropLong["pied"] = json::object{{"gauche", std::string(201, 'x')}};
  EXPECT_EQ(issue(moteur.rendre(tropLong)), "Pied de page trop long pour le PDF (au plus 200 caractères).");
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

struct Mot {
  std::string texte;
  double x0, y0, x1, y1;
};

//! Every word poppler reads in the PDF, in reading order, with its box.
std::vector<Mot> mots(const std::filesystem::path& pdf) {
  const std::string boites = executer("pdftotext -bbox " + pdf.string() + " -");
  const std::regex motif(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  std::vector<Mot> lus;
  for (auto m = std::sregex_iterator(boites.begin(), boites.end(), motif); m != std::sregex_iterator(); ++m) {
    lus.push_back({(*m)[5], std::stod((*m)[1]), std::stod((*m)[2]), std::stod((*m)[3]), std::stod((*m)[4])});
  }
  return lus;
}

//! A page with 36-point margins holding one column of `largeur` points.
json::object colonne(double largeur, json::object texte) {
  texte["type"] = "texte";
  return {{"marges", json::object{{"gauche", 36}, {"haut", 36}, {"droite", 36}, {"bas", 36}}},
          {"contenu", {{{"type", "colonnes"}, {"colonnes", {{{"largeur", largeur}, {"contenu", {texte}}}}}}}}};
}

TEST_F(MoteurPdfTest, LignesCoupeesAuxEspacesEtAuxSautsDeLigne) {
  // Roboto at 9 points: a line is (1 900 + 500) / 2 048 em high.
  const double ligne = 9 * 2400.0 / 2048;
  {
    const std::filesystem::path fichier =
        ecrire(*moteur.rendre(colonne(300, {{"texte", "Premier paragraphe\nDeuxieme\r\n\r\nQuatrieme"}})), "sauts.pdf");
    const std::vector<Mot> lus = mots(fichier);
    ASSERT_EQ(lus.size(), 4U);
    EXPECT_EQ(lus[1].texte, "paragraphe");
    EXPECT_NEAR(lus[2].y0 - lus[0].y0, ligne, 0.1) << "LF";
    EXPECT_NEAR(lus[3].y0 - lus[2].y0, 2 * ligne, 0.1) << "CR LF, then an empty line";
    for (const std::size_t debut : {0, 2, 3}) EXPECT_NEAR(lus[debut].x0, 36, 0.5) << lus[debut].texte;
  }
  {
    // Words go whole to the next line, none past the column's edge.
    const std::string texte = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
    const std::filesystem::path fichier = ecrire(*moteur.rendre(colonne(60, {{"texte", texte}})), "espaces.pdf");
    const std::vector<Mot> lus = mots(fichier);
    std::string relu;
    std::set<double> lignes;
    for (const Mot& m : lus) {
      relu += (relu.empty() ? "" : " ") + m.texte;
      lignes.insert(m.y0);
      EXPECT_LE(m.x1, 36 + 60 + 0.01) << m.texte;
    }
    EXPECT_EQ(relu, texte);
    EXPECT_GE(lignes.size(), 4U);
  }
}

TEST_F(MoteurPdfTest, MotPlusLongQueSaLigneCoupeEntreSesCaracteres) {
  // Two- and three-byte characters: each line as full as the column allows, every piece whole.
  std::string mot;
  for (int i = 0; i < 20; ++i) mot += "aé€ß";
  const std::filesystem::path fichier = ecrire(*moteur.rendre(colonne(40, {{"texte", mot}})), "mot-coupe.pdf");
  const std::vector<Mot> lus = mots(fichier);
  ASSERT_GE(lus.size(), 5U);
  std::string relu;
  for (std::size_t i = 0; i < lus.size(); ++i) {
    relu += lus[i].texte;
    EXPECT_LE(lus[i].x1, 36 + 40 + 0.01) << lus[i].texte;
    if (i + 1 < lus.size()) {
      EXPECT_GT(lus[i].x1, 36 + 40 - 6) << lus[i].texte << " : la ligne en aurait pris plus";
    }
  }
  EXPECT_EQ(relu, mot);
}

TEST_F(MoteurPdfTest, OctetsQuiNeSontPasDesCaracteresRemplacesSansRefus) {
  // A NUL, a stray byte and a cut-off sequence: the text prints, each replaced by U+FFFD.
  const std::string texte(
      "a\0b\xFF"
      "c\tfin\xE2\x82",
      11);
  const Resultat<std::string> pdf = moteur.rendre(colonne(300, {{"texte", texte}}));
  ASSERT_TRUE(pdf) << pdf.erreur();
  const std::string lu = executer("pdftotext " + ecrire(*pdf, "octets-invalides.pdf").string() + " -");
  EXPECT_EQ(lu.substr(0, lu.find('\n')), "a\uFFFDb\uFFFDc fin\uFFFD\uFFFD");
}

TEST_F(MoteurPdfTest, AlignementDansLaLargeur) {
  struct Cas {
    std::string alignement;
    std::function<double(const Mot&)> position;
    double attendue;
  };
  const std::vector<Cas> cas = {
      {"left", [](const Mot& m) { return m.x0; }, 36},
      {"center", [](const Mot& m) { return (m.x0 + m.x1) / 2; }, 36 + 100},
      {"right", [](const Mot& m) { return m.x1; }, 36 + 200},
  };
  for (const Cas& c : cas) {
    const json::object description =
        colonne(200, {{"texte", "Total\nTotal des montants"}, {"alignement", c.alignement}});
    const std::vector<Mot> lus = mots(ecrire(*moteur.rendre(description), "alignement-" + c.alignement + ".pdf"));
    ASSERT_EQ(lus.size(), 4U) << c.alignement;
    // Each line on its own: the short one and the long one both meet the same edge or centre.
    EXPECT_NEAR(c.position(lus[0]), c.attendue, 0.5) << c.alignement;
    if (c.alignement == "center") {
      EXPECT_NEAR((lus[1].x0 + lus[3].x1) / 2, c.attendue, 0.5);
    } else {
      EXPECT_NEAR(c.position(c.alignement == "left" ? lus[1] : lus[3]), c.attendue, 0.5) << c.alignement;
    }
  }
}

}  // namespace
}  // namespace tavrin
