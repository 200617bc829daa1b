// The reference cases of the core, played through appeler exactly as a page calls it. The
// WebAssembly runner (e2e/coeur.test.mjs) plays the same file.

#include "appel/appel.hpp"
#include "commun/contenu.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

const json::object& fichierDesCas() {
  static const json::value fichier = json::parse(test::lireFichierDuDepot("tests/cas/coeur.json"));
  return fichier.get_object();
}

json::value jouer(const json::object& cas) {
  const std::string nom(cas.at("operation").get_string());
  const std::string arguments = cas.contains("argumentsTexte") ? std::string(cas.at("argumentsTexte").get_string())
                                                               : json::serialize(cas.at("arguments"));
  return json::parse(appeler(nom, arguments));
}

TEST(CasDeReference, ChaqueCasDonneLeResultatAttendu) {
  for (const json::value& cas : fichierDesCas().at("cas").get_array()) {
    const json::object& c = cas.get_object();
    SCOPED_TRACE(std::string(c.at("nom").get_string()));
    EXPECT_EQ(test::difference(c.at("attendu"), jouer(c)), "");
  }
}

// The key figures of the fifteen samples, from the catalogue's samples through calculerChamps and
// evaluerIndicateurs, as a page computes them.
TEST(CasDeReference, ChiffresClesDesExemples) {
  const json::value catalogue = json::parse(appeler("catalogue", "{}"));
  for (const json::value& definition : catalogue.at("modules").get_array()) {
    const std::string id(definition.at("id").get_string());
    SCOPED_TRACE(id);
    json::array fiches;
    for (const json::value& exemple : definition.at("exemples").get_array()) {
      json::value calcule =
          json::parse(appeler("calculerChamps", json::serialize(json::object{{"module", id}, {"valeurs", exemple}})));
      json::object fiche = calcule.at("valeurs").get_object();
      fiche["est_exemple"] = true;
      fiches.emplace_back(std::move(fiche));
    }
    const json::value resultat =
        json::parse(appeler("evaluerIndicateurs", json::serialize(json::object{{"module", id}, {"fiches", fiches}})));
    json::array attendu;
    for (const json::value& ligne : fichierDesCas().at("chiffresDesExemples").at(id).get_array()) {
      attendu.emplace_back(json::object{{"libelle", ligne.at(0)}, {"texte", ligne.at(1)}});
    }
    EXPECT_EQ(test::difference(json::object{{"ok", true}, {"indicateurs", attendu}}, resultat), "");
  }
}

}  // namespace
}  // namespace tavrin
