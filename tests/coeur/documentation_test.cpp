// The committed documentation of the core's operations is generated from the dispatcher's own
// table; this keeps the two from drifting apart.

#include "appel/appel.hpp"
#include "commun/contenu.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(Documentation, LaDocumentationDesOperationsEstAJour) {
  EXPECT_EQ(test::lireFichierDuDepot("docs/operations-coeur.md"), documentationDesOperations())
      << "Régénérer : build/core/tavrin-doc-operations docs/operations-coeur.md";
}

TEST(Documentation, ChaqueOperationDeclareUnTraitementEtDesArgumentsUniques) {
  for (const Operation& operation : operationsDuCoeur()) {
    SCOPED_TRACE(std::string(operation.nom));
    EXPECT_NE(operation.traitement, nullptr);
    for (std::size_t i = 0; i < operation.arguments.size(); ++i) {
      for (std::size_t j = i + 1; j < operation.arguments.size(); ++j) {
        EXPECT_NE(operation.arguments[i].nom, operation.arguments[j].nom);
      }
    }
  }
}

}  // namespace
}  // namespace tavrin
