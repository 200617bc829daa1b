// The record store on real database files in temporary folders.

#include "store/magasin.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "commun/instants.hpp"
#include "commun/magasin_essai.hpp"
#include "store/enveloppe.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <set>
#include <thread>

namespace tavrin {
namespace {

constexpr std::string_view tickets = "depots_tickets_linge";
// Sixty-four '0' characters, the length of a hex SHA-256. The tests expect a journal's first entry
// to name this as its previous hash.
const std::string zeros(64, '0');

class MagasinTest : public test::MagasinEssai {
 protected:
  // Saves under the user "proprietaire" and records a non-fatal failure with the store's own
  // message. On failure it returns an empty object, so the test fails on its own expectations
  // instead of reading a missing value.
  json::object enregistrer(json::object valeurs, std::string_view table = tickets) {
    auto resultat = magasin->enregistrerFiche(table, valeurs, "proprietaire");
    EXPECT_TRUE(resultat.ok()) << resultat.erreur();
    return resultat.ok() ? *resultat : json::object();
  }
  std::int64_t nombreDeFiches(std::string_view table = tickets) {
    // Dereferences the read without checking it. The helper therefore assumes the table is
    // readable, and a damaged table would stop the test here.
    return static_cast<std::int64_t>(magasin->lireFiches(table)->size());
  }
  //! Runs SQL on the file through a second connection, as an attacker with the file would.
  void alterer(const std::string& sql) {
    // The connection exists only for this call. Its destructor closes it before the store reads
    // the file again, so the raw SQL reaches the file without going through the store's checks or
    // its journal.
    sqlite::Connexion connexion(magasin->fichier().string());
    connexion.executer(sql);
  }
};

TEST_F(MagasinTest, LeFichierPorteLeNomDeLaBaseEtSurvitALaReouverture) {
  // The store names the file itself from a fixed name. Reopening the same folder with `ouvrir()`
  // must find the saved record, while another register table still reads as empty.
  EXPECT_EQ(magasin->fichier().filename(), "tavrin_ com_tavrin_blanvello.sqlite3");
  enregistrer({{"id", "a"}, {"designation", "2 draps"}});
  ouvrir();
  EXPECT_EQ(nombreDeFiches(), 1);
  EXPECT_EQ(magasin->lireFiches("caisse_charges_atelier")->size(), 0u);
}

TEST_F(MagasinTest, UnFichierEtrangerEstRefuse) {
  // The foreign database is created in a sibling folder under the file name the store expects.
  // Only its application_id and content differ from a store file, and the store must refuse to
  // open it with an explanatory message.
  const auto autre = dossier.chemin() / "autre";
  std::filesystem::create_directories(autre);
  {
    // The inner block closes this connection before `Magasin::ouvrir` reads the file.
    sqlite::Connexion etrangere((autre / nomFichierBase()).string());
    etrangere.executer("PRAGMA application_id=42; CREATE TABLE x(y)");
  }
  auto ouvert = Magasin::ouvrir(autre, environnement);
  ASSERT_FALSE(ouvert.ok());
  EXPECT_NE(ouvert.erreur().find("n'est pas une base TAVRIN Blanvello Pro"), std::string::npos);
}

TEST_F(MagasinTest, EnveloppeEtVersions) {
  // No id is given, so the store takes one from the fixture environment's deterministic generator.
  // The expected value is the first id that generator hands out, and the version starts at 1.
  const json::object premiere = enregistrer({{"designation", "2 costumes"}, {"quantite", 2}});
  EXPECT_EQ(premiere.at("id").get_string(), "00000000-0000-4000-8000-000000000001");
  EXPECT_EQ(premiere.at("version_enregistrement"), 1);
  EXPECT_EQ(premiere.at("cree_le"), json::value(isoDepuisMs(environnement.maintenantMs())));
  EXPECT_EQ(premiere.at("est_formation"), false);
  EXPECT_EQ(premiere.at("est_exemple"), false);
  const std::string creeLe(premiere.at("cree_le").get_string());

  // Moves the fake clock forward 60 000 ms. `modifie_le` then differs from `cree_le` by one
  // minute, which shows the creation stamp is carried over and not restamped.
  environnement.avancer(60'000);
  json::object modification = premiere;
  modification["quantite"] = 3;
  modification["version_enregistrement"] = 99;  // a version carried by the values is ignored
  modification.erase("op_uuid");
  const json::object seconde = enregistrer(modification);
  EXPECT_EQ(seconde.at("version_enregistrement"), 2);
  EXPECT_EQ(seconde.at("cree_le"), json::value(creeLe));
  EXPECT_EQ(seconde.at("modifie_le"), json::value(isoDepuisMs(environnement.maintenantMs())));
  EXPECT_NE(seconde.at("op_uuid"), premiere.at("op_uuid"));

  // `lireJournal` returns entries newest first, so index 0 is the MODIFICATION and index 1 the
  // CREATION. The target is written as "table:id".
  const json::array journal = magasin->lireJournal(10).valeur();
  ASSERT_EQ(journal.size(), 2u);
  const std::string cible = std::string(tickets) + ":" + std::string(premiere.at("id").get_string());
  EXPECT_EQ(journal[1].at("action"), "CREATION");
  EXPECT_EQ(journal[1].at("cible"), json::value(cible));
  EXPECT_EQ(journal[1].at("details"), "version=1");
  EXPECT_EQ(journal[0].at("action"), "MODIFICATION");
  EXPECT_EQ(journal[0].at("details"), "version=2");
}

TEST_F(MagasinTest, UneFicheTropLourdeNEstPasEcrite) {
  enregistrer({{"id", "a"}, {"designation", "2 draps"}});
  const auto total = magasin->verifierJournal().valeur().total;
  // One field alone is `maxOctetsFiche` characters long, so the serialized record with its
  // envelope goes over the limit. The store must return `messageFicheTropLourde`, keep the stored
  // record at version 1 and write no journal entry.
  const Resultat<json::object> lourde = magasin->enregistrerFiche(
      tickets, json::object{{"id", "a"}, {"observations", std::string(maxOctetsFiche, 'x')}}, "p");
  EXPECT_EQ(lourde.erreur(), messageFicheTropLourde);
  EXPECT_EQ(magasin->lireFiche(tickets, "a")->value().at("version_enregistrement"), 1);
  EXPECT_EQ(magasin->verifierJournal().valeur().total, total);
}

TEST_F(MagasinTest, LaMemeOperationDeuxFoisDonneUneVersionEtUneEntree) {
  // An op_uuid is given explicitly, so the second identical save is recognised as the same
  // operation. It returns the stored record still at version 1, and the journal total stays at one
  // entry.
  const json::object valeurs{{"id", "f1"}, {"op_uuid", "op-1"}, {"designation", "nappes"}};
  enregistrer(valeurs);
  const json::object encore = enregistrer(valeurs);
  EXPECT_EQ(encore.at("version_enregistrement"), 1);
  EXPECT_EQ(magasin->verifierJournal().valeur().total, 1);
}

TEST_F(MagasinTest, UnLotImporteEcritDesFichesNouvellesChacuneJournalisee) {
  enregistrer({{"id", "f1"}, {"designation", "ancienne"}});
  const auto avant = magasin->verifierJournal().valeur().total;
  std::vector<std::string> observees;
  // Registered before the batch, the observer collects the id of each written record. Its count
  // checks that the store reports each journalled write to observers, and only those.
  magasin->observerEcritures([&](const EcritureMagasin& e) { observees.emplace_back(e.fiche->at("id").as_string()); });
  // An id carried by the file never replaces a stored record; a line that is not a record is counted out.
  // Nor a line heavier than a record may be.
  const json::array lot{json::object{{"id", "f1"}, {"designation", "importée"}}, json::value(3),
                        json::object{{"designation", "draps"}, {"quantite", 2}, {"prix_unitaire", 500}},
                        json::object{{"designation", std::string(maxOctetsFiche, 'x')}}};
  // Traced for the four lines. f1 is stored under a new id, leaving the stored f1 untouched. The
  // integer 3 is a failure. The draps line is saved. The heavy line is a failure. That gives
  // `echecs` 2, two returned records and three records in the table, counting the old f1.
  auto resultat = magasin->enregistrerLot(tickets, lot, "proprietaire");
  ASSERT_TRUE(resultat.ok()) << resultat.erreur();
  EXPECT_EQ(resultat->echecs, 2);
  ASSERT_EQ(resultat->fiches.size(), 2u);
  EXPECT_NE(resultat->fiches[0].at("id"), "f1");
  EXPECT_EQ(resultat->fiches[0].at("version_enregistrement"), 1);
  const auto stockee = magasin->lireFiche(tickets, "f1");
  ASSERT_TRUE(stockee.ok() && stockee.valeur());
  EXPECT_EQ(stockee.valeur()->at("designation"), "ancienne");
  EXPECT_EQ(nombreDeFiches(), 3);
  const VerificationJournal journal = magasin->verifierJournal().valeur();
  EXPECT_TRUE(journal.intact);
  EXPECT_EQ(journal.total, avant + 2);
  const json::array dernieres = magasin->lireJournal(1).valeur();
  EXPECT_EQ(dernieres.at(0).at("action"), "CREATION");
  EXPECT_EQ(observees.size(), 2u);
  // In training: practice records, neither journal entry nor observer.
  auto formation =
      magasin->enregistrerLot(tickets, json::array{json::object{{"designation", "essai"}}}, "proprietaire", true);
  ASSERT_TRUE(formation.ok());
  EXPECT_EQ(formation->fiches.at(0).at("est_formation"), true);
  EXPECT_EQ(magasin->verifierJournal().valeur().total, avant + 2);
  EXPECT_EQ(observees.size(), 2u);
}

TEST_F(MagasinTest, UnEnregistrementDeFormationNeTouchePasAuJournalNiAuxSuppressions) {
  // f1 is saved and then deleted, which leaves one tombstone. Saving f1 in training then creates a
  // practice record without adding a journal entry or a tombstone. `lireFiches` sees that record
  // only when asked with `true`.
  enregistrer({{"id", "f1"}});
  ASSERT_TRUE(magasin->supprimerFiches(tickets, json::array{"f1"}, "proprietaire").ok());
  const auto total = magasin->verifierJournal().valeur().total;
  auto formation = magasin->enregistrerFiche(tickets, json::object{{"id", "f1"}}, "proprietaire", true);
  ASSERT_TRUE(formation.ok());
  EXPECT_EQ(formation->at("est_formation"), true);
  EXPECT_EQ(magasin->verifierJournal().valeur().total, total);
  EXPECT_EQ(magasin->lireTombstones().valeur().size(), 1u);
  EXPECT_EQ(magasin->lireFiches(tickets, true)->size(), 1u);
  EXPECT_EQ(magasin->lireFiches(tickets, false)->size(), 0u);
}

TEST_F(MagasinTest, LaFormationEtLeReelNeSeTouchentJamais) {
  enregistrer({{"id", "reel"}, {"designation", "Draps"}, {"montant_verse", 15000}});
  ASSERT_TRUE(magasin->enregistrerFiche(tickets, json::object{{"id", "essai"}}, "kofi", true).ok());
  const auto journal = magasin->lireJournal(100).valeur();
  const auto reel = magasin->lireFiche(tickets, "reel").valeur();
  struct Cas {
    const char* nom;
    Resultat<bool> resultat;
  };
  // Both lambdas reduce a result to `Resultat<bool>` and keep the error text, so the three cases
  // share one struct and can all be checked for the word "formation".
  const auto enregistrement = [&](const char* id, bool formation) {
    const auto r =
        magasin->enregistrerFiche(tickets, json::object{{"id", id}, {"montant_verse", 0}}, "kofi", formation);
    return r ? Resultat<bool>(true) : Resultat<bool>(Erreur{r.erreur()});
  };
  const auto suppression = [&](const char* id, bool formation) {
    const auto r = magasin->supprimerFiches(tickets, json::array{"essai", id}, "kofi", formation);
    return r ? Resultat<bool>(true) : Resultat<bool>(Erreur{r.erreur()});
  };
  const Cas cas[] = {
      {"une fiche réelle enregistrée en formation", enregistrement("reel", true)},
      {"une fiche de formation enregistrée hors formation", enregistrement("essai", false)},
      {"une fiche réelle supprimée en formation", suppression("reel", true)},
  };
  for (const Cas& c : cas) {
    ASSERT_FALSE(c.resultat.ok()) << c.nom;
    EXPECT_NE(c.resultat.erreur().find("formation"), std::string::npos) << c.resultat.erreur();
  }
  EXPECT_EQ(magasin->lireFiche(tickets, "reel").valeur(), reel);
  EXPECT_TRUE(magasin->lireFiche(tickets, "essai")->has_value());
  EXPECT_EQ(magasin->lireJournal(100).valeur(), journal);
  // Practice records alone are deleted in training, and leave nothing that travels: no tombstone
  // that could push a real one out of the list, no journal entry.
  const auto tombstones = magasin->lireTombstones().valeur();
  // Deleting in training removes only the practice record. The unknown id counts for nothing, so
  // the call returns 1 and the tombstone list and the journal stay as they were.
  EXPECT_EQ(*magasin->supprimerFiches(tickets, json::array{"essai", "inconnue"}, "kofi", true), 1);
  EXPECT_FALSE(magasin->lireFiche(tickets, "essai")->has_value());
  EXPECT_EQ(magasin->lireTombstones().valeur(), tombstones);
  EXPECT_EQ(magasin->lireJournal(100).valeur(), journal);
}

TEST_F(MagasinTest, UnEnregistrementNeFaitJamaisDUneFicheUnExemple) {
  // Marked as a sample, a real record would go with the next clearing: a deletion by a role that
  // may only write.
  EXPECT_EQ(enregistrer({{"id", "r1"}, {"est_exemple", true}}).at("est_exemple"), false);
  EXPECT_EQ(enregistrer({{"id", "r1"}, {"est_exemple", true}}).at("est_exemple"), false);
  ASSERT_EQ(*magasin->genererExemples("p"), test::nombreDExemples());
  // A sample stays a sample when another field is saved over it. That is why `effacerExemples`
  // still removes the full sample count and leaves r1 in place.
  EXPECT_EQ(enregistrer({{"id", "ex-module1-2"}, {"designation", "autre"}}).at("est_exemple"), true);
  EXPECT_EQ(*magasin->effacerExemples("p"), test::nombreDExemples());
  EXPECT_TRUE(magasin->lireFiche(tickets, "r1")->has_value());
}

TEST_F(MagasinTest, LesChampsCalculesSontRecalculesAChaqueEcriture) {
  // `montant_total` is `quantite` × `prix_unitaire` = 3 × 2000 = 6000. `reste_a_payer` is 6000 −
  // 1000 = 5000. The 1 and 0 supplied by the caller are overwritten.
  const json::object fiche = enregistrer({{"id", "c1"},
                                          {"quantite", 3},
                                          {"prix_unitaire", 2000},
                                          {"montant_verse", 1000},
                                          {"montant_total", 1},
                                          {"reste_a_payer", 0}});
  EXPECT_EQ(fiche.at("montant_total").to_number<double>(), 6000);
  EXPECT_EQ(fiche.at("reste_a_payer").to_number<double>(), 5000);
  // A later save of one input recomputes from the stored record's other inputs.
  EXPECT_EQ(enregistrer({{"id", "c1"}, {"montant_verse", 6000}}).at("reste_a_payer").to_number<double>(), 0);
  // Reading the record back shows the recomputed value was stored, not only returned: 6000 − 6000
  // = 0, using the stored `quantite` and `prix_unitaire`.
  EXPECT_EQ((**magasin->lireFiche(tickets, "c1")).at("reste_a_payer").to_number<double>(), 0);
}

TEST_F(MagasinTest, UneLigneAbimeeEstSignaleeJamaisLueCommeVide) {
  ASSERT_TRUE(magasin->supprimerFiches(tickets, json::array{"a"}, "p").ok());
  enregistrer({{"id", "b"}});
  // Each table gets a row that parses badly or holds the wrong JSON type: truncated JSON, `null`,
  // a bare number and a JSON string. Every read must fail rather than return an empty result, and
  // a save over the damaged b is refused instead of replacing it.
  alterer("UPDATE tombstones SET tombstone = '[1, 2'");
  alterer("UPDATE comptes SET enregistrement = 'null'; INSERT INTO comptes (id, enregistrement) VALUES ('x', '7')");
  alterer("UPDATE depots_tickets_linge SET enregistrement = '\"texte\"'");
  EXPECT_FALSE(magasin->lireTombstones().ok());
  EXPECT_FALSE(magasin->lireComptes().ok());
  EXPECT_FALSE(magasin->lireFiche(tickets, "b").ok());
  const auto enregistre = magasin->enregistrerFiche(tickets, json::object{{"id", "b"}}, "p");
  ASSERT_FALSE(enregistre.ok());
  EXPECT_NE(enregistre.erreur().find("Enregistrement impossible"), std::string::npos) << enregistre.erreur();
}

TEST_F(MagasinTest, UnExempleModifieDevientUneFicheReelle) {
  ASSERT_EQ(*magasin->genererExemples("proprietaire"), test::nombreDExemples());
  json::object exemple = **magasin->lireFiche(tickets, "ex-module1-1");
  exemple["est_exemple"] = false;
  // Removing op_uuid keeps the save from being taken as a replay of the sample's own operation.
  exemple.erase("op_uuid");
  enregistrer(exemple);
  EXPECT_EQ(*magasin->effacerExemples("proprietaire"), test::nombreDExemples() - 1);
  EXPECT_TRUE(magasin->lireFiche(tickets, "ex-module1-1")->has_value());
  EXPECT_EQ(*magasin->genererExemples("proprietaire"), test::nombreDExemples() - 1);
}

TEST_F(MagasinTest, LesMauvaisesEntreesNeChangentRien) {
  enregistrer({{"id", "gardee"}});
  const auto avant = magasin->lireJournal(100).valeur();
  const auto tombstonesAvant = magasin->lireTombstones().valeur();
  // Each case must return a failure and leave everything unchanged: journal, tombstones, the
  // single record and an intact chain. The cases cover a non-register table, a table name carrying
  // SQL text, non-object records, non-text ids and op_uuids, deletion in the journal table, a
  // malformed id list and a non-object identity.
  struct Cas {
    const char* nom;
    std::function<bool()> appel;
  };
  const Cas cas[] = {
      {"table inconnue",
       [&] {
         return magasin->enregistrerFiche("comptes", json::object{{"id", "x"}}, "p").ok();
       }},
      {"table injectée",
       [&] { return magasin->enregistrerFiche("x\"; DROP TABLE journal; --", json::object(), "p").ok(); }},
      {"fiche qui n'est pas un objet", [&] { return magasin->enregistrerFiche(tickets, json::array{1}, "p").ok(); }},
      {"id qui n'est pas un texte",
       [&] {
         return magasin->enregistrerFiche(tickets, json::object{{"id", 7}}, "p").ok();
       }},
      {"op_uuid qui n'est pas un texte",
       [&] {
         return magasin->enregistrerFiche(tickets, json::object{{"op_uuid", true}}, "p").ok();
       }},
      {"suppression dans une table inconnue",
       [&] { return magasin->supprimerFiches("journal", json::array{"gardee"}, "p").ok(); }},
      {"identifiants qui ne sont pas des textes",
       [&] {
         return magasin->supprimerFiches(tickets, json::array{"gardee", 3}, "p").ok();
       }},
      {"identifiants qui ne sont pas une liste", [&] { return magasin->supprimerFiches(tickets, "gardee", "p").ok(); }},
      {"identité qui n'est pas un objet", [&] { return magasin->enregistrerStructure("Pressing", "p").ok(); }},
  };
  for (const Cas& c : cas) EXPECT_FALSE(c.appel()) << c.nom;
  EXPECT_EQ(magasin->lireJournal(100).valeur(), avant);
  EXPECT_EQ(magasin->lireTombstones().valeur(), tombstonesAvant);
  EXPECT_EQ(nombreDeFiches(), 1);
  EXPECT_TRUE(magasin->verifierJournal().valeur().intact);
}

// ---------------------------------------------------------------- deletions and tombstones

TEST_F(MagasinTest, SupprimerTroisFichesDonneUneEntreeEtTroisTombstones) {
  for (const char* id : {"a", "b", "c"}) enregistrer({{"id", id}});
  environnement.avancer(1000);
  // One call deletes three records and returns 3. It writes a single SUPPRESSION_GROUPEE entry,
  // with the table as target and "nb=3", plus one tombstone per record carrying the advanced clock
  // and the user.
  ASSERT_EQ(*magasin->supprimerFiches(tickets, json::array{"a", "b", "c"}, "awa"), 3);
  EXPECT_EQ(nombreDeFiches(), 0);
  const json::array tombstones = magasin->lireTombstones().valeur();
  ASSERT_EQ(tombstones.size(), 3u);
  for (const json::value& t : tombstones) {
    EXPECT_EQ(t.at("deleted_at"), json::value(isoDepuisMs(environnement.maintenantMs())));
    EXPECT_EQ(t.at("deleted_by"), "awa");
    EXPECT_EQ(t.at("table"), json::value(tickets));
  }
  const json::value derniere = magasin->lireJournal(1).valeur().at(0);
  EXPECT_EQ(derniere.at("action"), "SUPPRESSION_GROUPEE");
  EXPECT_EQ(derniere.at("cible"), json::value(tickets));
  EXPECT_EQ(derniere.at("details"), "nb=3");
  EXPECT_EQ(derniere.at("utilisateur"), "awa");
}

TEST_F(MagasinTest, UneListeVideNeFaitRien) {
  // An empty list returns 0 and journals nothing, so a fresh store's total stays at 0.
  EXPECT_EQ(*magasin->supprimerFiches(tickets, json::array(), "p"), 0);
  EXPECT_EQ(magasin->verifierJournal().valeur().total, 0);
}

TEST_F(MagasinTest, UneFicheSupprimeeDeuxFoisGardeSaPlace) {
  // Ids never stored still receive tombstones. Deleting "a" again updates its tombstone's
  // `deleted_by` and `deleted_at` and keeps its first place, instead of appending a second "a"
  // after "b".
  ASSERT_TRUE(magasin->supprimerFiches(tickets, json::array{"a", "b"}, "p1").ok());
  environnement.avancer(5000);
  ASSERT_TRUE(magasin->supprimerFiches(tickets, json::array{"a"}, "p2").ok());
  const json::array tombstones = magasin->lireTombstones().valeur();
  ASSERT_EQ(tombstones.size(), 2u);
  EXPECT_EQ(tombstones[0].at("id"), "a");
  EXPECT_EQ(tombstones[0].at("deleted_by"), "p2");
  EXPECT_EQ(tombstones[0].at("deleted_at"), json::value(isoDepuisMs(environnement.maintenantMs())));
  EXPECT_EQ(tombstones[1].at("id"), "b");
}

TEST_F(MagasinTest, DeuxMilleUneSuppressionsGardentLesDeuxMilleDernieres) {
  // 2001 single deletions overflow a list kept at 2000. The oldest, id-0, is dropped, so the list
  // runs from id-1 to id-2000. The `tombstones_sync` meta key holds the same number.
  for (int i = 0; i < 2001; ++i)
    ASSERT_TRUE(magasin->supprimerFiches(tickets, json::array{"id-" + std::to_string(i)}, "p").ok());
  const json::array tombstones = magasin->lireTombstones().valeur();
  ASSERT_EQ(tombstones.size(), 2000u);
  EXPECT_EQ(tombstones.front().at("id"), "id-1");
  EXPECT_EQ(tombstones.back().at("id"), "id-2000");
  EXPECT_EQ(magasin->lireMeta("tombstones_sync").valeur()->as_array().size(), 2000u);
}

TEST_F(MagasinTest, UneFicheEnregistreeApresSaSuppressionRepartDeZero) {
  enregistrer({{"id", "a"}});
  enregistrer({{"id", "a"}});
  ASSERT_TRUE(magasin->supprimerFiches(tickets, json::array{"a", "b"}, "p").ok());
  // An edit started before the deletion is refused as a conflict; a new save starts again.
  const Resultat<json::object> perimee = magasin->enregistrerFiche(tickets, json::object{{"id", "a"}}, "p", false, 2);
  EXPECT_EQ(perimee.codeErreur(), codeConflit);
  const json::object nouvelle = enregistrer({{"id", "a"}});
  EXPECT_EQ(nouvelle.at("version_enregistrement"), 1);
  const json::array tombstones = magasin->lireTombstones().valeur();
  ASSERT_EQ(tombstones.size(), 1u);
  EXPECT_EQ(tombstones[0].at("id"), "b");
}

TEST_F(MagasinTest, AppliquerDesTombstonesRecues) {
  enregistrer({{"id", "a"}});
  enregistrer({{"id", "m"}}, "caisse_charges_atelier");
  ASSERT_TRUE(magasin->enregistrerFiche(tickets, json::object{{"id", "exercice"}}, "apprenant", true).ok());
  const json::value recues = json::parse(R"([
    {"table": "depots_tickets_linge", "id": "a", "deleted_at": "2026-12-01T00:00:00.000Z", "deleted_by": "kofi", "appareil": "BLV-1"},
    {"table": "caisse_charges_atelier", "id": "m", "deleted_at": "2026-12-01T00:00:00.000Z", "deleted_by": "kofi", "x": "y"},
    {"table": "depots_tickets_linge", "id": "absente", "deleted_at": "2026-12-01T00:00:00.000Z", "deleted_by": "kofi"},
    {"table": "depots_tickets_linge", "id": "exercice", "deleted_at": "2026-12-01T00:00:00.000Z", "deleted_by": "kofi"},
    {"table": "table_future", "id": "z", "deleted_at": "2026-12-01T00:00:00.000Z", "deleted_by": "kofi"},
    {"table": "comptes", "id": "c1"},
    {"table": "depots_tickets_linge", "id": ""},
    {"table": "depots_tickets_linge", "id": "long", "deleted_by": 7}
  ])");
  // Only the entries for a and m delete stored records, so the call returns 2. "absente" is kept
  // as a tombstone although it deleted nothing. The practice record, the unknown table, the
  // `comptes` table, the empty id and the non-text `deleted_by` leave no tombstone.
  EXPECT_EQ(*magasin->appliquerTombstones(recues, "kofi"), 2);
  EXPECT_FALSE(magasin->lireFiche(tickets, "a")->has_value());
  EXPECT_EQ(nombreDeFiches("caisse_charges_atelier"), 0);
  EXPECT_TRUE(magasin->lireFiche(tickets, "exercice")->has_value());  // practice records never travel
  const json::array liste = magasin->lireTombstones().valeur();
  // Only what names a register's record, reduced to a tombstone's members.
  ASSERT_EQ(liste.size(), 3u);
  // Member "appareil" survives the reduction to a tombstone, while the stray member "x" is
  // dropped.
  EXPECT_EQ(liste[0].at("appareil"), "BLV-1");
  EXPECT_FALSE(liste[1].as_object().contains("x"));
  EXPECT_EQ(liste[2].at("id"), "absente");
  const json::value entree = magasin->lireJournal(1).valeur().at(0);
  EXPECT_EQ(entree.at("action"), "SYNC_TOMBSTONES");
  EXPECT_EQ(entree.at("cible"), "sync_locale");
  EXPECT_EQ(entree.at("details"), "nb=2");

  const auto total = magasin->verifierJournal().valeur().total;
  // Applying the same list again deletes nothing. It returns 0 and adds no SYNC_TOMBSTONES entry.
  EXPECT_EQ(*magasin->appliquerTombstones(recues, "kofi"), 0);
  EXPECT_EQ(magasin->verifierJournal().valeur().total, total);  // nothing deleted, nothing journalled
}

TEST_F(MagasinTest, DesTombstonesQuiNeSupprimentRienNeChassentPasCellesDIci) {
  enregistrer({{"id", "a"}});
  ASSERT_TRUE(magasin->supprimerFiches(tickets, json::array{"a"}, "p").ok());
  // The invented ids name records that were never stored, so applying them deletes nothing.
  json::array inventees;
  for (std::size_t i = 0; i < maxTombstones + 10; ++i) {
    inventees.push_back(json::object{
        {"table", tickets}, {"id", "inventee-" + std::to_string(i)}, {"deleted_at", "2026-12-01T00:00:00.000Z"}});
  }
  // The invented tombstones fill the free places up to `maxTombstones`, but the local "a" keeps
  // its first place instead of being pushed out.
  EXPECT_EQ(*magasin->appliquerTombstones(inventees, "kofi"), 0);
  json::array liste = magasin->lireTombstones().valeur();
  EXPECT_EQ(liste.size(), maxTombstones);
  EXPECT_EQ(liste[0].at("id"), "a");

  // A real deletion takes the oldest place; one that deleted nothing in the same batch takes none.
  enregistrer({{"id", "b"}});
  const json::array melange{
      json::object{{"table", tickets}, {"id", "b"}, {"deleted_at", "2026-12-02T00:00:00.000Z"}},
      json::object{{"table", tickets}, {"id", "autre"}, {"deleted_at", "2026-12-02T00:00:00.000Z"}}};
  // "b" exists and is deleted, so it takes the last place and the oldest entry leaves. "autre"
  // deletes nothing and finds no free place, so it is not listed at all.
  EXPECT_EQ(*magasin->appliquerTombstones(melange, "kofi"), 1);
  liste = magasin->lireTombstones().valeur();
  EXPECT_EQ(liste.size(), maxTombstones);
  EXPECT_EQ(liste.back().at("id"), "b");
  for (const json::value& t : liste) EXPECT_NE(t.at("id"), "autre");
}

TEST_F(MagasinTest, DesSuppressionsRecuesEnNombreSontEcritesParLotsAvecLeurEntree) {
  json::array recues;
  for (int i = 0; i < 450; ++i) {
    const std::string id = "f" + std::to_string(i);
    enregistrer({{"id", id}});
    recues.push_back(json::object{{"table", tickets}, {"id", id}, {"deleted_at", "2026-12-01T00:00:00.000Z"}});
  }
  // 450 received deletions are committed in batches of 200: 200 + 200 + 50.
  EXPECT_EQ(*magasin->appliquerTombstones(recues, "kofi"), 450);
  EXPECT_EQ(nombreDeFiches(), 0);
  // Each batch committed with its entry: a stop between two batches leaves no deletion unjournalled.
  const json::array journal = magasin->lireJournal(3).valeur();
  std::vector<std::string> details;
  for (const json::value& e : journal) details.emplace_back(e.at("details").as_string());
  // `lireJournal` is newest first, so the final partial batch of 50 is read before the two full
  // ones.
  EXPECT_EQ(details, (std::vector<std::string>{"nb=50", "nb=200", "nb=200"}));
  EXPECT_TRUE(magasin->verifierJournal().valeur().intact);
}

// ---------------------------------------------------------------- journal

TEST_F(MagasinTest, LaPremiereEntreeSuitLesZerosEtSeVerifie) {
  // The first entry chains onto the 64 zeros. Verification is intact, counts 1 entry and reports
  // no anomaly index.
  const json::object entree = *magasin->journaliser("proprietaire", "INITIALISATION", "appareil_maitre", "Pressing");
  EXPECT_EQ(entree.at("hash_precedent"), json::value(zeros));
  const VerificationJournal v = magasin->verifierJournal().valeur();
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.total, 1);
  EXPECT_EQ(magasin->verifierJournal().valeur().anomalieIndex, std::nullopt);
}

TEST_F(MagasinTest, UnJournalVideEstIntact) {
  // A journal with no entries verifies as intact with a total of 0.
  const VerificationJournal v = magasin->verifierJournal().valeur();
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.total, 0);
}

