// The committed documentation of the host's commands and of the LAN server's routes is generated
// from their tables.

#include "commun/contenu.hpp"
#include "lan/routes.hpp"
#include "pont/commandes.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(DocumentationHote, LaDocumentationDesCommandesEstAJour) {
  EXPECT_EQ(test::lireFichierDuDepot("docs/commandes-hote.md"), documentationDesCommandes())
      << "Régénérer : build/tavrin --doc-commandes > docs/commandes-hote.md";
}

TEST(DocumentationHote, LaTableDesRoutesWifiEstAJour) {
  EXPECT_EQ(test::lireFichierDuDepot("docs/routes-wifi.md"), lan::documentationDesRoutes())
      << "Régénérer : cmake --build build --target fichiers-generes";
}

}  // namespace
}  // namespace tavrin
