// The definitions hold together: every key they name exists, every sample fits its fields,
// and the samples' computed values are the ones the workshop's documents show.

#include "catalogue/definition.hpp"
#include "catalogue/numeros.hpp"
#include "catalogue/regles.hpp"
#include "commun/nombres.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tavrin {
namespace {

// Both lookups must return the address of the catalogue's own entry, not an equal copy, and an
// unknown id gives nullptr.
TEST(Catalogue, ModulesDansLOrdreAvecLeursTables) {
  const std::vector<std::pair<std::string_view, std::string_view>> attendus = {
      {"module1", "depots_tickets_linge"},   {"module2", "atelier_machines_repassage"},
      {"module3", "clients_pro_contrats"},   {"module4", "stock_produits_entretien_machines"},
      {"module5", "caisse_charges_atelier"}, {"module6", "tarifs_articles"},
      {"module7", "clotures_caisse"}};
  ASSERT_EQ(catalogue().size(), attendus.size());
  for (std::size_t i = 0; i < attendus.size(); ++i) {
    EXPECT_EQ(catalogue()[i].id, attendus[i].first);
    EXPECT_EQ(catalogue()[i].table, attendus[i].second);
    EXPECT_EQ(moduleParTable(attendus[i].second), &catalogue()[i]);
    EXPECT_EQ(moduleParId(attendus[i].first), &catalogue()[i]);
  }
  EXPECT_EQ(moduleParId("module8"), nullptr);
}

TEST(Catalogue, ChampsColonnesEtTrisSeTiennent) {
  // Expected field counts per module; at() throws for a module missing from this map, so a module
  // added to the catalogue fails here until it is listed.
  const std::map<std::string_view, std::size_t> nombreDeChamps = {{"module1", 17}, {"module2", 12}, {"module3", 13},
                                                                  {"module4", 12}, {"module5", 9},  {"module6", 8},
                                                                  {"module7", 19}};
  for (const Module& m : catalogue()) {
    SCOPED_TRACE(std::string(m.id));
    EXPECT_EQ(m.champs.size(), nombreDeChamps.at(m.id));
    std::set<std::string_view> cles;
    for (const Champ& c : m.champs) {
      // insert reports false in .second when the key is already in the set, which is the
      // duplicate.
      EXPECT_TRUE(cles.insert(c.cle).second) << "clé en double " << c.cle;
      // Two booleans compared: a field is of calculated type exactly when it carries a compute
      // function, never one without the other.
      EXPECT_EQ(c.type == TypeChamp::calcule, c.calcule != nullptr) << c.cle;
      if (c.type == TypeChamp::statut) {
        EXPECT_FALSE(c.options.empty()) << c.cle;
      }
      if (!c.defaut.empty()) {
        // A non-empty default must be one of the field's own options.
        EXPECT_NE(std::find(c.options.begin(), c.options.end(), c.defaut), c.options.end()) << c.cle;
      }
      if (c.type == TypeChamp::reference) {
        EXPECT_NE(moduleParTable(c.reference), nullptr) << c.cle;
      }
    }
    // Module-level rules: six columns naming real fields, a default sort on a real field in "asc"
    // or "desc", the first field generated as a reference code, a three-character prefix, and one
    // document for module6 and module7, two for the others.
    ASSERT_EQ(m.colonnes.size(), 6u);
    for (std::string_view colonne : m.colonnes) EXPECT_NE(m.champ(colonne), nullptr) << colonne;
    EXPECT_NE(m.champ(m.triDefaut.colonne), nullptr);
    EXPECT_TRUE(m.triDefaut.sens == "asc" || m.triDefaut.sens == "desc");
    EXPECT_EQ(m.champs.front().automatique, Generateur::codeReference);
    EXPECT_EQ(m.prefixe.size(), 3u);
    EXPECT_EQ(m.documents.size(), m.id == "module6" || m.id == "module7" ? 1u : 2u);
  }
}

TEST(Catalogue, LesExemplesRemplissentLeursChampsSansLesCalcules) {
  for (const Module& m : catalogue()) {
    SCOPED_TRACE(std::string(m.id));
    // A sample close would close a day of the sample movements.
    ASSERT_EQ(m.exemples.size(), m.id == "module6" ? 16u : m.id == "module7" ? 0u : 3u);
    for (const json::value& exemple : m.exemples) {
      std::size_t remplis = 0;
      // Every member of a sample must name an existing field that is not computed; select and
      // status values must be among the options, and integer and amount values must be stored as
      // int64, not as double.
      for (const auto& membre : exemple.get_object()) {
        const Champ* champ = m.champ(membre.key());
        ASSERT_NE(champ, nullptr) << membre.key();
        EXPECT_NE(champ->type, TypeChamp::calcule) << membre.key();
        ++remplis;
        if (champ->type == TypeChamp::select || champ->type == TypeChamp::statut) {
          const std::string_view valeur = membre.value().get_string();
          EXPECT_NE(std::find(champ->options.begin(), champ->options.end(), valeur), champ->options.end()) << valeur;
        }
        if (champ->type == TypeChamp::entier || champ->type == TypeChamp::montant) {
          EXPECT_TRUE(membre.value().is_int64()) << membre.key();
        }
      }
      // The sample tickets are one-line tickets, as every ticket made before lines; a price needs
      // no remark.
      std::size_t nonCalcules = 0;
      // Booleans add as 0 or 1, counting the fields a sample must fill: all but calculated and
      // lines fields.
      for (const Champ& c : m.champs) nonCalcules += c.type != TypeChamp::calcule && c.type != TypeChamp::lignes;
      // For example, a module of 12 fields with one calculated and one lines field needs 10
      // members per sample; a module6 sample without observations is allowed one fewer.
      EXPECT_EQ(remplis + (m.id == "module6" && !exemple.get_object().contains("observations")), nonCalcules);
    }
  }
}

TEST(Catalogue, ValeursCalculeesDesExemples) {
  const std::map<std::string_view, std::vector<std::map<std::string_view, double>>> attendus = {
      {"module1",
       {{{"montant_total", 15000}, {"reste_a_payer", 0}},
        {{"montant_total", 40000}, {"reste_a_payer", 15000}},
        {{"montant_total", 15050}, {"reste_a_payer", 0}}}},
      {"module2", {{{"montant_total", 2700}}, {{"montant_total", 9600}}, {{"montant_total", 3870}}}},
      {"module3", {{{"reste_a_payer", 0}}, {{"reste_a_payer", 30000}}, {{"reste_a_payer", 0}}}},
      {"module4", {{{"valeur_stock", 144000}}, {{"valeur_stock", 29000}}, {{"valeur_stock", 90000}}}},
      {"module5", {{}, {}, {}}},
  };
  for (const Module& m : catalogue()) {
    if (!attendus.contains(m.id)) continue;
    for (std::size_t i = 0; i < m.exemples.size(); ++i) {
      const json::object fiche = calculerChamps(m, m.exemples[i].get_object());
      for (const auto& [cle, valeur] : attendus.at(m.id)[i]) {
        // Exact equality of doubles, which holds because every expected value is a whole number.
        EXPECT_EQ(nombreOuZero(fiche.if_contains(cle)), valeur) << m.id << " exemple " << i + 1 << " " << cle;
      }
    }
  }
}

// The same business has the same telephone number in the deposit tickets and the professional accounts.
TEST(Catalogue, UnMemeEtablissementGardeSonNumero) {
  // Maps each module1 client name to its phone; a name repeated keeps its last number.
  std::map<std::string, std::string> numeroDuClient;
  for (const json::value& e : moduleParId("module1")->exemples) {
    numeroDuClient[std::string(e.at("client_nom").get_string())] = std::string(e.at("telephone_client").get_string());
  }
  int communs = 0;
  for (const json::value& e : moduleParId("module3")->exemples) {
    const auto trouve = numeroDuClient.find(std::string(e.at("nom_complet").get_string()));
    if (trouve == numeroDuClient.end()) continue;
    ++communs;
    EXPECT_EQ(trouve->second, e.at("telephone").get_string());
  }
  // Exactly two module3 samples must share a name with a module1 sample, so the check cannot pass
  // by finding no match.
  EXPECT_EQ(communs, 2);
}

TEST(Catalogue, CleAffichageDeChaqueModule) {
  const std::map<std::string_view, std::string_view> attendues = {
      {"module1", "designation"}, {"module2", "reference_lot"}, {"module3", "nom_complet"},
      {"module4", "designation"}, {"module5", "reference_mvt"}, {"module6", "article"}};
  for (const Module& m : catalogue()) {
    // Modules without samples, module7 here, are skipped, so the map needs no entry for them; any
    // other unlisted module would make at() throw.
    if (m.exemples.empty()) continue;
    json::object fiche = m.exemples[0].get_object();
    // An id is set as on a stored record before asking for the display key.
    fiche["id"] = "ex-" + std::string(m.id) + "-1";
    EXPECT_EQ(cleAffichage(fiche), fiche.at(attendues.at(m.id)).get_string()) << m.id;
  }
}

TEST(Catalogue, ChampsMontantDuCatalogue) {
  std::set<std::string> montants;
  for (const Module& m : catalogue()) {
    for (const Champ& c : m.champs) {
      // Pairs are collected as "module.key" and compared as a whole set, so an amount field added,
      // removed or renamed fails the test.
      if (c.estMontant()) montants.insert(std::string(m.id) + "." + std::string(c.cle));
    }
  }
  const std::set<std::string> attendus = {"module1.prix_unitaire",  "module1.montant_total",
                                          "module1.montant_verse",  "module1.reste_a_payer",
                                          "module1.remise",         "module2.prix_unitaire",
                                          "module2.montant_total",  "module3.montant_attendu",
                                          "module3.montant_verse",  "module3.reste_a_payer",
                                          "module4.prix_unitaire",  "module4.valeur_stock",
                                          "module5.montant_mvt",    "module6.prix",
                                          "module7.total_attendu",  "module7.total_compte",
                                          "module7.ecart_total",    "module7.attendu_especes",
                                          "module7.compte_especes", "module7.ecart_especes",
                                          "module7.impaye_jour"};
  EXPECT_EQ(montants, attendus);
}

TEST(Catalogue, UneNouvelleFicheCommenceAuStatutQueLaBoutiqueAttend) {
  // A ticket is received before it is ready, a lot washed before it is checked: a status forgotten
  // at the counter must not announce work that is not done.
  const std::pair<const char*, const char*> attendus[] = {
      {"module1", "Reçu — À trier"}, {"module2", "En lavage machine"},
      {"module3", "Actif — À jour"}, {"module4", "Disponible"},
      {"module5", "Validé"},         {"module6", "Actif"}};
  for (const auto& [module, statut] : attendus) {
    // The initial status is read from valeursInitiales with a creation date; moduleParId is
    // dereferenced directly, so each listed id must exist.
    EXPECT_EQ(valeursInitiales(*moduleParId(module), "14/12/2026").at("statut"), statut) << module;
  }
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

TEST(Numeros, LectureDesCodesEtLimites) {
  struct Cas {
    std::string_view code;
    std::optional<std::int64_t> compteur;
    std::string_view appareil = {};
  };
  // A missing counter means the code must be rejected; the accepted codes have one to three
  // uppercase letters then four to six digits (A0042, ZZZ999999), while seven digits, three
  // digits, four letters, lowercase, a four-digit year or a missing part are refused.
  const std::vector<Cas> cas = {
      {"DEP-26-A0042", 42, "A"}, {"CAI-27-AB0001", 1, "AB"}, {"DEP-26-ZZZ999999", 999'999, "ZZZ"},
      {"DEP-26-A1234567", {}},   {"DEP-26-ABCD0001", {}},    {"DEP-26-a0042", {}},
      {"DEP-2026-0042", {}},     {"BLV-2026-101", {}},       {"DEP-26-A042", {}},
      {"-26-A0042", {}},         {"DEP-26-0042", {}},        {"", {}},
  };
  for (const Cas& c : cas) {
    const std::optional<NumeroReference> lu = lireNumero(c.code);
    ASSERT_EQ(lu.has_value(), c.compteur.has_value()) << c.code;
    if (!lu) continue;
    EXPECT_EQ(lu->compteur, *c.compteur) << c.code;
    EXPECT_EQ(lu->appareil, c.appareil) << c.code;
    // Every accepted code must be written back exactly as read.
    EXPECT_EQ(ecrireNumero(*lu), c.code);
  }
  // The next counter follows 41 with 42, restarts negatives at 1, and gives none at the maximum or
  // for a huge value such as 1e300.
  EXPECT_EQ(compteurSuivant(41), 42);
  EXPECT_EQ(compteurSuivant(-3), 1);
  EXPECT_EQ(compteurSuivant(compteurMax), std::nullopt);
  EXPECT_EQ(compteurSuivant(1e300), std::nullopt);
  // Index 0 gives A and 26 gives AA, so all one-letter codes come before two-letter ones, up to
  // ZZZ for the last index.
  EXPECT_EQ(codeAppareil(0), "A");
  EXPECT_EQ(codeAppareil(26), "AA");
  EXPECT_EQ(codeAppareil(nombreCodesAppareil - 1), "ZZZ");
  // std::less<> lets the set be searched with other string types without building a std::string.
  std::set<std::string, std::less<>> tous;
  for (std::size_t k = 0; k < nombreCodesAppareil; ++k) tous.insert(codeAppareil(k));
  EXPECT_EQ(tous.size(), nombreCodesAppareil);
  // With every code taken neither finder returns one; after freeing AAB the random finder must
  // land on it, being the only free code.
  EXPECT_EQ(codeLibre(tous), std::nullopt);
  EXPECT_EQ(codeLibreAuHasard(tous, 7), std::nullopt);
  tous.erase("AAB");
  EXPECT_EQ(codeLibreAuHasard(tous, 0), "AAB");
}

}  // namespace
}  // namespace tavrin

#include "catalogue/tarifs.hpp"

namespace tavrin {
namespace {

// Nine entries, of which six must be offered: the inactive Tapis, the blank article and the string
// that is not an object are left out.
json::array grilleDEssai() {
  return json::parse(R"json([
    {"article": "Chemise", "type_service": "Lavage industriel + Repassage manuel", "unite": "pièce", "prix": 700,
     "delai_jours": 2, "statut": "Actif"},
    {"article": "Chemise", "type_service": "Repassage manuel seul", "unite": "pièce", "prix": 300,
     "delai_jours": 1, "statut": "Actif"},
    {"article": "Costume 2 pièces", "type_service": "Nettoyage à sec (Costumes / Robes)", "unite": "pièce",
     "prix": 3500, "delai_jours": 3, "statut": "Actif"},
    {"article": "Robe de soirée", "type_service": "Nettoyage à sec (Costumes / Robes)", "unite": "pièce",
     "prix": 10000, "delai_jours": 5, "statut": "Actif"},
    {"article": "Linge au kilo", "type_service": "Blanchisserie au poids / Lots pro", "unite": "kg", "prix": 1000,
     "delai_jours": 2, "statut": "Actif"},
    {"article": "Écharpe en soie", "type_service": "Nettoyage à sec (Costumes / Robes)", "unite": "pièce",
     "prix": 1500, "delai_jours": 900, "statut": "Actif"},
    {"article": "Tapis", "type_service": "Couettes, Rideaux & Gros linge", "unite": "m²", "prix": 2500,
     "delai_jours": 5, "statut": "Inactif"},
    {"article": "  ", "prix": 1, "statut": "Actif"},
    "pas une fiche"
  ])json")
      .as_array();
}

TEST(Tarifs, SuggestionsParDebutPuisMotPuisContenuSansCasseNiAccents) {
  const GrilleTarifs grille(grilleDEssai());
  EXPECT_EQ(grille.taille(), 6u);  // inactive and nameless prices are not offered
  const auto articles = [&](std::string_view texte, std::size_t nombre = 8) {
    std::vector<std::string> noms;
    for (const Tarif* t : grille.suggerer(texte, nombre)) noms.push_back(t->article);
    return noms;
  };
  // Order is start of name, then start of a word, then anywhere: both Chemise lines begin with
  // "ch" and come before Écharpe, whose normalised text only holds it inside.
  EXPECT_EQ(articles("CH"), (std::vector<std::string>{"Chemise", "Chemise", "Écharpe en soie"}));
  // Case and accents are ignored on both sides, so "ECHA" finds Écharpe.
  EXPECT_EQ(articles("ECHA"), (std::vector<std::string>{"Écharpe en soie"}));
  // "so": a word of "Écharpe en soie" and of "Robe de soirée" begins with it; "Costume 2 pièces" does not hold it.
  EXPECT_EQ(articles("so"), (std::vector<std::string>{"Écharpe en soie", "Robe de soirée"}));
  EXPECT_EQ(articles("kilo"), (std::vector<std::string>{"Linge au kilo"}));
  EXPECT_EQ(articles("ostu"), (std::vector<std::string>{"Costume 2 pièces"}));
  EXPECT_EQ(articles("tapis"), std::vector<std::string>{});
  // An empty text still returns prices up to the limit, and a limit of zero returns none.
  EXPECT_EQ(articles("", 3).size(), 3u);
  EXPECT_EQ(articles("e", 0).size(), 0u);
}

TEST(Tarifs, LigneCopieeEtDateDeRetraitPromise) {
  const GrilleTarifs grille(grilleDEssai());
  // The article is matched without regard to case.
  const Tarif* repassage = grille.trouver("chemise", "Repassage manuel seul");
  ASSERT_NE(repassage, nullptr);
  EXPECT_EQ(repassage->prix, 300);
  // An unknown treatment falls back to the article alone, and the first Chemise line, at 700, is
  // the one returned.
  EXPECT_EQ(grille.trouver("Chemise", "Traitement inconnu")->prix, 700);  // the article alone
  EXPECT_EQ(grille.trouver("Pull", ""), nullptr);
  // Compared as serialised text, so both the key order and a quantity of 1 are part of the
  // expectation.
  EXPECT_EQ(json::serialize(ligneDuTarif(*repassage)),
            R"({"article":"Chemise","traitement":"Repassage manuel seul","quantite":1,"unite":"pièce",)"
            R"("prix_unitaire":300})");

  const auto lignes = [](std::initializer_list<const char*> articles) {
    json::array l;
    for (const char* a : articles) l.push_back(json::object{{"article", a}, {"traitement", ""}});
    return l;
  };
  struct Cas {
    std::string_view depot;
    json::array lignes;
    std::optional<std::string> attendue;
  };
  // Lines carry an empty treatment, so each price is found by article alone and the longest delay
  // wins: 14/12/2026 plus the costume's 3 days is 17/12/2026, and 28/12/2026 plus 5 crosses into
  // 2027.
  const std::vector<Cas> cas = {
      {"14/12/2026", lignes({"Chemise", "Costume 2 pièces", "Linge au kilo"}), "17/12/2026"},
      {"28/12/2026", lignes({"Robe de soirée"}), "02/01/2027"},
      {"27/02/2028", lignes({"Costume 2 pièces"}), "01/03/2028"},  // a leap year
      {"14/12/2026", lignes({"Pull", "Tapis"}), std::nullopt},     // no active price
      {"14/12/2026", json::array{}, std::nullopt},
      {"31/02/2026", lignes({"Chemise"}), std::nullopt},
      {"01/01/2026", lignes({"Écharpe en soie"}), "02/01/2027"},  // a delay beyond a year is bounded
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(grille.dateRetraitPromise(c.depot, c.lignes), c.attendue) << c.depot << " " << json::serialize(c.lignes);
  }
}

}  // namespace
}  // namespace tavrin