TEST_F(MagasinTest, UneAlterationEstSignaleeALaBonnePosition) {
  struct Cas {
    const char* sql;
    std::int64_t position;
  };
  // Every store holds five entries. Altering rang 3 is reported at index 2, and rang 4 at index 3,
  // which fits `rang` starting at 1 and the index counting from 0. Deleting rang 2 is reported at
  // index 1, where the next entry names a predecessor that is gone.
  const Cas cas[] = {
      {"UPDATE journal SET utilisateur = utilisateur || 'x' WHERE rang = 3", 2},
      {"UPDATE journal SET action = 'CREATION' WHERE rang = 3", 2},
      {"UPDATE journal SET cible = 'autre' WHERE rang = 3", 2},
      {"UPDATE journal SET details = 'nb=4' WHERE rang = 3", 2},
      {"UPDATE journal SET horodatage = '2020-01-01T00:00:00.000Z' WHERE rang = 3", 2},
      {"UPDATE journal SET hash_courant = replace(hash_courant, substr(hash_courant, 1, 1), 'x') WHERE rang = 3", 2},
      {"UPDATE journal SET hash_precedent = (SELECT hash_courant FROM journal WHERE rang = 1) WHERE rang = 4", 3},
      {"DELETE FROM journal WHERE rang = 2", 1},
      // Text moved across the boundary of two fields.
      {"UPDATE journal SET cible = 'structure|n', details = '2' WHERE rang = 3", 2},
      {"UPDATE journal SET action = 'MAJ_PARAMETRES|structure', cible = '' WHERE rang = 3", 2},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.sql);
    // Each case gets a fresh folder and store, so alterations never pile up. `magasin.reset()`
    // closes the store before the folder is destroyed at the end of the iteration.
    test::DossierTemporaire autre;
    auto ouvert = Magasin::ouvrir(autre.chemin(), environnement);
    ASSERT_TRUE(ouvert.ok());
    magasin = std::move(ouvert).valeur();
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(magasin->journaliser("p", "MAJ_PARAMETRES", "structure", "n" + std::to_string(i)).ok());
    ASSERT_TRUE(magasin->verifierJournal().valeur().intact);
    alterer(c.sql);
    const VerificationJournal v = magasin->verifierJournal().valeur();
    EXPECT_FALSE(v.intact);
    EXPECT_EQ(v.anomalieIndex, c.position);
    magasin.reset();
  }
}

