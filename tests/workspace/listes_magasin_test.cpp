// The list engine fed from the principal's store gives exactly what it gives a phone fed with the
// same records as they travel (calculerListe), and both show the rows the list's rules written
// plainly choose and order, in every register and on the training records too; the engine follows
// the store's writes.

#include "workspace/listes_magasin.hpp"
#include "appel/appel.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "commun/magasin_essai.hpp"
#include "workspace/liste.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace tavrin {
namespace {

//! A value of the field's kind with the oddities that an import or an older device brings: numbers
//! written as text (fractions and non-numbers among them), empty texts, statuses outside the list.
json::value valeurAuHasard(const Champ& champ, std::mt19937& hasard) {
  static const char* const textes[] = {"Élodie Mabiala",  "elodie mabiala", "Zoé", "Hôtel du Fleuve",
                                       "hotel du fleuve", "Abel",           ""};
  static const char* const nombresEnTexte[] = {"2500", "0.1", "0.2", "0.4", " 1500 ", "abc", ""};
  switch (champ.type) {
    case TypeChamp::date: {
      if (hasard() % 8 == 0) return "";
      const unsigned jour = 10 + hasard() % 18;
      const unsigned mois = 1 + hasard() % 9;
      return json::value(std::to_string(jour) + "/0" + std::to_string(mois) + "/2026");
    }
    case TypeChamp::select:
    case TypeChamp::statut: {
      std::vector<std::string_view> choix = champ.options;
      if (champ.type == TypeChamp::statut) choix.insert(choix.end(), {"Annulée", "Annulée", "Hors liste"});
      return json::value(choix[hasard() % choix.size()]);
    }
    case TypeChamp::entier:
    case TypeChamp::montant:
    case TypeChamp::calcule:
      if (hasard() % 4 == 0) return nombresEnTexte[hasard() % 7];
      return 500 * static_cast<int>(hasard() % 5);
    default: return textes[hasard() % 7];
  }
}

//! The list's rules written plainly, for the engine to be held to: newest modification first,
//! the status filter, the search in the normalised texts, then a stable sort by the column's key.
std::vector<json::value> idsDeReference(const Module& module, const json::array& fiches, std::string_view recherche,
                                        std::string_view filtre, const Tri& tri) {
  const auto texte = [](const json::object& f, std::string_view cle) {
    const json::value* v = f.if_contains(cle);
    return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
  };
  std::vector<const json::object*> lignes;
  for (const json::value& f : fiches) {
    if (f.is_object()) lignes.push_back(&f.get_object());
  }
  std::stable_sort(lignes.begin(), lignes.end(), [&](const json::object* a, const json::object* b) {
    return texte(*a, "modifie_le") > texte(*b, "modifie_le");
  });
  const Champ* statut = module.champ("statut");
  const bool filtrer = !filtre.empty() && filtre != "TOUS" && statut != nullptr && statut->type == TypeChamp::statut;
  const std::string cherche = normaliserRecherche(recherche);
  std::erase_if(lignes, [&](const json::object* f) {
    if (filtrer && texte(*f, "statut") != filtre) return true;
    return !cherche.empty() && texteDeRecherche(*f).find(cherche) == std::string::npos;
  });
  if (!tri.colonne.empty()) {
    const GenreTri genre = genreTri(module.champ(tri.colonne));
    std::stable_sort(lignes.begin(), lignes.end(), [&](const json::object* a, const json::object* b) {
      const CleTri ka = cleTri(module, tri.colonne, *a);
      const CleTri kb = cleTri(module, tri.colonne, *b);
      int c = 0;
      if (genre == GenreTri::nombre) c = ka.nombre < kb.nombre ? -1 : (ka.nombre > kb.nombre ? 1 : 0);
      if (genre == GenreTri::date) c = ka.texte.compare(kb.texte);
      if (genre == GenreTri::texte) c = comparerFrancais(ka.texte, kb.texte);
      return tri.descendant ? c > 0 : c < 0;
    });
  }
  std::vector<json::value> ids;
  for (const json::object* f : lignes) ids.push_back(f->contains("id") ? f->at("id") : json::value(""));
  return ids;
}

class ListesMagasinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    magasin = std::move(Magasin::ouvrir(dossier.chemin(), environnement)).valeur();
    ASSERT_EQ(*magasin->genererExemples("p"), test::nombreDExemples());
    std::mt19937 hasard(42);
    // 300 tickets with repeated and accented names, equal amounts and dates, so that ties matter.
    const char* clients[] = {"Élodie Mabiala", "elodie mabiala", "Zoé", "Hôtel du Fleuve", "hotel du fleuve", "Abel"};
    const char* statuts[] = {"Prêt pour retrait", "En lavage machine", "Annulée", "Retiré & Soldé"};
    for (int i = 0; i < 300; ++i) {
      environnement.avancer(static_cast<std::int64_t>(hasard() % 3));  // equal instants happen
      json::object fiche{{"numero_ticket", "DEP-" + std::to_string(hasard() % 50)},
                         {"client_nom", clients[hasard() % 6]},
                         {"date_retrait_prevue",
                          std::to_string(10 + hasard() % 18) + "/0" + std::to_string(1 + hasard() % 9) + "/2026"},
                         {"quantite", static_cast<int>(hasard() % 5)},
                         {"prix_unitaire", 500 * static_cast<int>(hasard() % 4)},
                         {"montant_verse", 1000 * static_cast<int>(hasard() % 3)},
                         {"statut", statuts[hasard() % 4]},
                         {"designation", i % 7 == 0 ? "Costume élégant" : "Linge"}};
      // Written by a manager: a ticket handed over with a balance due is among them.
      ASSERT_TRUE(magasin
                      ->enregistrerFiche("depots_tickets_linge", calculerChamps(*moduleParId("module1"), fiche),
                                         Signataire("p", true))
                      .ok());
    }
    // In every register: records with missing fields, numbers as text, stored computed values
    // that were never recomputed, one record without any field, and one in six in training.
    std::map<std::string_view, json::array> recues;
    for (const Module& module : catalogue()) {
      for (int i = 0; i < 48; ++i) {
        environnement.avancer(static_cast<std::int64_t>(hasard() % 3));
        json::object fiche;
        for (const Champ& champ : module.champs) {
          if (hasard() % 10 != 0) fiche[champ.cle] = valeurAuHasard(champ, hasard);
        }
        if (hasard() % 4 != 0) fiche = calculerChamps(module, fiche);
        if (module.ecritParSesActions) {
          // Closes are written by their own action only: these arrive as another PC's package.
          if (i % 6 == 0) continue;
          fiche["id"] = "recue-" + std::to_string(i);
          recues[module.table].emplace_back(std::move(fiche));
          continue;
        }
        ASSERT_TRUE(magasin->enregistrerFiche(module.table, fiche, Signataire("p", true), i % 6 == 0).ok());
      }
      if (module.ecritParSesActions) {
        recues[module.table].emplace_back(json::object{{"id", "recue-vide"}});
        ASSERT_TRUE(magasin->fusionnerFichesRecues(module.table, recues[module.table], "p").ok());
        continue;
      }
      ASSERT_TRUE(magasin->enregistrerFiche(module.table, json::object{}, "p").ok());
    }
  }

  //! Empty when the engine's page shows what a phone's list shows (the core's calculerListe) for
  //! the same records and the same choices; else the first difference.
  std::string ecart(ListesMagasin& moteur, const Module& module, bool formation, std::string_view recherche,
                    std::string_view filtre, const Tri& tri) {
    const RequeteListe requete{
        std::string(module.id), std::string(recherche), std::string(filtre), tri, formation, 0, 100'000};
    const PageListe page = *moteur.vue(requete);
    json::object& arguments = argumentsDuCoeur(module, formation);
    arguments["recherche"] = recherche;
    arguments["filtre"] = filtre;
    arguments.erase("tri");
    if (!tri.colonne.empty()) arguments["tri"] = {{"colonne", tri.colonne}, {"sens", tri.descendant ? "desc" : "asc"}};
    const json::object attendu = appelerJson("calculerListe", arguments);
    const json::array& ids = attendu.at("ids").get_array();
    const std::vector<json::value> reference =
        idsDeReference(module, arguments.at("fiches").get_array(), recherche, filtre, tri);
    if (std::vector<json::value>(ids.begin(), ids.end()) != reference) return "ordre ou choix des lignes (référence)";
    if (page.total != ids.size() || page.lignes.size() != ids.size()) {
      return "lignes : " + std::to_string(page.total) + " au lieu de " + std::to_string(ids.size());
    }
    for (std::size_t k = 0; k < ids.size(); ++k) {
      if (page.lignes[k].at("id") != ids[k]) return "ligne " + std::to_string(k);
    }
    if (page.entete != attendu.at("entete").get_string()) return "en-tête « " + page.entete + " »";
    if (json::value(page.indicateurs) != attendu.at("indicateurs")) {
      return "chiffres clés " + json::serialize(page.indicateurs) + " au lieu de " +
             json::serialize(attendu.at("indicateurs"));
    }
    if (json::value(page.totalTelephone) != attendu.at("totalTelephone")) return "ligne de total";
    return {};
  }

  //! The arguments of the core's list for a register, its records read once from the store.
  json::object& argumentsDuCoeur(const Module& module, bool formation) {
    json::object& arguments = arguments_[{std::string(module.id), formation}];
    if (arguments.empty()) {
      arguments = {{"module", module.id}, {"fiches", *magasin->lireFiches(module.table, formation)}};
    }
    return arguments;
  }

  test::DossierTemporaire dossier;
  test::EnvironnementFictif environnement;
  std::unique_ptr<Magasin> magasin;
  std::map<std::pair<std::string, bool>, json::object> arguments_;
};

