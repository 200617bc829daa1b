// When the phone layout rewrites stored display values: only desktop defaults nobody chose, and
// only on a phone. The values read in every case are in tests/cas/coeur.json.

#include "shell/affichage.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

TEST(PreferencesAffichage, ReecritureSeulementDesValeursDuBureauNonChoisiesSurTelephone) {
  struct Cas {
    const char* nom;
    const char* stocke;
    bool telephone;
    bool reecrit;
  };
  for (const Cas& c : {
           Cas{"44/8 non choisis sur téléphone", R"({"hauteurChampPx":44,"espacementLibellePx":8})", true, true},
           Cas{"44/8 choisis sur téléphone",
               R"({"hauteurChampPx":44,"espacementLibellePx":8,"personnaliseParUtilisateur":true})", true, false},
           Cas{"44/8 sur le bureau", R"({"hauteurChampPx":44,"espacementLibellePx":8})", false, false},
           Cas{"44 et écart absent, lu 44/2 sur téléphone", R"({"hauteurChampPx":44})", true, false},
           Cas{"rien de stocké sur téléphone", "null", true, false},
           Cas{"drapeau qui n'est pas un booléen",
               R"({"hauteurChampPx":44,"espacementLibellePx":8,"personnaliseParUtilisateur":"oui"})", true, true},
       }) {
    SCOPED_TRACE(c.nom);
    const json::value stocke = json::parse(c.stocke);
    const LectureAffichage lue = lirePreferencesAffichage(nullptr, &stocke, c.telephone);
    EXPECT_EQ(lue.aReecrire.has_value(), c.reecrit);
  }
}

}  // namespace
}  // namespace tavrin