// Computes a hex SHA-256 independently of the store. Each byte becomes two lowercase digits, high
// nibble first, so 0xA7 gives "a7" and 32 bytes give 64 characters.
std::string sha256Apart(const std::string& texte) {
  unsigned char empreinte[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(texte.data()), texte.size(), empreinte);
  std::string hex;
  for (unsigned char octet : empreinte) {
    constexpr char chiffres[] = "0123456789abcdef";
    hex += chiffres[octet >> 4];
    hex += chiffres[octet & 0xF];
  }
  return hex;
}

TEST_F(MagasinTest, LeTexteDeLEmpreinteEstCeluiDuJournal) {
  const json::object entree = *magasin->journaliser("awa", "AJOUT_COLLABORATEUR", "kofi", "operateur");
  // SHA-256 of each field prefixed by its length, computed apart with OpenSSL's one-shot digest
  // over the text written out here, not with the store's own code.
  const std::string texte =
      "tavrin-journal-v2\n64:" + zeros + "24:2026-12-13T00:00:00.000Z3:awa19:AJOUT_COLLABORATEUR4:kofi9:operateur";
  const std::string attendu = sha256Apart(texte);
  sqlite::Connexion connexion(magasin->fichier().string());
  sqlite::Requete requete(connexion, "SELECT hash_courant FROM journal");
  ASSERT_TRUE(requete.ligne());
  // The hash stored in the file and the hash returned by `journaliser` must both equal the one
  // computed independently.
  EXPECT_EQ(requete.texte(0), attendu);
  EXPECT_EQ(entree.at("hash_courant").as_string(), attendu);
  EXPECT_EQ(entree.at("horodatage"), "2026-12-13T00:00:00.000Z");
}

