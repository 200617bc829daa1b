// What the Windows window and installer rely on, checked where it does not need Windows: when the
// program ends, how a command line is quoted, and the firewall rule it asks netsh for.

#include "fenetre/veille_fenetre.hpp"
#include "platform/systeme.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(VeilleFenetre, LeProgrammeFinitPeuApresLaDernierePageSaufSiLePartageEstActif) {
  VeilleFenetre veille(5'000, 120'000, 0);
  // The browser takes its time to show the first page.
  EXPECT_FALSE(veille.doitFinir(60'000, 0, false));
  EXPECT_FALSE(veille.doitFinir(61'000, 1, false));
  // A reload closes the stream for a moment.
  EXPECT_FALSE(veille.doitFinir(64'000, 0, false));
  EXPECT_FALSE(veille.doitFinir(65'000, 1, false));
  EXPECT_FALSE(veille.doitFinir(69'999, 0, false));
  EXPECT_TRUE(veille.doitFinir(70'000, 0, false));

  // The phones are served: the program stays without a window, and a new window gets its time.
  VeilleFenetre partage(5'000, 120'000, 0);
  EXPECT_FALSE(partage.doitFinir(1'000, 1, true));
  EXPECT_FALSE(partage.doitFinir(600'000, 0, true));
  partage.fenetreDemandee(600'000);
  EXPECT_FALSE(partage.doitFinir(700'000, 0, false));
  EXPECT_TRUE(partage.doitFinir(720'000, 0, false));

  // A browser that never shows the page does not keep the program forever.
  VeilleFenetre jamais(5'000, 120'000, 0);
  EXPECT_FALSE(jamais.doitFinir(119'999, 0, false));
  EXPECT_TRUE(jamais.doitFinir(120'000, 0, false));
}

TEST(LigneDeCommandeWindows, ChaqueArgumentSeRelitTelQuel) {
  struct Cas {
    std::vector<std::string> arguments;
    std::string ligne;
  };
  const Cas cas[] = {
      {{"msedge.exe", "--app=http://127.0.0.1:47819/ouvrir?code=ab"},
       "msedge.exe --app=http://127.0.0.1:47819/ouvrir?code=ab"},
      {{R"(C:\Program Files (x86)\Edge\msedge.exe)"}, R"("C:\Program Files (x86)\Edge\msedge.exe")"},
      {{R"(--user-data-dir=C:\Users\Awa Ba\AppData\)"}, R"("--user-data-dir=C:\Users\Awa Ba\AppData\\")"},
      {{R"(dit "bonjour")"}, R"("dit \"bonjour\"")"},
      {{R"(a\\"b c)"}, R"("a\\\\\"b c")"},
      {{R"(C:\dossier\sans\espace)"}, R"(C:\dossier\sans\espace)"},
      {{"", "x"}, R"("" x)"},
  };
  for (const Cas& c : cas) EXPECT_EQ(ligneDeCommandeWindows(c.arguments), c.ligne) << c.ligne;
}

TEST(PareFeu, LaRegleOuvreLesPortsDuPartageAuProgrammeSeulSurLesReseauxPrives) {
  const std::string ajout = ligneDeCommandeWindows(
      argumentsPareFeu(false, R"(C:\Users\Awa Ba\AppData\Local\Programs\TAVRIN Blanvello Pro\tavrin.exe)"));
  EXPECT_EQ(ajout, R"(advfirewall firewall add rule "name=TAVRIN Blanvello Pro - partage Wi-Fi" dir=in action=allow )"
                   R"(protocol=TCP localport=47820-47829 remoteip=localsubnet profile=private,domain )"
                   R"("program=C:\Users\Awa Ba\AppData\Local\Programs\TAVRIN Blanvello Pro\tavrin.exe" enable=yes)");
  EXPECT_EQ(ligneDeCommandeWindows(argumentsPareFeu(true, "tavrin.exe")),
            R"(advfirewall firewall delete rule "name=TAVRIN Blanvello Pro - partage Wi-Fi")");
}

}  // namespace
}  // namespace tavrin
