// The lists of a phone run over the tables kept inside the core: each page must be the one the
// same arguments give over the records sent along, whatever the search, filter, sort and page.

#include "appel/appel.hpp"
#include "catalogue/definition.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

json::array tickets(int nombre) {
  const Module& depots = *moduleParId("module1");
  const char* noms[] = {"Mme Ngoma", "M. Mabiala", "Hôtel Élégance", "Okemba"};
  const char* statuts[] = {"Déposé", "Prêt pour retrait", "En lavage machine"};
  json::array fiches;
  for (int i = 0; i < nombre; ++i) {
    json::object fiche = depots.exemples.at(static_cast<std::size_t>(i) % depots.exemples.size()).as_object();
    fiche["id"] = "t" + std::to_string(i);
    fiche["client_nom"] = std::string(noms[i % 4]) + " " + std::to_string(i);
    fiche["statut"] = statuts[i % 3];
    fiche["montant_total"] = 1000 * (i % 7);
    // Ties on purpose: the order among equal instants must be the same on both sides.
    fiche["modifie_le"] = "2026-12-0" + std::to_string(1 + i % 5) + "T08:00:00.000Z";
    fiches.emplace_back(std::move(fiche));
  }
  return fiches;
}

TEST(ListeGardee, MemePageQueSurLesFichesEnvoyees) {
  const json::array fiches = tickets(40);
  ASSERT_TRUE(appelerJson("garderTable", json::object{{"table", "depots_tickets_linge"}, {"fiches", fiches}})
                  .at("ok")
                  .as_bool());
  const struct {
    const char* nom;
    json::object args;
  } cas[] = {
      {"tout", {}},
      {"recherche sans accents", {{"recherche", "hotel elegance"}}},
      {"filtre de statut", {{"filtre", "Prêt pour retrait"}}},
      {"tri par montant décroissant", {{"tri", {{"colonne", "montant_total"}, {"sens", "desc"}}}}},
      {"tri par nom", {{"tri", {{"colonne", "client_nom"}, {"sens", "asc"}}}, {"recherche", "ngoma"}}},
      {"lecture seule", {{"peutEcrire", false}}},
      {"rien", {{"recherche", "introuvable"}}},
  };
  for (const auto& c : cas) {
    json::object envoye = c.args;
    envoye["module"] = "module1";
    envoye["fiches"] = fiches;
    const json::object attendu = appelerJson("calculerListe", envoye);
    json::object garde = c.args;
    garde["module"] = "module1";
    garde["debut"] = 5;
    garde["nombre"] = 10;
    garde["identifiants"] = true;
    const json::object page = appelerJson("listeGardee", garde);
    ASSERT_TRUE(page.at("ok").as_bool()) << c.nom << json::serialize(page);
    EXPECT_EQ(page.at("ids"), attendu.at("ids")) << c.nom;
    EXPECT_EQ(page.at("total").to_number<std::size_t>(), attendu.at("ids").as_array().size()) << c.nom;
    for (const char* membre : {"entete", "indicateurs", "totalTelephone"}) {
      EXPECT_EQ(page.at(membre), attendu.at(membre)) << c.nom << " " << membre;
    }
    const json::array& ids = attendu.at("ids").as_array();
    const json::array& lignes = page.at("lignes").as_array();
    ASSERT_EQ(lignes.size(), std::min<std::size_t>(10, ids.size() > 5 ? ids.size() - 5 : 0)) << c.nom;
    for (std::size_t i = 0; i < lignes.size(); ++i) EXPECT_EQ(lignes[i].at("id"), ids[5 + i]) << c.nom;
  }
  // A table kept anew replaces the old one; a table never kept is empty.
  appelerJson("garderTable", json::object{{"table", "depots_tickets_linge"}, {"fiches", tickets(3)}});
  EXPECT_EQ(appelerJson("listeGardee", json::object{{"module", "module1"}}).at("total"), 3);
  EXPECT_EQ(appelerJson("listeGardee", json::object{{"module", "module5"}}).at("total"), 0);
  EXPECT_FALSE(appelerJson("garderTable", json::object{{"table", "x"}, {"fiches", json::array{1}}}).at("ok").as_bool());
}

}  // namespace
}  // namespace tavrin