// A journal written before entries were hashed field by field: its entries, joined by "|", still
// verify and the new ones chain on; an entry of the old form after a new one does not.
TEST_F(MagasinTest, UnAncienJournalResteIntactEtSePoursuit) {
  // Old-form entries also chain from the 64 zeros.
  std::string precedent = zeros;
  {
    sqlite::Connexion connexion(magasin->fichier().string());
    for (int i = 0; i < 3; ++i) {
      const std::string details = "n" + std::to_string(i);
      // Old form: the previous hash and the fields joined by "|", with no length prefixes.
      const std::string courant =
          sha256Apart(precedent + "|2026-01-01T00:00:00.000Z|awa|MAJ_PARAMETRES|structure|" + details);
      sqlite::Requete insertion(connexion,
                                "INSERT INTO journal (id, horodatage, utilisateur, action, cible, details, "
                                "hash_precedent, hash_courant) VALUES (?1, '2026-01-01T00:00:00.000Z', 'awa', "
                                "'MAJ_PARAMETRES', 'structure', ?2, ?3, ?4)");
      // The four placeholders take, in order, the id, the details, the previous hash and the
      // current hash.
      insertion.lier(1, "ancien-" + std::to_string(i)).lier(2, details).lier(3, precedent).lier(4, courant);
      insertion.executer();
      precedent = courant;
    }
  }
  // A new-form entry chains onto the last old hash. Verification accepts both forms in this order
  // and counts 4 entries.
  ASSERT_TRUE(magasin->journaliser("awa", "MAJ_PARAMETRES", "structure", "n3").ok());
  VerificationJournal v = magasin->verifierJournal().valeur();
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.total, 4);

  // An old-form entry appended after the new one is an anomaly at its position.
  const std::string dernier = magasin->lireJournal(1).valeur().at(0).at("hash_courant").as_string().c_str();
  {
    sqlite::Connexion connexion(magasin->fichier().string());
    sqlite::Requete insertion(connexion,
                              "INSERT INTO journal (id, horodatage, utilisateur, action, cible, details, "
                              "hash_precedent, hash_courant) VALUES ('tard', '2026-01-02T00:00:00.000Z', 'awa', "
                              "'MAJ_PARAMETRES', 'structure', 'n4', ?1, ?2)");
    insertion.lier(1, dernier)
        .lier(2, sha256Apart(dernier + "|2026-01-02T00:00:00.000Z|awa|MAJ_PARAMETRES|structure|n4"));
    insertion.executer();
  }
  v = magasin->verifierJournal().valeur();
  EXPECT_FALSE(v.intact);
  // Index 4 is the fifth entry. Once a new-form entry appears, a later old-form entry is no longer
  // accepted.
  EXPECT_EQ(v.anomalieIndex, 4);
}

