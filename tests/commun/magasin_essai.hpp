#pragma once
//! A store on a real database file in a fresh folder, with an environment the test drives; `ouvrir`
//! opens it again as a restart would.

#include "catalogue/definition.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "store/magasin.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace tavrin::test {

//! The sample records of every register, as genererExemples loads them.
inline std::int64_t nombreDExemples() {
  std::int64_t n = 0;
  for (const Module& m : catalogue()) n += static_cast<std::int64_t>(m.exemples.size());
  return n;
}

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
