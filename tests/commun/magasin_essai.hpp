#pragma once
//! A store on a real database file in a fresh folder, with an environment the test drives; `ouvrir`
//! opens it again as a restart would.

#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "store/magasin.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tavrin::test {

class MagasinEssai : public ::testing::Test {
 protected:
  void SetUp() override { ouvrir(); }
  void ouvrir() {
    magasin.reset();
    auto ouvert = Magasin::ouvrir(dossier.chemin() / "donnees", environnement);
    ASSERT_TRUE(ouvert.ok()) << ouvert.erreur();
    magasin = std::move(ouvert).valeur();
  }

  DossierTemporaire dossier;
  EnvironnementFictif environnement;
  std::unique_ptr<Magasin> magasin;
};

}  // namespace tavrin::test