TEST_F(ListesMagasinTest, MemesPagesQueLaListeDuCoeurDansChaqueModule) {
  ListesMagasin moteur(*magasin);
  std::vector<std::string> ecarts;
  for (const Module& module : catalogue()) {
    std::vector<Tri> tris = {Tri{}, Tri{std::string(module.triDefaut.colonne), module.triDefaut.sens == "desc"}};
    for (std::string_view colonne : module.colonnes) {
      tris.push_back({std::string(colonne), false});
      tris.push_back({std::string(colonne), true});
    }
    for (bool formation : {false, true}) {
      for (const char* recherche : {"", "elodie", "HOTEL", "true"}) {
        for (const char* filtre : {"TOUS", "Annulée", "Hors liste", "Inconnu"}) {
          for (const Tri& tri : tris) {
            const std::string difference = ecart(moteur, module, formation, recherche, filtre, tri);
            if (difference.empty()) continue;
            ecarts.push_back(std::string(module.id) + (formation ? " formation" : "") + " / « " + recherche + " » / " +
                             filtre + " / " + tri.colonne + (tri.descendant ? " desc" : "") + " : " + difference);
          }
        }
      }
      // Each status of the list as a filter, without search or sort.
      for (const Champ& champ : module.champs) {
        if (champ.type != TypeChamp::statut) continue;
        for (std::string_view statut : champ.options) {
          const std::string difference = ecart(moteur, module, formation, "", statut, {});
          if (!difference.empty())
            ecarts.push_back(std::string(module.id) + " / " + std::string(statut) + " : " + difference);
        }
      }
    }
  }
  EXPECT_TRUE(ecarts.empty()) << ecarts.size() << " pages différentes, dont : " << ecarts.front();
}

