// Reference codes handed out by the PC's store and numbered by phones on their own: no number is
// ever given twice, across restarts, restores and packages.

#include "appel/appel.hpp"
#include "commun/magasin_essai.hpp"
#include "store/magasin.hpp"
#include "store/sqlite.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace tavrin {
namespace {

constexpr std::string_view tickets = "depots_tickets_linge";
constexpr std::string_view caisse = "caisse_charges_atelier";

class NumerotationTest : public test::MagasinEssai {
 protected:
  std::string reserver(std::string_view table = tickets, std::string_view jour = "14/12/2026") {
    Resultat<std::string> numero = magasin->reserverNumero(table, jour);
    EXPECT_TRUE(numero.ok()) << numero.erreur();
    return numero.ok() ? *numero : std::string();
  }
  json::object enregistrer(const json::object& valeurs, std::string_view table = tickets) {
    auto fiche = magasin->enregistrerFiche(table, valeurs, "proprietaire");
    EXPECT_TRUE(fiche.ok()) << fiche.erreur();
    return fiche.ok() ? *fiche : json::object();
  }
  std::string codePhone(std::string_view id) {
    auto tenue = magasin->numerotationAppareil(id);
    EXPECT_TRUE(tenue.ok()) << tenue.erreur();
    return tenue.ok() ? std::string(tenue->at("appareil").as_string()) : std::string();
  }
  //! Every code stored in the tickets, counted.
  std::map<std::string, int> codesStockes() {
    std::map<std::string, int> codes;
    const Resultat<json::array> fiches = magasin->lireFiches(tickets);
    for (const json::value& fiche : *fiches) {
      ++codes[std::string(fiche.at("numero_ticket").as_string())];
    }
    return codes;
  }
};

TEST_F(NumerotationTest, LePcCompteParRegistreEtParAnneeEtReprendApresUnRedemarrage) {
  EXPECT_EQ(reserver(), "DEP-26-A0001");
  EXPECT_EQ(reserver(), "DEP-26-A0002");
  EXPECT_EQ(reserver(caisse), "CAI-26-A0001");
  EXPECT_EQ(reserver(tickets, "01/01/2027"), "DEP-27-A0001");
  ouvrir();
  EXPECT_EQ(reserver(), "DEP-26-A0003");
  EXPECT_FALSE(magasin->reserverNumero(tickets, "2026-12-14").ok());
  EXPECT_FALSE(magasin->reserverNumero("comptes", "14/12/2026").ok());
}

TEST_F(NumerotationTest, UneFicheNouvelleSansNumeroEnRecoitUnALEnregistrement) {
  EXPECT_EQ(enregistrer({{"client_nom", "Awa"}, {"numero_ticket", ""}}).at("numero_ticket"), "DEP-26-A0001");
  const auto lot = magasin->enregistrerLot(tickets, json::array{json::object{{"client_nom", "Paul"}}}, "proprietaire");
  ASSERT_TRUE(lot.ok());
  EXPECT_EQ(lot->fiches.at(0).at("numero_ticket"), "DEP-26-A0002");
  // A typed code, or an older one, is kept as it is.
  EXPECT_EQ(enregistrer({{"numero_ticket", "DEP-2026-4821"}}).at("numero_ticket"), "DEP-2026-4821");
  EXPECT_EQ(reserver(), "DEP-26-A0003");
}

// The PC's counters live beside the records, not among them: an older backup put back does not
// take them back, and a counter never stays below a number stored under its code.
TEST_F(NumerotationTest, UneRestaurationAncienneNeFaitPasRedonnerDeNumero) {
  const json::object ancienne = enregistrer({{"id", "t1"}, {"numero_ticket", reserver()}});
  for (int i = 0; i < 3; ++i) enregistrer({{"numero_ticket", reserver()}});
  ASSERT_TRUE(magasin->restaurerSauvegarde(json::object{{std::string(tickets), json::array{ancienne}}}, "Awa").ok());
  EXPECT_EQ(reserver(), "DEP-26-A0005");

  enregistrer({{"numero_ticket", "DEP-26-A0041"}});
  EXPECT_EQ(reserver(), "DEP-26-A0042");
  // A store that lost them is a PC of its own: it numbers under a code no record holds.
  sqlite::Connexion(magasin->fichier().string()).executer("DELETE FROM meta WHERE cle = 'numerotation'");
  ouvrir();
  EXPECT_EQ(reserver(), "DEP-26-B0001");
}

TEST_F(NumerotationTest, ChaqueTelephoneGardeSonCodeEtApprendSesDerniersNumeros) {
  EXPECT_EQ(reserver(), "DEP-26-A0001");
  EXPECT_EQ(codePhone("telephone-1"), "B");
  EXPECT_EQ(codePhone("telephone-2"), "C");
  EXPECT_EQ(codePhone("telephone-1"), "B");
  enregistrer({{"numero_ticket", "DEP-26-B0007"}});
  const auto tenue = magasin->numerotationAppareil("telephone-1");
  ASSERT_TRUE(tenue.ok());
  EXPECT_EQ(tenue->at("derniers"), (json::object{{"DEP-26", 7}}));
  for (const std::string_view invalide :
       std::vector<std::string_view>{"", "court", "a b c d e f g", std::string_view("x\0yyyyyyyy", 10)}) {
    EXPECT_FALSE(magasin->numerotationAppareil(invalide).ok()) << invalide;
  }
}

// Two PCs that began alone both number under "A", and each gave its first phone "B". The first
// package that brings the other's records moves this PC to a code drawn among the three-letter
// ones (the next free one would be the other PC's choice too) and makes the phone ask again.
TEST_F(NumerotationTest, UnPaquetNumeroteSousLesMemesCodesFaitChangerDeCode) {
  EXPECT_EQ(reserver(), "DEP-26-A0001");
  EXPECT_EQ(codePhone("telephone-1"), "B");
  const auto recue = [](std::string_view id, std::string_view numero) {
    return json::object{{"id", id},
                        {"op_uuid", "op-" + std::string(id)},
                        {"version_enregistrement", 1},
                        {"numero_ticket", numero},
                        {"cree_le", "2026-12-14T08:00:00.000Z"},
                        {"modifie_le", "2026-12-14T08:00:00.000Z"}};
  };
  environnement.tirer(28);  // the 29th three-letter code: "ABC"
  ASSERT_TRUE(
      magasin
          ->fusionnerFichesRecues(
              tickets, json::array{recue("autre-1", "DEP-26-A0009"), recue("autre-2", "DEP-26-B0003")}, "proprietaire")
          .ok());
  EXPECT_EQ(reserver(), "DEP-26-ABC0001");
  const std::string nouveau = codePhone("telephone-1");
  EXPECT_EQ(nouveau.size(), 3u);
  EXPECT_NE(nouveau, "ABC");
  // A record of this PC's own, sent back by the other, moves nothing.
  const auto propre = magasin->lireFiches(tickets);
  ASSERT_TRUE(magasin->fusionnerFichesRecues(tickets, *propre, "proprietaire").ok());
  EXPECT_EQ(reserver(), "DEP-26-ABC0002");
}

// A backup put back on this PC that holds more numbers under its code than it ever handed out
// was made by another PC: this one takes another code. Its own older backup moves nothing.
TEST_F(NumerotationTest, UneSauvegardeDUnAutrePcSousLeMemeCodeFaitChangerDeCode) {
  EXPECT_EQ(reserver(), "DEP-26-A0001");
  ASSERT_TRUE(magasin
                  ->restaurerSauvegarde(
                      json::object{{std::string(tickets),
                                    json::array{json::object{{"id", "t1"}, {"numero_ticket", "DEP-26-A0001"}}}}},
                      "Awa")
                  .ok());
  EXPECT_EQ(reserver(), "DEP-26-A0002");
  environnement.tirer(0);
  const json::array autre{json::object{{"id", "t2"}, {"numero_ticket", "DEP-26-A0120"}}};
  ASSERT_TRUE(magasin->restaurerSauvegarde(json::object{{std::string(tickets), autre}}, "Awa").ok());
  EXPECT_EQ(reserver(), "DEP-26-AAA0001");
}

TEST_F(NumerotationTest, UnPcMonteDepuisLaSauvegardeDUnAutrePrendUnCodeLibre) {
  const json::array duPremier{json::object{{"id", "t1"}, {"numero_ticket", "DEP-26-A0120"}},
                              json::object{{"id", "t2"}, {"numero_ticket", "DEP-26-B0004"}}};
  ASSERT_TRUE(magasin->restaurerSauvegarde(json::object{{std::string(tickets), duPremier}}, "Awa").ok());
  EXPECT_EQ(reserver(), "DEP-26-C0001");
}

// In one batch, a line without its code never takes a number that another line carries, before
// or after it.
TEST_F(NumerotationTest, UnLotNeDonnePasDeuxFoisLeMemeNumero) {
  EXPECT_EQ(reserver(), "DEP-26-A0001");
  const json::array lignes{json::object{{"client_nom", "a"}}, json::object{{"client_nom", "b"}},
                           json::object{{"numero_ticket", "DEP-26-A0003"}}};
  ASSERT_TRUE(magasin->enregistrerLot(tickets, lignes, "proprietaire").ok());
  EXPECT_EQ(codesStockes(),
            (std::map<std::string, int>{{"DEP-26-A0003", 1}, {"DEP-26-A0004", 1}, {"DEP-26-A0005", 1}}));
}

// A ticket whose number was cleared gets one again; a number at the end of the range (typed, or
// from a file) sends this PC to another code instead of stopping it.
TEST_F(NumerotationTest, UnNumeroEffaceRevientEtUnCompteurAuBoutFaitChangerDeCode) {
  const json::object fiche = enregistrer({{"numero_ticket", reserver()}});
  json::object effacee = fiche;
  effacee["numero_ticket"] = "";
  effacee.erase("op_uuid");  // a new change, not the same one sent again
  EXPECT_EQ(enregistrer(effacee).at("numero_ticket"), "DEP-26-A0002");
  enregistrer({{"numero_ticket", "DEP-26-A999999"}});
  environnement.tirer(0);
  EXPECT_EQ(reserver(), "DEP-26-AAA0001");
}

//! A phone's next number, drawn by the core as the page draws it, its counters kept by the phone.
struct Telephone {
  std::string id;
  std::string appareil;
  json::object derniers;
  std::vector<json::object> enAttente;  //!< records made offline, not yet received by the PC
  bool horsLigne = false;

