// The committed documentation of the host's commands is generated from the command table.

#include "commun/contenu.hpp"
#include "pont/commandes.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(DocumentationHote, LaDocumentationDesCommandesEstAJour) {
  EXPECT_EQ(test::lireFichierDuDepot("docs/commandes-hote.md"), documentationDesCommandes())
      << "Régénérer : build/tavrin --doc-commandes > docs/commandes-hote.md";
}

}  // namespace
}  // namespace tavrin