// A balance is the sum of the entries minus the sum of the exits, as the cash register's cards
// read; adding each movement's signed amount in turn rounds differently once amounts have
// fractions (an import brings "0.1"), and the card would then read 0 on the PC and -1 on a phone.
TEST_F(ListesMagasinTest, UnSoldeSuitLaRegleDuCoeur) {
  ListesMagasin moteur(*magasin);
  const Module& caisse = *moduleParId("module5");
  // Saved oldest first: the list shows the entry, then 0.2 out, then 0.4 out.
  for (const auto& [type, montant] : {std::pair{"Sortie — Eau, électricité & carburant groupe", "0.4"},
                                      std::pair{"Sortie — Achats lessives, détachants & housses", "0.2"},
                                      std::pair{"Entrée — Encaissements comptoir particuliers", "0.1"}}) {
    environnement.avancer(1);
    ASSERT_TRUE(magasin
                    ->enregistrerFiche(caisse.table,
                                       json::object{{"type_mouvement", type},
                                                    {"montant_mvt", montant},
                                                    {"statut", "Validé"},
                                                    {"libelle_operation", "Fraction importée"}},
                                       "p", true)
                    .ok());
  }
  EXPECT_EQ(ecart(moteur, caisse, true, "fraction", "TOUS", {}), "");
  EXPECT_EQ(ecart(moteur, caisse, true, "fraction", "TOUS", {"montant_mvt", true}), "");
}

TEST_F(ListesMagasinTest, PagesEtEcrituresSuivies) {
  ListesMagasin moteur(*magasin);
  RequeteListe requete{"module1", "", "TOUS", {}, false, 10, 5};
  const PageListe premiere = *moteur.vue(requete);
  EXPECT_EQ(premiere.total, 344u);
  EXPECT_EQ(premiere.lignes.size(), 5u);
  EXPECT_EQ(premiere.entete, "344 éléments");

  environnement.avancer(60'000);
  ASSERT_TRUE(
      magasin->enregistrerFiche("depots_tickets_linge", json::object{{"id", "neuve"}, {"designation", "Rideaux"}}, "p")
          .ok());
  requete.debut = 0;
  const PageListe apres = *moteur.vue(requete);
  EXPECT_EQ(apres.total, 345u);
  EXPECT_EQ(apres.lignes[0].at("id"), "neuve");  // newest first
  ASSERT_TRUE(magasin->supprimerFiches("depots_tickets_linge", json::array{"neuve"}, "p").ok());
  EXPECT_EQ(moteur.vue(requete)->total, 344u);

  requete.recherche = "aucune fiche ne contient ce texte";
  EXPECT_EQ(moteur.vue(requete)->entete, "0 élément");
  EXPECT_FALSE(moteur.vue(RequeteListe{"module9"}).ok());
}

TEST_F(ListesMagasinTest, LesExemplesSeulsDonnentLeursChiffres) {
  ListesMagasin moteur(*magasin);
  const PageListe stock = *moteur.vue(RequeteListe{"module4", "28/11/2026"});  // the samples only
  EXPECT_EQ(stock.entete, "3 éléments (exemples)");
  EXPECT_EQ(stock.indicateurs[0].at("texte"), "263 000 FCFA");
  EXPECT_TRUE(stock.totalTelephone.empty());
  const PageListe depots = *moteur.vue(RequeteListe{"module1", "BLV-2026"});
  EXPECT_EQ(depots.totalTelephone, (json::array{"Total (3)", "70 050 FCFA", ""}));
}

}  // namespace
}  // namespace tavrin
