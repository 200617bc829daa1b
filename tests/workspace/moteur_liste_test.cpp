// The principal's list engine gives exactly what the core's list rules give (the phones compute
// with those), on a varied register, and follows the store's writes.

#include "workspace/moteur_liste.hpp"
#include "catalogue/regles.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tavrin {
namespace {

// Fixture holding a store in a temporary folder, driven by a fake environment whose clock the
// tests move by hand.
class MoteurListeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store is opened on the fixture's own folder and environment, so every test starts from
    // an empty store.
    magasin = std::move(Magasin::ouvrir(dossier.chemin(), environnement)).valeur();
    // Generating examples for "p" must yield 15 records; three of them land in module1's list,
    // which is why the list later counts 303 rather than 300.
    ASSERT_EQ(*magasin->genererExemples("p"), 15);
    // 300 tickets with repeated and accented names, equal amounts and dates, so that ties matter.
    std::mt19937 hasard(42);
    const char* clients[] = {"Élodie Mabiala", "elodie mabiala", "Zoé", "Hôtel du Fleuve", "hotel du fleuve", "Abel"};
    const char* statuts[] = {"Prêt pour retrait", "En lavage machine", "Annulée", "Retiré & Soldé"};
    for (int i = 0; i < 300; ++i) {
      // Steps of 0, 1 or 2 give some records identical modification instants, which tests how ties
      // are broken when sorting by modification.
      environnement.avancer(static_cast<std::int64_t>(hasard() % 3));  // equal instants happen
      // Only 50 ticket numbers are drawn for 300 records, so many tickets repeat; dates run from
      // day 10 to 27 of months 01 to 09.
      json::object fiche{{"numero_ticket", "DEP-" + std::to_string(hasard() % 50)},
                         {"client_nom", clients[hasard() % 6]},
                         {"date_retrait_prevue",
                          std::to_string(10 + hasard() % 18) + "/0" + std::to_string(1 + hasard() % 9) + "/2026"},
                         {"quantite", static_cast<int>(hasard() % 5)},
                         {"prix_unitaire", 500 * static_cast<int>(hasard() % 4)},
                         {"montant_verse", 1000 * static_cast<int>(hasard() % 3)},
                         {"statut", statuts[hasard() % 4]},
                         {"designation", i % 7 == 0 ? "Costume élégant" : "Linge"}};
      // Derived fields are filled by the core's calculerChamps before writing, so the engine and
      // the reference see the same stored values.
      ASSERT_TRUE(
          magasin->enregistrerFiche("depots_tickets_linge", calculerChamps(*moduleParId("module1"), fiche), "p").ok());
    }
  }

  test::DossierTemporaire dossier;
  test::EnvironnementFictif environnement;
  std::unique_ptr<Magasin> magasin;
};

// Checks 6 searches × 4 filters × 6 sorts, 144 cases, against lignesAffichees and
// evaluerIndicateurs applied to the raw records.
TEST_F(MoteurListeTest, MemesLignesQueLesReglesDuCoeur) {
  MoteurListe moteur(*magasin);
  const Module& depots = *moduleParId("module1");
  const json::array toutes = *magasin->lireFiches("depots_tickets_linge");
  std::vector<const json::object*> fiches;
  for (const json::value& f : toutes) fiches.push_back(&f.get_object());
  // The reference receives records in modification order, the same base order the engine starts
  // from.
  ordonnerParModification(fiches);

  for (const char* recherche : {"", "elodie", "HOTEL", "costume", "true", "dep-1"}) {
    for (const char* filtre : {"TOUS", "Annulée", "Prêt pour retrait", "En séchage"}) {
      for (const Tri& tri : {Tri{}, Tri{"client_nom", false}, Tri{"client_nom", true}, Tri{"montant_total", true},
                             Tri{"date_retrait_prevue", false}, Tri{"quantite", true}}) {
        SCOPED_TRACE(std::string(recherche) + " / " + filtre + " / " + tri.colonne + (tri.descendant ? " desc" : ""));
        // A page of 10 000 starting at 0 covers every matching row, so order and total can be
        // compared in full.
        RequeteListe requete{"module1", recherche, filtre, tri, false, 0, 10'000};
        const PageListe page = *moteur.vue(requete);
        const std::vector<std::size_t> attendues = lignesAffichees(depots, fiches, filtre, recherche, tri);
        ASSERT_EQ(page.total, attendues.size());
        for (std::size_t k = 0; k < attendues.size(); ++k) {
          ASSERT_EQ(page.lignes[k].at("id"), fiches[attendues[k]]->at("id")) << "ligne " << k;
        }
        std::vector<const json::object*> affichees;
        for (std::size_t i : attendues) affichees.push_back(fiches[i]);
        // Indicators are recomputed over the displayed rows only, so a filter or search must
        // change them.
        const auto indicateurs = evaluerIndicateurs(depots, affichees);
        for (std::size_t k = 0; k < indicateurs.size(); ++k) {
          EXPECT_EQ(page.indicateurs[k].at("valeur"), valeurNombre(indicateurs[k].valeur)) << indicateurs[k].libelle;
        }
      }
    }
  }
}

TEST_F(MoteurListeTest, PagesEtEcrituresSuivies) {
  MoteurListe moteur(*magasin);
  // Requests 5 rows starting at row 10, while the total still counts every match.
  RequeteListe requete{"module1", "", "TOUS", {}, false, 10, 5};
  const PageListe premiere = *moteur.vue(requete);
  EXPECT_EQ(premiere.total, 303u);
  EXPECT_EQ(premiere.lignes.size(), 5u);
  EXPECT_EQ(premiere.entete, "303 éléments");

  // Moving the clock a minute ahead makes the new record strictly the most recent.
  environnement.avancer(60'000);
  ASSERT_TRUE(
      magasin->enregistrerFiche("depots_tickets_linge", json::object{{"id", "neuve"}, {"designation", "Rideaux"}}, "p")
          .ok());
  requete.debut = 0;
  const PageListe apres = *moteur.vue(requete);
  EXPECT_EQ(apres.total, 304u);
  EXPECT_EQ(apres.lignes[0].at("id"), "neuve");  // newest first
  ASSERT_TRUE(magasin->supprimerFiches("depots_tickets_linge", json::array{"neuve"}, "p").ok());
  // The same engine reflects the deletion without being rebuilt.
  EXPECT_EQ(moteur.vue(requete)->total, 303u);

  requete.recherche = "aucune fiche ne contient ce texte";
  // Zero matches gives the singular header word.
  EXPECT_EQ(moteur.vue(requete)->entete, "0 élément");
  EXPECT_FALSE(moteur.vue(RequeteListe{"module9"}).ok());
}

TEST_F(MoteurListeTest, LesExemplesSeulsDonnentLeursChiffres) {
  MoteurListe moteur(*magasin);
  const PageListe stock = *moteur.vue(RequeteListe{"module4"});
  // A list holding only examples marks its header with "(exemples)".
  EXPECT_EQ(stock.entete, "3 éléments (exemples)");
  EXPECT_EQ(stock.indicateurs[0].at("texte"), "263 000 FCFA");
  EXPECT_TRUE(stock.totalTelephone.empty());
  const PageListe depots = *moteur.vue(RequeteListe{"module1", "BLV-2026"});
  // Three example records match "BLV-2026"; the phone total row has a count label, a formatted sum
  // and an empty third cell.
  EXPECT_EQ(depots.totalTelephone, (json::array{"Total (3)", "70 050 FCFA", ""}));
}

}  // namespace
}  // namespace tavrin