TEST_F(MagasinTest, UneHorlogeQuiReculeNeCassePasLaChaine) {
  for (int i = 0; i < 10'000; ++i) {
    // Halfway through, the clock goes back one hour (3 600 000 ms). All 10 000 entries still
    // verify, so the chain does not depend on timestamps rising.
    if (i == 5'000) environnement.avancer(-3'600'000);
    environnement.avancer(1);
    ASSERT_TRUE(magasin->journaliser("p", "MAJ_PARAMETRES", "structure", std::to_string(i)).ok());
  }
  const VerificationJournal v = magasin->verifierJournal().valeur();
  EXPECT_TRUE(v.intact);
  EXPECT_EQ(v.total, 10'000);
}

TEST_F(MagasinTest, MilleEntreesDansLaMemeMilliseconde) {
  // The clock never moves, so all 1000 entries share one timestamp. Their order and chain must
  // still verify.
  for (int i = 0; i < 1'000; ++i) ASSERT_TRUE(magasin->journaliser("p", "A", "c", std::to_string(i)).ok());
  EXPECT_TRUE(magasin->verifierJournal().valeur().intact);
  EXPECT_EQ(magasin->verifierJournal().valeur().total, 1'000);
}

TEST_F(MagasinTest, DeuxFilsNeNommentJamaisLeMemePrecedent) {
  // `ASSERT_TRUE` inside the lambda only returns from the lambda, so a failed append stops that
  // thread's loop, not the test.
  auto ecrire = [&](const char* qui) {
    for (int i = 0; i < 2'500; ++i) ASSERT_TRUE(magasin->journaliser(qui, "A", "c", std::to_string(i)).ok());
  };
  std::thread premier(ecrire, "un");
  std::thread second(ecrire, "deux");
  premier.join();
  second.join();
  std::set<std::string> precedents;
  const json::array journal = magasin->lireJournal(10'000).valeur();
  for (const json::value& entree : journal) {
    // Across 5000 entries, every previous hash is distinct. This shows no two concurrent appends
    // chained onto the same predecessor.
    EXPECT_TRUE(precedents.insert(std::string(entree.at("hash_precedent").get_string())).second);
  }
  EXPECT_EQ(precedents.size(), 5'000u);
  EXPECT_TRUE(magasin->verifierJournal().valeur().intact);
}

// ---------------------------------------------------------------- samples

TEST_F(MagasinTest, ChargerDeuxFoisPuisEffacerPuisRecharger) {
  EXPECT_EQ(*magasin->genererExemples("proprietaire"), test::nombreDExemples());
  // The second generation creates nothing but is still journalled as "nb=0", which is why the
  // journal holds two entries.
  EXPECT_EQ(*magasin->genererExemples("proprietaire"), 0);
  const json::array journal = magasin->lireJournal(10).valeur();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].at("details"), "nb=0");
  EXPECT_EQ(journal[1].at("action"), "GENERATION_EXEMPLES");
  EXPECT_EQ(journal[1].at("cible"), "tous_modules");
  EXPECT_EQ(journal[1].at("details").as_string(), "nb=" + std::to_string(test::nombreDExemples()));

  // Sample records are stored with op_uuid "op-" plus their id. `montant_total` is computed as it
  // would be for any record.
  const json::object premier = **magasin->lireFiche(tickets, "ex-module1-1");
  EXPECT_EQ(premier.at("op_uuid"), "op-ex-module1-1");
  EXPECT_EQ(premier.at("montant_total"), 15000);
  EXPECT_EQ(premier.at("est_exemple"), true);

  enregistrer({{"id", "reelle"}, {"designation", "à garder"}});
  // Clearing removes only the samples and keeps the real record. It journals EFFACEMENT_EXEMPLES
  // and leaves no tombstone, so clearing samples never travels.
  EXPECT_EQ(*magasin->effacerExemples("proprietaire"), test::nombreDExemples());
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("action"), "EFFACEMENT_EXEMPLES");
  EXPECT_EQ(nombreDeFiches(), 1);
  EXPECT_TRUE(magasin->lireTombstones().valeur().empty());

  environnement.avancer(1000);
  EXPECT_EQ(*magasin->genererExemples("proprietaire"), test::nombreDExemples());
  // Regenerated samples start again at version 1.
  EXPECT_EQ((**magasin->lireFiche(tickets, "ex-module1-2")).at("version_enregistrement"), 1);
}

// ---------------------------------------------------------------- identity and key-value tables

TEST_F(MagasinTest, IdentiteFusionneeEtJournaliseeAChaqueFois) {
  EXPECT_EQ(magasin->lireStructure().valeur().at("nomOrganisme"), "Mon Entreprise");
  // Writing only `nomOrganisme` keeps the other defaults, such as `signataireFonction`, so the
  // identity is merged rather than replaced.
  ASSERT_TRUE(magasin->ecrireParametre("structure", json::object{{"nomOrganisme", "Pressing Étoile"}}).ok());
  EXPECT_EQ(magasin->lireStructure().valeur().at("signataireFonction"), "Le Responsable");

  const json::object structure{{"nomOrganisme", "Pressing Étoile"}, {"paysCode", "SN"}};
  // Saving the same identity twice is journalled twice. Each entry has the organisation name as
  // details and "proprietaire" as user, although an empty user was passed.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(magasin->enregistrerStructure(structure, "").ok());
  const json::array journal = magasin->lireJournal(10).valeur();
  ASSERT_EQ(journal.size(), 2u);
  for (const json::value& entree : journal) {
    EXPECT_EQ(entree.at("action"), "MAJ_PARAMETRES");
    EXPECT_EQ(entree.at("cible"), "structure");
    EXPECT_EQ(entree.at("details"), "Pressing Étoile");
    EXPECT_EQ(entree.at("utilisateur"), "proprietaire");
  }
  EXPECT_EQ(magasin->lireStructure().valeur().at("paysCode"), "SN");
}

TEST_F(MagasinTest, CleValeurEtListeDesTombstones) {
  // An absent key reads as no value, while `tombstones_sync` reads as an empty array.
  EXPECT_FALSE(magasin->lireMeta("invitations_equipe").valeur().has_value());
  ASSERT_TRUE(magasin->ecrireMeta("invitations_equipe", json::array{json::object{{"code", "123456"}}}).ok());
  EXPECT_EQ(magasin->lireMeta("invitations_equipe").valeur()->as_array().size(), 1u);
  EXPECT_EQ(magasin->lireMeta("tombstones_sync").valeur(), json::value(json::array()));
  // The list is reduced by table and id. The later `x: 2` replaces the earlier `x: 1` but keeps
  // the first position, and the non-object item is dropped.
  const json::value liste = json::parse(
      R"([{"table": "t", "id": "1", "x": 1}, {"table": "t", "id": "2"}, {"table": "t", "id": "1", "x": 2}, "n'importe"])");
  ASSERT_TRUE(magasin->ecrireMeta("tombstones_sync", liste).ok());
  EXPECT_EQ(*magasin->lireMeta("tombstones_sync").valeur(),
            json::parse(R"([{"table": "t", "id": "1", "x": 2}, {"table": "t", "id": "2"}])"));
}

}  // namespace
}  // namespace tavrin
