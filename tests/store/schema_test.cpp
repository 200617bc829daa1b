// The logical schema: names, tables and key paths as the backup, sync packages and peers expect them.

#include "store/schema.hpp"
#include "catalogue/definition.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// Puts ", " between keys but never before the first, so {"id", "cree_le"} gives "id, cree_le" and
// an empty list gives "".
std::string joindre(const std::vector<std::string>& cles) {
  std::string texte;
  for (const std::string& cle : cles) texte += (texte.empty() ? "" : ", ") + cle;
  return texte;
}

TEST(Schema, NomDeLaBase) { EXPECT_EQ(nomBaseDeDonnees(), "tavrin_ com_tavrin_blanvello"); }

// Each module table is expected to have four fixed keys (id, cree_le, est_exemple, est_formation)
// and then four of its own columns.
TEST(Schema, ClesDesTablesDeModules) {
  const std::pair<const char*, const char*> attendues[] = {
      {"depots_tickets_linge",
       "id, cree_le, est_exemple, est_formation, numero_ticket, client_nom, date_retrait_prevue, montant_total"},
      {"atelier_machines_repassage",
       "id, cree_le, est_exemple, est_formation, reference_lot, numero_ticket, poste_machine, operateur_nom"},
      {"clients_pro_contrats",
       "id, cree_le, est_exemple, est_formation, code_client, nom_complet, secteur_pro, montant_attendu"},
      {"stock_produits_entretien_machines",
       "id, cree_le, est_exemple, est_formation, reference_article, designation, categorie_produit, quantite_stock"},
      {"caisse_charges_atelier",
       "id, cree_le, est_exemple, est_formation, reference_mvt, date_mvt, type_mouvement, tiers_nom"},
  };
  // Comparing the joined string checks the order of the keys as well as which keys are present.
  for (const auto& [table, cles] : attendues) EXPECT_EQ(joindre(clesDeTableModule(*moduleParTable(table))), cles);
}

TEST(Schema, UneColonneDejaParmiLesClesFixesNeRevientPas) {
  Module module = *moduleParId("module1");
  // The list holds a fixed key, an empty name, a duplicate and a second fixed key, so the expected
  // result shows which ones are dropped.
  module.colonnes = {"cree_le", "", "statut", "id", "statut", "observations"};
  // Of the six entries, only statut is expected, and only once, after the fixed keys;
  // observations, the last entry, does not appear.
  EXPECT_EQ(joindre(clesDeTableModule(module)), "id, cree_le, est_exemple, est_formation, statut");
}

TEST(Schema, TablesDansLOrdre) {
  std::vector<std::string> noms;
  // Writing each table as name(keys) lets a single string check both the table and its key order.
  for (const TableDeclaree& t : tablesDuSchema()) noms.push_back(t.nom + "(" + joindre(t.cles) + ")");
  ASSERT_EQ(noms.size(), 12u);
  EXPECT_EQ(noms[0], "comptes(id, identifiant, role, actif)");
  EXPECT_EQ(noms[1], "parametres(cle)");
  EXPECT_EQ(noms[2], "journal(id, horodatage, action, cible)");
  EXPECT_EQ(noms[3], "meta(cle)");
  EXPECT_EQ(noms[4], "formation(id, apprenant_id, module_id, etat)");
  // Only the name before '(' is checked here; this table's keys are already pinned by
  // ClesDesTablesDeModules.
  EXPECT_EQ(noms[5].substr(0, noms[5].find('(')), "depots_tickets_linge");
  EXPECT_EQ(noms[10], "tarifs_articles(id, cree_le, est_exemple, est_formation, article, type_service, unite, prix)");
  // A close is found by its day and its status, both indexed: every save of a movement asks.
  EXPECT_EQ(noms[11],
            "clotures_caisse(id, cree_le, est_exemple, est_formation, reference_cloture, date_cloture, statut, "
            "total_attendu)");
}

}  // namespace
}  // namespace tavrin
