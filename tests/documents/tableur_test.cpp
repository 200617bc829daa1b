// An exported CSV opened by a real spreadsheet: LibreOffice Calc, headless, reads it with formulas
// evaluated and writes back what each cell shows. A guarded text shows as written; the same text
// written raw beside it proves that the spreadsheet would have computed it.

#include "catalogue/definition.hpp"
#include "commun/dossier_temporaire.hpp"
#include "documents/csv.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tavrin {
namespace {

namespace fs = std::filesystem;

//! Texts a hostile hand could store as a customer's name, each with the form a spreadsheet might
//! take for a formula.
const std::vector<std::string> textesPieges = {
    "=1+1",
    " =1+1",
    "\n=1+1",
    "\t=1+1",
    "\r=1+1",
    "+1+1",
    "-1+1",
    "@SUM(1;1)",
    "\xEF\xBC\x9D"
    "1+1",  // full-width equals sign
    "\xC2\xA0=1+1",
    "\xE2\x80\x8B=1+1",
    "\xEF\xBB\xBF=1+1",
    "\xE2\x88\x92"
    "1+1",
    "'=1+1",
};

//! The cells LibreOffice shows for `csv` (our separator, UTF-8), written back as a CSV it quotes.
std::vector<std::vector<std::string>> affichePar(const fs::path& dossier, const std::string& csv) {
  const fs::path entree = dossier / "export.csv";
  std::ofstream(entree, std::ios::binary) << csv;
  // Its own profile folder: parallel runs and the user's settings stay out of it. Token 13 of the
  // import filter (evaluate formulas) is on, as a person opening the file would have it.
  const std::string commande = "cd '" + dossier.string() + "' && soffice -env:UserInstallation=file://" +
                               (dossier / "profil").string() +
                               " --headless --infilter='CSV:59,34,76,1,,0,false,false,false,false,false,-1,true'"
                               " --convert-to 'csv:Text - txt - csv (StarCalc):59,34,76,1,,0,true,false,true'"
                               " --outdir sortie export.csv >journal.txt 2>&1";
  if (std::system(commande.c_str()) != 0) return {};
  std::ifstream lu(dossier / "sortie" / "export.csv", std::ios::binary);
  std::stringstream texte;
  texte << lu.rdbuf();
  std::vector<std::vector<std::string>> lignes;
  for (const std::string& ligne : lignesCsv(texte.str())) lignes.push_back(decouperLigneCsv(ligne, ';'));
  return lignes;
}

TEST(Tableur, AucunTexteExporteNeDevientUneFormule) {
  ASSERT_EQ(std::system("command -v soffice >/dev/null 2>&1"), 0)
      << "LibreOffice Calc (paquet libreoffice-calc-nogui) est nécessaire à ce test";
  const Module& tickets = *moduleParId("module1");
  std::vector<json::object> fiches;
  for (const std::string& texte : textesPieges) fiches.push_back({{"client_nom", texte}, {"montant_total", 1500}});
  std::vector<const json::object*> pointeurs;
  for (const json::object& fiche : fiches) pointeurs.push_back(&fiche);
  const std::string exporte = ecrireCsv(tickets, pointeurs);

  test::DossierTemporaire dossier;
  const auto cellules = affichePar(dossier.chemin(), exporte);
  ASSERT_EQ(cellules.size(), textesPieges.size() + 1) << "LibreOffice n'a pas relu le fichier";
  const std::vector<std::string>& entete = cellules[0];
  const auto colonne =
      static_cast<std::size_t>(std::find(entete.begin(), entete.end(), "Client ou établissement") - entete.begin());
  ASSERT_LT(colonne, entete.size());
  // What the cell shows is the exported text: the guard's apostrophe taken off, or kept by a
  // spreadsheet that shows it, never a computed value.
  const LectureCsv relu = lireCsv(tickets, exporte, "14/12/2026");
  for (std::size_t i = 0; i < textesPieges.size(); ++i) {
    const std::string& affichee = cellules[i + 1].at(colonne);
    EXPECT_NE(affichee, "2") << "évaluée : " << textesPieges[i];
    EXPECT_NE(affichee.find("1"), std::string::npos) << "évaluée : " << textesPieges[i];
    EXPECT_EQ(relu.fiches.at(i).at("client_nom"), json::value(textesPieges[i]));
  }

  // The same file with the guard taken off: the spreadsheet does compute, so the check above can fail.
  std::string brut = exporte;
  const std::string garde = "'=1+1";
  brut.replace(brut.find(garde), garde.size(), "=1+1");
  test::DossierTemporaire autre;
  const auto calculees = affichePar(autre.chemin(), brut);
  ASSERT_GT(calculees.size(), 1u);
  EXPECT_EQ(calculees[1].at(colonne), "2");
}

}  // namespace
}  // namespace tavrin