  std::string numeroSuivant() {
    const json::object arguments{
        {"module", "module1"}, {"aujourdhui", "14/12/2026"}, {"appareil", appareil}, {"derniers", derniers}};
    const json::object reponse = json::parse(appeler("numeroSuivant", json::serialize(arguments))).as_object();
    derniers = reponse.at("derniers").as_object();
    return std::string(reponse.at("numero").as_string());
  }
};

// The PC and four phones make 2 000 tickets; two phones stay offline for a part of it; the PC
// restarts and restores an older backup meanwhile, and the tickets it lost come back. No number
// is stored twice.
TEST_F(NumerotationTest, DeuxMilleTicketsDuPcEtDeQuatreTelephonesSansNumeroRepete) {
  std::vector<Telephone> telephones(4);
  for (std::size_t t = 0; t < telephones.size(); ++t) {
    telephones[t].id = "telephone-" + std::to_string(t);
    telephones[t].appareil = codePhone(telephones[t].id);
  }
  json::array sauvegarde;
  json::array perdues;  //!< the PC's tickets that the restore takes away, their tags still in the shop
  const auto livrer = [&](Telephone& telephone) {
    for (const json::object& fiche : telephone.enAttente) enregistrer(fiche);
    telephone.enAttente.clear();
  };
  for (int n = 0; n < 2000; ++n) {
    const int auteur = n % 5;
    if (auteur == 4) {
      const json::object fiche = enregistrer({{"client_nom", "PC"}, {"numero_ticket", reserver()}});
      if (n > 500 && n < 1100) perdues.push_back(fiche);
    } else {
      Telephone& telephone = telephones[static_cast<std::size_t>(auteur)];
      telephone.horsLigne = auteur >= 2 && n >= 300 && n < 1300;
      json::object fiche{{"client_nom", telephone.id}, {"numero_ticket", telephone.numeroSuivant()}};
      telephone.enAttente.push_back(std::move(fiche));
      if (!telephone.horsLigne) livrer(telephone);
    }
    if (n == 500) sauvegarde = *magasin->lireFiches(tickets);
    if (n == 800) ouvrir();
    if (n == 1100) {
      ASSERT_TRUE(magasin->restaurerSauvegarde(json::object{{std::string(tickets), sauvegarde}}, "Awa").ok());
      // A phone signing in again learns what the PC holds under its code, and keeps its own counters above it.
      for (Telephone& telephone : telephones) EXPECT_EQ(codePhone(telephone.id), telephone.appareil);
    }
  }
  for (Telephone& telephone : telephones) livrer(telephone);
  // The tickets the restore took away come back (a package of the other PC, typed again): their
  // numbers were never handed out a second time meanwhile.
  ASSERT_TRUE(magasin->fusionnerFichesRecues(tickets, perdues, "proprietaire").ok());
  for (const auto& [code, fois] : codesStockes()) EXPECT_EQ(fois, 1) << code;
  // After the restore, the PC's and the phones' numbers went on past what the backup held.
  EXPECT_GT(codesStockes().size(), 1500u);
}

}  // namespace
}  // namespace tavrin
