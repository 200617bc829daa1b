// Saving files into the user's documents and opening links.

#include "commandes/fichiers.hpp"
#include "commun/dossier_temporaire.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tavrin {
namespace {

// Each non-ASCII character becomes one "_", whatever its byte count ("ç", "°", the four-byte
// emoji). "/", "\\" and ":" also become "_", and dots and spaces are trimmed at both ends. The
// fallback is returned when nothing is left or when ".." stays inside the name ("a..b.pdf").
// "../x.pdf" survives as "_x.pdf" only because its leading dots are trimmed.
TEST(AssainirNom, Cas) {
  const std::tuple<const char*, const char*, const char*> cas[] = {
      {"", "document-tavrin.pdf", "document-tavrin.pdf"},
      {"a..b.pdf", "document-tavrin.pdf", "document-tavrin.pdf"},
      {"../x.pdf", "document-tavrin.pdf", "_x.pdf"},
      {"Reçu n°5.pdf", "document-tavrin.pdf", "Re_u n_5.pdf"},
      {"   ", "TAVRIN", "TAVRIN"},
      {".Mon.Dossier.", "TAVRIN", "Mon.Dossier"},
      {"C:\\Windows\\x", "f", "C__Windows_x"},
      {"TAVRIN Blanvello Pro", "TAVRIN", "TAVRIN Blanvello Pro"},
      {" . ", "f", "f"},
      {"\xF0\x9F\x98\x80.csv", "f", "_.csv"},
  };
  for (const auto& [texte, repli, attendu] : cas) EXPECT_EQ(assainirNom(texte, repli), attendu) << texte;
}

// Line breaks, spaces, tabs and form feeds are skipped, and "=" padding is optional ("QQ" gives
// "A"). Anything after the first "=" is ignored, even "*". A character outside the standard
// alphabet, including the URL-safe "-", gives nullopt.
TEST(DecoderBase64, Cas) {
  const std::pair<const char*, std::optional<std::string>> cas[] = {
      {"QUJD", "ABC"},         {"QU\nJ\r\nD", "ABC"},  {"", ""},
      {"QUI=", "AB"},          {"QQ==", "A"},          {"QQ", "A"},
      {"QUJD*", std::nullopt}, {"QU-D", std::nullopt}, {"QUJD=ignoré*", "ABC"},
      {" \t\fQUJD ", "ABC"},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(decoderBase64(texte), attendu) << texte;
}

std::string lire(const std::filesystem::path& chemin) {
  std::ifstream entree(chemin, std::ios::binary);
  std::ostringstream texte;
  texte << entree.rdbuf();
  return texte.str();
}

// The name is cleaned and the file goes under base/folder. The returned string is that full path,
// and "QUJD" is decoded to "ABC" before writing.
TEST(EnregistrerFichierLocal, EcritRemplaceEtRefuseSansRienEcrire) {
  test::DossierTemporaire base;
  const auto premier = enregistrerFichierLocal(base.chemin(), "TAVRIN Blanvello Pro", "Reçu n°5.pdf", "QUJD", false);
  ASSERT_TRUE(premier.ok()) << premier.erreur();
  const std::filesystem::path attendu = base.chemin() / "TAVRIN Blanvello Pro" / "Re_u n_5.pdf";
  EXPECT_EQ(*premier, attendu.string());
  EXPECT_EQ(lire(attendu), "ABC");

  // Saving again under the same name overwrites: empty content leaves an empty file at the same
  // path.
  const auto second = enregistrerFichierLocal(base.chemin(), "TAVRIN Blanvello Pro", "Reçu n°5.pdf", "", false);
  EXPECT_EQ(*second, *premier);
  EXPECT_EQ(lire(attendu), "");

  // Invalid base64 is refused before anything touches the disk: the "Autre" folder is never
  // created.
  const auto refuse = enregistrerFichierLocal(base.chemin(), "Autre", "x.pdf", "QUJD*", false);
  ASSERT_FALSE(refuse.ok());
  EXPECT_EQ(refuse.erreur(), "Caractère base64 invalide");
  EXPECT_FALSE(std::filesystem::exists(base.chemin() / "Autre"));
  // Only the saved file is left in the folder: no temporary file behind it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base.chemin() / "TAVRIN Blanvello Pro"),
                          std::filesystem::directory_iterator()),
            1);
}

// A regular file sits where the folder should be, so creating the folder fails. rfind(prefix, 0)
// == 0 is a starts-with check on the error.
TEST(EnregistrerFichierLocal, DossierImpossibleACreer) {
  test::DossierTemporaire base;
  std::ofstream(base.chemin() / "TAVRIN") << "un fichier, pas un dossier";
  const auto resultat = enregistrerFichierLocal(base.chemin(), "TAVRIN", "x.pdf", "QUJD", false);
  ASSERT_FALSE(resultat.ok());
  EXPECT_EQ(resultat.erreur().rfind("Création dossier impossible : ", 0), 0u) << resultat.erreur();
}

TEST(EnregistrerFichierLocal, UnRenommageRefuseDitPourquoiEtNeLaissePasDeFichierCache) {
  test::DossierTemporaire base;
  // A folder already holds the name: the bytes are written aside, then the rename fails.
  std::filesystem::create_directories(base.chemin() / "TAVRIN" / "x.pdf" / "occupe");
  const auto resultat = enregistrerFichierLocal(base.chemin(), "TAVRIN", "x.pdf", "QUJD", false);
  ASSERT_FALSE(resultat.ok());
  const std::string prefixe = "Écriture fichier impossible : ";
  // The error must carry a reason after its prefix. The folder still holds only the blocking
  // directory, so the bytes written aside were removed.
  EXPECT_EQ(resultat.erreur().rfind(prefixe, 0), 0u) << resultat.erreur();
  EXPECT_GT(resultat.erreur().size(), prefixe.size());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(base.chemin() / "TAVRIN"),
                          std::filesystem::directory_iterator()),
            1);
}

// Each of these must be refused: a wrong scheme or case, a host that merely begins with wa.me,
// wa.me only inside a query, or a quote, space, "^" or "|" in the path.
TEST(OuvrirUrlExterne, SeulsLesLiensWhatsAppPassent) {
  const char* refuses[] = {
      "http://wa.me/242061234567",     // unencrypted scheme
      "HTTPS://WA.ME/242061234567",    // case-sensitive
      "https://wa.me.evil.example/x",  // not followed by "/"
      "https://example.com/?https://wa.me/",
      "file:///etc/passwd",
      "https://wa.me/242\"&calc.exe",  // a character outside the URL set
      "https://wa.me/242 06",
      "https://wa.me/242^x|y",
  };
  for (const char* url : refuses) EXPECT_FALSE(ouvrirUrlExterne(url).ok()) << url;
  // A refused link reports this exact sentence.
  EXPECT_EQ(ouvrirUrlExterne("http://wa.me/1").erreur(), "Seule l'ouverture volontaire de WhatsApp est autorisée.");
}

TEST(LireSourceAppareil, JamaisVide) {
  const std::string source = lireSourceAppareil();
  EXPECT_FALSE(source.empty());
}

}  // namespace
}  // namespace tavrin
