// Money received on tickets and professional accounts: each payment writes its cash-book movement
// in the ticket's own transaction, exactly once, and money never changes unseen.

#include "commun/instants.hpp"
#include "commun/magasin_essai.hpp"
#include "commun/nombres.hpp"
#include "store/magasin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tavrin {
namespace {

// Table names shared by every test. The store functions take one as their first argument, and the
// cash book table is where each payment's linked movement appears.
constexpr std::string_view tickets = "depots_tickets_linge";
constexpr std::string_view caisse = "caisse_charges_atelier";
constexpr std::string_view comptesPro = "clients_pro_contrats";

//! A ticket of 17 500 FCFA: two suits and a dress.
json::object ticket() {
  // The store is expected to derive the total from these lines: 3 × 3 500 + 1 × 7 000 = 17 500.
  // That is why a first payment of 5 000 leaves 12 500 to pay in the tests that follow.
  return json::parse(R"json({"id": "t1", "numero_ticket": "DEP-26-A0042", "client_nom": "M. Arsène Nkouka",
    "lignes": [{"article": "Costume 2 pièces", "quantite": 3, "prix_unitaire": 3500},
               {"article": "Robe de soirée ou de mariée", "quantite": 1, "prix_unitaire": 7000}]})json")
      .as_object();
}

// Builds one payment with a fixed instant of 09:00 UTC on 13/12/2026 and cash as the default mode.
// Tests that want the store to date a payment by its own clock erase "instant".
json::object paiement(std::string_view id, double montant, std::string_view mode = "Espèces") {
  return {{"id", id}, {"montant", montant}, {"mode", mode}, {"instant", "2026-12-13T09:00:00.000Z"}};
}

class ArgentTest : public test::MagasinEssai {
 protected:
  // Saves one record through the single-record path, signed by awa and written to the tickets
  // table unless the test says otherwise. The result holds either the stored record or the refusal
  // message.
  Resultat<json::object> enregistrer(json::object valeurs, const Signataire& qui = Signataire("awa"),
                                     std::string_view table = tickets) {
    return magasin->enregistrerFiche(table, valeurs, qui);
  }
  json::object stocke(std::string_view id = "t1", std::string_view table = tickets) {
    // Reads one stored record back. An absent record yields an empty object, so a comparison
    // against it fails as an expectation instead of stopping at the read.
    return magasin->lireFiche(table, id).valeur().value_or(json::object());
  }
  //! The stored record as a screen sends it back to change it: under an operation of its own.
  json::object aModifier(std::string_view id = "t1", std::string_view table = tickets) {
    json::object fiche = stocke(id, table);
    fiche.erase("op_uuid");
    return fiche;
  }
  // Returns every cash-book movement in the order the store gives them. The first test relies on
  // that order matching the order of the payments.
  json::array mouvements() { return magasin->lireFiches(caisse).valeur(); }
  //! The stored ticket with one more payment, as a screen sends it back.
  json::object avecPaiement(json::object paye) {
    json::object fiche = aModifier();
    // A ticket saved without payments has no "paiements" field, so the list is created before the
    // new payment is appended.
    if (!fiche.contains("paiements")) fiche["paiements"] = json::array();
    fiche["paiements"].as_array().push_back(std::move(paye));
    return fiche;
  }
};

TEST_F(ArgentTest, ChaquePaiementEcritSonMouvementLieEtLeVerseEnEstLaSomme) {
  // 23:30 in UTC is half past midnight in Brazzaville: the cash book's day is the shop's.
  environnement.regler(1'797'120'000'000 + 23 * 3'600'000 + 30 * 60'000);
  // With a 60-minute offset the clock reads 00:30 on 14/12 locally. A payment without an instant
  // is dated 14/12, while one stamped 09:00 UTC on 13/12 falls at 10:00 on 13/12.
  environnement.reglerDecalage(60);
  json::object depot = ticket();
  json::object acompte = paiement("p1", 5000);
  acompte["auteur"] = "quelqu'un d'autre";
  // Without an instant the store dates this payment by its clock. The made-up author checks that
  // the store puts its own author in its place.
  acompte.erase("instant");
  depot["paiements"] = json::array{acompte};
  // The typed total equals the sum of the payments, 5 000, so the save passes; 17 500 − 5 000
  // leaves 12 500 to pay.
  depot["montant_verse"] = 5000;
  ASSERT_TRUE(enregistrer(depot).ok());
  json::object fiche = stocke();
  EXPECT_EQ(fiche.at("montant_verse"), 5000);
  EXPECT_EQ(fiche.at("reste_a_payer"), 12500);
  const json::object& premier = fiche.at("paiements").at(0).as_object();
  EXPECT_EQ(premier.at("auteur"), "awa");  // the signed-in account's, never the sender's word
  // A payment that leaves part of the ticket unpaid is stored as an advance. The next one covers
  // all 12 500 left and is stored as the balance.
  EXPECT_EQ(premier.at("nature"), "Acompte");

  // Signed by koffi so the journal check at the end can tell the authors of the two payments
  // apart.
  ASSERT_TRUE(enregistrer(avecPaiement(paiement("p2", 12500, "MTN Mobile Money")), Signataire("koffi")).ok());
  fiche = stocke();
  EXPECT_EQ(fiche.at("montant_verse"), 17500);
  EXPECT_EQ(fiche.at("reste_a_payer"), 0);
  EXPECT_EQ(fiche.at("paiements").at(1).at("nature"), "Solde");

  const json::array livre = mouvements();
  ASSERT_EQ(livre.size(), 2U);
  // Movements and payments are compared pair by pair by index. Each movement points back to the
  // ticket and its payment, and each payment carries its movement's id, so the link is checked in
  // both directions.
  for (std::size_t i = 0; i < 2; ++i) {
    const json::object& mvt = livre[i].as_object();
    const json::object& paye = fiche.at("paiements").at(i).as_object();
    SCOPED_TRACE(i);
    EXPECT_EQ(mvt.at("id"), paye.at("mouvement"));
    EXPECT_EQ(mvt.at("origine").at("paiement"), paye.at("id"));
    EXPECT_EQ(mvt.at("origine").at("id"), "t1");
    EXPECT_EQ(mvt.at("type_mouvement"), "Entrée — Encaissements comptoir particuliers");
    EXPECT_EQ(mvt.at("tiers_nom"), "M. Arsène Nkouka");
    EXPECT_EQ(mvt.at("statut"), "Validé");
    EXPECT_EQ(mvt.at("montant_mvt"), paye.at("montant"));
    EXPECT_EQ(mvt.at("mode_paiement"), paye.at("mode"));
    EXPECT_NE(mvt.at("libelle_operation").as_string().find("DEP-26-A0042"), json::string::npos);
  }
  // The first payment had no instant and the clock read 00:30 on 14/12 locally, hence 14/12.
  EXPECT_EQ(livre[0].at("date_mvt"), "14/12/2026");
  EXPECT_EQ(livre[1].at("date_mvt"), "13/12/2026");  // the phone's instant, taken offline at 10:00 local
  EXPECT_TRUE(livre[0].at("reference_mvt").as_string().starts_with("CAI-26-"));
  // Each movement's creation is journalled in the name of who took the money.
  const json::array journal = magasin->lireJournal(10).valeur();
  for (const auto& [mvt, auteur] : {std::pair{livre[0], "awa"}, std::pair{livre[1], "koffi"}}) {
    const std::string cible = "caisse_charges_atelier:" + std::string(mvt.at("id").as_string());
    // Only a creation entry aimed at this exact movement counts. Entries for the ticket share the
    // journal and are skipped by the target match.
    const auto entree = std::find_if(journal.begin(), journal.end(), [&](const json::value& e) {
      return e.at("action") == "CREATION" && e.at("cible").as_string() == cible;
    });
    ASSERT_NE(entree, journal.end()) << cible;
    EXPECT_EQ(entree->at("utilisateur"), auteur);
  }
}

TEST_F(ArgentTest, UnPaiementRecuDeuxFoisNEstEcritQuUneFois) {
  json::object depot = ticket();
  depot["paiements"] = json::array{paiement("p1", 5000)};
  // The payment keeps the id p1 through every resend. The saves that follow vary only the
  // operation id and the ticket's state around it.
  depot["op_uuid"] = "op-1";
  ASSERT_TRUE(enregistrer(depot).ok());
  // The same change sent again under another operation, and again after the ticket moved on.
  depot["op_uuid"] = "op-2";
  ASSERT_TRUE(enregistrer(depot).ok());
  // A partial record holding only the id and a status changes the ticket between two resends.
  ASSERT_TRUE(enregistrer(json::object{{"id", "t1"}, {"statut", "En lavage machine"}}).ok());
  depot["op_uuid"] = "op-3";
  depot.erase("statut");
  ASSERT_TRUE(enregistrer(depot).ok());
  // Four accepted saves produce one movement, one payment and a total of 5 000: the payment is
  // written the first time only.
  EXPECT_EQ(mouvements().size(), 1U);
  EXPECT_EQ(stocke().at("montant_verse"), 5000);
  EXPECT_EQ(stocke().at("paiements").as_array().size(), 1U);
}

TEST_F(ArgentTest, LArgentNeChangeJamaisEnSilence) {
  json::object depot = ticket();
  depot["paiements"] = json::array{paiement("p1", 5000)};
  ASSERT_TRUE(enregistrer(depot).ok());
  // Snapshot taken after the single 5 000 payment. Every refused case must leave the stored ticket
  // equal to it.
  const json::object avant = stocke();
  // Each case starts from a fresh copy of the stored ticket, so no case builds on another.
  const auto modifie = [&](auto&& changer) {
    json::object fiche = aModifier();
    changer(fiche);
    return fiche;
  };
  const auto premier = [](json::object& f) -> json::object& { return f["paiements"].as_array()[0].as_object(); };
  // A case pairs the changed ticket and its signer with a fragment the refusal message must
  // contain.
  struct Cas {
    std::string nom;
    json::object fiche;
    Signataire qui;
    std::string attendu;
  };
  const Cas cas[] = {
      {"un opérateur annule", modifie([&](json::object& f) {
         // awa is refused with "réservée au Gestionnaire", while the signer built with true passes
         // that check in the later cases.
         premier(f)["annulation"] = json::object{{"motif", "erreur"}};
       }),
       Signataire("awa"), "réservée au Gestionnaire"},
      {"une annulation sans motif", modifie([&](json::object& f) {
         // A motif made only of spaces counts as no motif.
         premier(f)["annulation"] = json::object{{"motif", "  "}};
       }),
       Signataire("gerant", true), "motif"},
      {"un paiement retiré", modifie([](json::object& f) { f["paiements"] = json::array(); }),
       Signataire("gerant", true), "ne se supprime pas"},
      {"un montant changé", modifie([&](json::object& f) { premier(f)["montant"] = 500; }), Signataire("gerant", true),
       "ne se modifie pas"},
      {"un versé baissé à la main", modifie([](json::object& f) { f["montant_verse"] = 1000; }),
       Signataire("gerant", true), "ne se baisse pas"},
      {"un versé monté à la main", modifie([](json::object& f) { f["montant_verse"] = 9000; }), Signataire("awa"),
       "encaissez le complément"},
      {"plus que le reste à payer",
       modifie([](json::object& f) { f["paiements"].as_array().push_back(paiement("p2", 13000)); }), Signataire("awa"),
       "dépasse le reste à payer (12 500 FCFA)"},
      {"un mode inconnu",
       modifie([](json::object& f) { f["paiements"].as_array().push_back(paiement("p2", 100, "Chèque")); }),
       Signataire("awa"), "Mode de règlement inconnu"},
      {"un montant nul", modifie([](json::object& f) { f["paiements"].as_array().push_back(paiement("p2", 0)); }),
       Signataire("awa"), "Montant du paiement invalide"},
      {"une liste qui n'en est pas une", modifie([](json::object& f) { f["paiements"] = "5000"; }), Signataire("awa"),
       "Liste de paiements invalide"},
  };
  // Every case must fail and name its reason; SCOPED_TRACE tags any failure with the case name.
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    const Resultat<json::object> refus = enregistrer(c.fiche, c.qui);
    ASSERT_FALSE(refus.ok());
    EXPECT_NE(refus.erreur().find(c.attendu), std::string::npos) << refus.erreur();
  }
  // After all ten refusals the stored ticket and the cash book are unchanged: a refused save
  // writes neither.
  EXPECT_EQ(stocke(), avant);
  EXPECT_EQ(mouvements().size(), 1U);
}

TEST_F(ArgentTest, UnGestionnaireAnnuleUnPaiementEtLeLivreDeCaisseLeMontre) {
  json::object depot = ticket();
  // Two payments, 5 000 in cash and 2 000 by Wave, make 7 000 received before the cancellation.
  depot["paiements"] = json::array{paiement("p1", 5000), paiement("p2", 2000, "Wave")};
  ASSERT_TRUE(enregistrer(depot).ok());
  json::object fiche = aModifier();
  // Only the second payment gets an annulation. Its motif is padded with spaces to check that it
  // is trimmed.
  fiche["paiements"].as_array()[1].as_object()["annulation"] = json::object{{"motif", "  Saisi deux fois "}};
  ASSERT_TRUE(enregistrer(fiche, Signataire("gerant", true)).ok());
  fiche = stocke();
  // Cancelling the 2 000 brings the received total from 7 000 to 5 000. The payment stays in the
  // list, marked, instead of being removed.
  EXPECT_EQ(fiche.at("montant_verse"), 5000);
  const json::object& annulation = fiche.at("paiements").at(1).at("annulation").as_object();
  // The cancellation's author is the signer of the save, not a value sent in by the screen.
  EXPECT_EQ(annulation.at("auteur"), "gerant");
  EXPECT_EQ(annulation.at("motif"), "Saisi deux fois");
  // The movement is found through the id the payment carries, then read from the cash book.
  const json::object mvt = stocke(fiche.at("paiements").at(1).at("mouvement").as_string(), caisse);
  EXPECT_EQ(mvt.at("statut"), "Annulée");
  EXPECT_NE(mvt.at("observations").as_string().find("Saisi deux fois"), json::string::npos);
  // The most recent journal entry is the cancellation itself.
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("action"), "ANNULATION_PAIEMENT");

  // Cancelled stays cancelled.
  json::object retabli = aModifier();
  // Removing the annulation would restore the payment. This is refused, even for the signer built
  // with true.
  retabli["paiements"].as_array()[1].as_object().erase("annulation");
  EXPECT_FALSE(enregistrer(retabli, Signataire("gerant", true)).ok());
}

TEST_F(ArgentTest, UnTicketDAvantGardeSonVerseCommePaiementAnterieur) {
  json::object ancien = ticket();
  // A ticket with a typed total and no payment list at all.
  ancien["montant_verse"] = 15000;
  ASSERT_TRUE(enregistrer(ancien).ok());
  // Without payments, the typed amount behaves as it always did.
  ASSERT_TRUE(enregistrer(json::object{{"id", "t1"}, {"montant_verse", 14000}}).ok());
  // The screen's copy has no payments, so only p1 is sent. The store is expected to turn the 14
  // 000 already typed into a first entry, giving 14 000 + 2 000 = 16 000.
  ASSERT_TRUE(enregistrer(avecPaiement(paiement("p1", 2000))).ok());
  const json::object fiche = stocke();
  EXPECT_EQ(fiche.at("montant_verse"), 16000);
  ASSERT_EQ(fiche.at("paiements").as_array().size(), 2U);
  EXPECT_EQ(fiche.at("paiements").at(0).at("nature"), "Versement antérieur");
  // The earlier amount gets no movement; only the 2 000 reaches the cash book.
  EXPECT_FALSE(fiche.at("paiements").at(0).as_object().contains("mouvement"));
  ASSERT_EQ(mouvements().size(), 1U);
  EXPECT_EQ(mouvements().at(0).at("montant_mvt"), 2000);
}

TEST_F(ArgentTest, UnMouvementLieNeChangeQueParSonPaiement) {
  json::object depot = ticket();
  depot["paiements"] = json::array{paiement("p1", 5000)};
  ASSERT_TRUE(enregistrer(depot).ok());
  // The movement's id is read from the payment that created it.
  const std::string idMvt(stocke().at("paiements").at(0).at("mouvement").as_string());
  json::object mvt = aModifier(idMvt, caisse);
  mvt["montant_mvt"] = 500;
  // Changing the amount of a linked movement is refused, even for the signer built with true.
  EXPECT_FALSE(enregistrer(mvt, Signataire("gerant", true), caisse).ok());
  // A partial save that touches only the observations is allowed, even by awa.
  EXPECT_TRUE(
      enregistrer(json::object{{"id", idMvt}, {"observations", "Billet de 5 000 vérifié"}}, Signataire("awa"), caisse)
          .ok());
  // Neither the movement nor its ticket can be deleted, whether directly or through tombstones
  // received from elsewhere. appliquerTombstones reports zero applied.
  EXPECT_FALSE(magasin->supprimerFiches(caisse, json::array{json::value(idMvt)}, "gerant").ok());
  EXPECT_FALSE(magasin->supprimerFiches(tickets, json::array{"t1"}, "gerant").ok());
  const json::array tombes{json::object{{"table", tickets}, {"id", "t1"}, {"deleted_at", "2026-12-13T10:00:00.000Z"}},
                           json::object{{"table", caisse}, {"id", idMvt}, {"deleted_at", "2026-12-13T10:00:00.000Z"}}};
  EXPECT_EQ(magasin->appliquerTombstones(tombes, "proprietaire").valeur(), 0);
  // Nor does a movement typed in the cash book claim to come from a payment.
  EXPECT_FALSE(enregistrer(json::object{{"libelle_operation", "Faux"},
                                        {"montant_mvt", 100},
                                        {"origine", json::object{{"table", tickets}, {"id", "t1"}}}},
                           Signataire("awa"), caisse)
                   .ok());
  // After all these attempts the cash book still holds the single 5 000 movement.
  EXPECT_EQ(mouvements().size(), 1U);
  EXPECT_EQ(mouvements().at(0).at("montant_mvt"), 5000);
}

TEST_F(ArgentTest, LeRetraitSoldeLeTicketEtSeulUnGestionnaireLaisseUnSoldeDu) {
  json::object depot = ticket();
  depot["paiements"] = json::array{paiement("p1", 5000)};
  ASSERT_TRUE(enregistrer(depot).ok());
  json::object retrait = aModifier();
  // The picked-up status is set while 17 500 − 5 000 = 12 500 is still due.
  retrait["statut"] = "Retiré & Soldé";
  const Resultat<json::object> refus = enregistrer(retrait, Signataire("awa"));
  ASSERT_FALSE(refus.ok());
  EXPECT_NE(refus.erreur().find("Retrait avec solde dû (12 500 FCFA)"), std::string::npos) << refus.erreur();
  // A refused pickup records no pickup time.
  EXPECT_FALSE(stocke().contains("retire_le"));

  // The balance paid in the same save as the pickup: the clerk hands the linen over.
  environnement.avancer(60'000);
  // retrait still holds the refused status change. Adding the 12 500 balance to that same record
  // lets the save pass.
  retrait["paiements"].as_array().push_back(paiement("p2", 12500, "MTN Mobile Money"));
  ASSERT_TRUE(enregistrer(retrait, Signataire("awa")).ok());
  // The pickup time is the store clock's instant at the accepted save, in ISO form.
  EXPECT_EQ(stocke().at("retire_le").as_string(), isoDepuisMs(environnement.maintenantMs()));
  EXPECT_EQ(stocke().at("reste_a_payer"), 0);

  json::object autre = ticket();
  autre["id"] = "t2";
  autre["statut"] = "Retiré & Soldé";
  // A figure typed in the same save is no money received.
  autre["montant_verse"] = 17500;
  // The typed 17 500 is refused for awa, even though it equals the ticket's total.
  EXPECT_FALSE(enregistrer(autre, Signataire("awa")).ok());
  // Nor through a file of the operator's: that line is left out, the others come in.
  autre.erase("id");
  // A batch of two lines: the picked-up ticket with its typed total, and a plain ticket().
  const json::array lignes{autre, ticket()};
  // The batch does not stop at the refused line. awa's run counts exactly one failure, the signer
  // built with true gets none, and the same record then also saves on its own.
  EXPECT_EQ(magasin->enregistrerLot(tickets, lignes, Signataire("awa"))->echecs, 1);
  EXPECT_EQ(magasin->enregistrerLot(tickets, lignes, Signataire("gerant", true))->echecs, 0);
  EXPECT_TRUE(enregistrer(autre, Signataire("gerant", true)).ok());
}

TEST_F(ArgentTest, UnCompteProEncaisseSesReglements) {
  json::object compte{{"id", "c1"},
                      {"code_client", "PRO-HTL-01"},
                      {"nom_complet", "Hôtel Étoile du Fleuve"},
                      {"montant_attendu", 240000}};
  // The single transfer covers the full 240 000 expected.
  compte["paiements"] = json::array{paiement("r1", 240000, "Virement bancaire")};
  ASSERT_TRUE(enregistrer(compte, Signataire("awa"), comptesPro).ok());
  EXPECT_EQ(stocke("c1", comptesPro).at("montant_verse"), 240000);
  const json::object mvt = mouvements().at(0).as_object();
  // A pro account payment gets a movement type different from counter tickets. Its third party is
  // taken from nom_complet, since there is no client_nom.
  EXPECT_EQ(mvt.at("type_mouvement"), "Entrée — Règlements clients pro (Hôtels/Restos/Salons)");
  EXPECT_EQ(mvt.at("tiers_nom"), "Hôtel Étoile du Fleuve");
  // The nature here is "Règlement", where a ticket would show Acompte or Solde.
  EXPECT_EQ(stocke("c1", comptesPro).at("paiements").at(0).at("nature"), "Règlement");
}

TEST_F(ArgentTest, UnPaquetQuiPerdUnPaiementEstUnConflitEtUneResolutionLeGarde) {
  json::object depot = ticket();
  depot["paiements"] = json::array{paiement("p1", 5000)};
  ASSERT_TRUE(enregistrer(depot).ok());
  // The received copy starts from the stored ticket, drops its only payment and sets the total to
  // 0. It also claims version 9 and a new operation id, as another machine's package would.
  json::object recue = stocke();
  recue["paiements"] = json::array();
  recue["montant_verse"] = 0;
  recue["version_enregistrement"] = 9;
  recue["op_uuid"] = "op-distante";
  recue.erase("statut");
  const Resultat<FusionRecue> fusion = magasin->fusionnerFichesRecues(tickets, json::array{recue}, "proprietaire");
  ASSERT_TRUE(fusion.ok()) << fusion.erreur();
  // Nothing is written: the record goes to the conflict list and the 5 000 stays.
  EXPECT_EQ(fusion->misAJour, 0);
  ASSERT_EQ(fusion->conflits.size(), 1U);
  EXPECT_EQ(stocke().at("montant_verse"), 5000);
  // Every payment kept, but a figure that is not their sum: a conflict too.
  json::object baisse = stocke();
  baisse["montant_verse"] = 0;
  baisse["version_enregistrement"] = 9;
  baisse["op_uuid"] = "op-baisse";
  EXPECT_EQ(magasin->fusionnerFichesRecues(tickets, json::array{baisse}, "proprietaire")->conflits.size(), 1U);

  // The other PC's version chosen: its own changes are taken, the payment stays.
  recue["observations"] = "Bouton manquant";
  // The remote copy is chosen with false. The result keeps 5 000 and a single movement, so the
  // resolution neither drops the payment nor writes it twice.
  const Resultat<json::object> resolue =
      magasin->resoudreConflit(tickets, recue, 9, 9, false, Signataire("gerant", true));
  ASSERT_TRUE(resolue.ok()) << resolue.erreur();
  EXPECT_EQ(stocke().at("observations"), "Bouton manquant");
  EXPECT_EQ(stocke().at("montant_verse"), 5000);
  EXPECT_EQ(mouvements().size(), 1U);

  // The cash book's side: a linked movement's amount changed elsewhere is a conflict; its
  // cancellation, made on the other PC with its payment's, is taken.
  json::object mvt = mouvements().at(0).as_object();
  // A received movement with a higher version and a changed amount is a conflict. The same
  // movement with the amount back at 5 000 and only the status set to cancelled is applied.
  mvt["version_enregistrement"] = 30;
  mvt["op_uuid"] = "op-m1";
  mvt["montant_mvt"] = 1;
  EXPECT_EQ(magasin->fusionnerFichesRecues(caisse, json::array{mvt}, "proprietaire")->conflits.size(), 1U);
  mvt["montant_mvt"] = 5000;
  mvt["statut"] = "Annulée";
  EXPECT_EQ(magasin->fusionnerFichesRecues(caisse, json::array{mvt}, "proprietaire")->misAJour, 1);
}

TEST_F(ArgentTest, UneResolutionGardeLesPaiementsDesDeuxCotesUneSeuleFois) {
  json::object depot = ticket();
  depot["paiements"] = json::array{paiement("p1", 5000)};
  ASSERT_TRUE(enregistrer(depot).ok());
  // The other PC took a payment too; its movement came with the package, the ticket conflicted.
  json::object distante = stocke();
  // The remote payment arrives with its author, nature and movement id already set, as the other
  // machine wrote them.
  json::object p2 = paiement("p2", 2000, "Wave");
  p2["auteur"] = "koffi";
  p2["nature"] = "Acompte";
  p2["mouvement"] = "m-distant";
  distante["paiements"].as_array().push_back(p2);
  // 5 000 + 2 000 on the remote side.
  distante["montant_verse"] = 7000;
  json::object mouvement{{"id", "m-distant"},
                         {"reference_mvt", "CAI-26-C0001"},
                         {"date_mvt", "13/12/2026"},
                         {"type_mouvement", "Entrée — Encaissements comptoir particuliers"},
                         {"mode_paiement", "Wave"},
                         {"montant_mvt", 2000},
                         {"statut", "Validé"},
                         {"version_enregistrement", 1},
                         {"origine", json::object{{"table", tickets}, {"id", "t1"}, {"paiement", "p2"}}}};
  // The remote movement is merged into the cash book first, so the ticket's resolution finds it
  // already there; this gives two movements.
  ASSERT_TRUE(magasin->fusionnerFichesRecues(caisse, json::array{mouvement}, "proprietaire").ok());
  ASSERT_EQ(mouvements().size(), 2U);

  // Keeping this PC's version keeps the other's payment; keeping the other's keeps this one's.
  for (const bool locale : {true, false}) {
    SCOPED_TRACE(locale);
    json::object choisie = locale ? stocke() : distante;
    const int version = locale ? 9 : 20;  // each dialog saw the version the one before wrote
    choisie["version_enregistrement"] = version;
    const Resultat<json::object> resolue = magasin->resoudreConflit(
        tickets, choisie, version, version, locale, Signataire("gerant", true), locale ? &distante : nullptr);
    ASSERT_TRUE(resolue.ok()) << resolue.erreur();
    // Both ways end with 7 000 received, both payments kept once with koffi's second, and still
    // two movements, so nothing is duplicated.
    EXPECT_EQ(stocke().at("montant_verse"), 7000);
    EXPECT_EQ(stocke().at("paiements").as_array().size(), 2U);
    EXPECT_EQ(stocke().at("paiements").at(1).at("auteur"), "koffi");
    EXPECT_EQ(mouvements().size(), 2U);
  }
}

TEST_F(ArgentTest, LeLivreDeCaisseEtLesTicketsDisentLaMemeSommeApresUneJournee) {
  // The store's sample records join the day's tickets, and their typed totals count in the sum at
  // the end.
  ASSERT_TRUE(magasin->genererExemples("proprietaire").ok());
  // A fixed seed makes every draw, and so every amount and mode, the same on each run.
  std::mt19937 hasard(20261215);
  const char* modes[] = {"Espèces", "MTN Mobile Money", "Airtel Money", "Wave"};
  std::vector<std::string> enCours;
  int n = 0;
  // Appends a payment with a fresh id (pj-1, pj-2, …) and a mode drawn from the four listed.
  const auto payer = [&](json::object& fiche, double montant) {
    if (!fiche.contains("paiements")) fiche["paiements"] = json::array();
    fiche["paiements"].as_array().push_back(paiement("pj-" + std::to_string(++n), montant, modes[hasard() % 4]));
  };
  // 60 deposits, most with an advance; 40 pickups paying the balance; a few payments cancelled.
  for (int i = 0; i < 60; ++i) {
    environnement.avancer(60'000);
    // Quantity 1 to 5 and unit price 500 to 5 000 in steps of 500, carried on the ticket directly
    // with no lines.
    json::object depot{{"id", "j" + std::to_string(i)},
                       {"client_nom", "Client " + std::to_string(i)},
                       {"quantite", 1 + static_cast<int>(hasard() % 5)},
                       {"prix_unitaire", 500 * (1 + static_cast<int>(hasard() % 10))}};
    // For example, 3 × 2 500 gives a total of 7 500.
    const double total = depot.at("quantite").as_int64() * depot.at("prix_unitaire").as_int64();
    // Three deposits in four leave an advance, at most the whole ticket.
    if (hasard() % 4 != 0) payer(depot, std::min(total, 500.0 * static_cast<double>(1 + hasard() % 10)));
    ASSERT_TRUE(enregistrer(depot, Signataire("awa")).ok());
    // Ids are kept in creation order so that the pickups and cancellations can pick tickets by
    // index.
    enCours.push_back(depot.at("id").as_string().c_str());
  }
  for (int i = 0; i < 40; ++i) {
    environnement.avancer(60'000);
    json::object fiche = aModifier(enCours[static_cast<std::size_t>(i)]);
    // The remainder is read back from the stored ticket, with a missing field counting as zero. A
    // ticket already paid off gets no extra payment, since a zero payment would be refused.
    const double reste = nombreOuZero(fiche.if_contains("reste_a_payer"));
    if (reste > 0) payer(fiche, reste);
    // Every pickup is saved together with its balance, so awa's signer is enough.
    fiche["statut"] = "Retiré & Soldé";
    const Resultat<json::object> retire = enregistrer(fiche, Signataire("awa"));
    ASSERT_TRUE(retire.ok()) << retire.erreur();
  }
  // Tickets 40 to 44 were not picked up. Those without payments are skipped, since they have
  // nothing to cancel.
  for (int i = 40; i < 45; ++i) {
    json::object fiche = aModifier(enCours[static_cast<std::size_t>(i)]);
    if (!fiche.contains("paiements")) continue;
    // Cancelling the first payment takes its amount off both sides: the ticket's received total
    // and the movement, now marked cancelled.
    fiche["paiements"].as_array()[0].as_object()["annulation"] = json::object{{"motif", "Erreur de caisse"}};
    ASSERT_TRUE(enregistrer(fiche, Signataire("gerant", true)).ok());
  }
  // The sample tickets' typed amounts stand for the sample's own counter entry, as they always did.
  double verse = 0;
  const json::array fiches = magasin->lireFiches(tickets).valeur();
  for (const json::value& fiche : fiches) verse += nombreOuZero(fiche.as_object().if_contains("montant_verse"));
  double entrees = 0;
  for (const json::value& mvt : mouvements()) {
    const json::object& m = mvt.as_object();
    // Only counter-entry movements that are not cancelled count. Expenses and other types are left
    // out.
    if (m.at("type_mouvement") == "Entrée — Encaissements comptoir particuliers" && m.at("statut") != "Annulée")
      entrees += nombreOuZero(m.if_contains("montant_mvt"));
  }
  EXPECT_GT(entrees, 55050);
  // The two totals must be exactly equal.
  EXPECT_EQ(verse, entrees);
}

// ---------------------------------------------------------------- the day's close

constexpr std::string_view clotures = "clotures_caisse";
//! 13/12/2026 at 19:00 in Brazzaville (UTC+1).
constexpr std::int64_t soirDu13 = 1'797'120'000'000 + 18 * 3'600'000;

// Builds one cash-book record, validated unless a status is given. Its date, type, mode, amount
// and status are what the day's figures read.
json::object mouvement(std::string_view id, std::string_view jour, std::string_view type, std::string_view mode,
                       double montant, std::string_view statut = "Validé") {
  return {{"id", id},
          {"date_mvt", jour},
          {"type_mouvement", type},
          {"libelle_operation", "Essai"},
          {"tiers_nom", "Essai"},
          {"mode_paiement", mode},
          {"montant_mvt", montant},
          {"statut", statut}};
}

class ClotureTest : public ArgentTest {
 protected:
  void SetUp() override {
    ArgentTest::SetUp();
    // 19:00 local on 13/12, so the store's current day is 13/12.
    environnement.regler(soirDu13);
    environnement.reglerDecalage(60);
  }
  //! The day of the end-to-end story: a 5 000 advance in cash, the 12 500 balance by MTN at the
  //! pickup, a cash expense, a cancelled movement, another day's movement, an unpaid deposit.
  void journee() {
    json::object depot = ticket();
    depot["date_depot"] = "13/12/2026";
    // These payments have no id or instant, so the store assigns an id and dates them by the
    // clock, 13/12.
    depot["paiements"] = json::array{json::object{{"montant", 5000}, {"mode", "Espèces"}}};
    ASSERT_TRUE(enregistrer(depot).ok());
    // The 12 500 balance by MTN and the pickup go in the same save.
    json::object retrait = avecPaiement(json::object{{"montant", 12500}, {"mode", "MTN Mobile Money"}});
    retrait["statut"] = "Retiré & Soldé";
    ASSERT_TRUE(enregistrer(retrait).ok());
    // t2 is 2 × 1 500 = 3 000 with no payment, which becomes the day's unpaid amount.
    ASSERT_TRUE(enregistrer(json::object{{"id", "t2"},
                                         {"client_nom", "Mme Okemba"},
                                         {"date_depot", "13/12/2026"},
                                         {"quantite", 2},
                                         {"prix_unitaire", 1500}})
                    .ok());
    // m1 is an expense, m2 is cancelled and m3 is dated the day before; each checks one exclusion.
    for (const json::object& m :
         {mouvement("m1", "13/12/2026", "Sortie — Eau, électricité & carburant groupe", "Espèces", 1000),
          mouvement("m2", "13/12/2026", "Entrée — Encaissements comptoir particuliers", "Wave", 3000, "Annulée"),
          mouvement("m3", "12/12/2026", "Entrée — Encaissements comptoir particuliers", "Espèces", 7000)}) {
      ASSERT_TRUE(enregistrer(m, Signataire("awa"), caisse).ok());
    }
  }
  json::object cloturer(double especes) {
    // Closes 13/12 as gerant, with only the cash count given.
    const Resultat<json::object> cloture =
        magasin->cloturerJournee("13/12/2026", json::object{{"comptes", {{"Espèces", especes}}}}, "gerant");
    EXPECT_TRUE(cloture.ok()) << cloture.erreur();
    // On failure the expectation is reported and an empty object is returned.
    return cloture ? *cloture : json::object();
  }
};

TEST_F(ClotureTest, LaClotureCompteChaqueModeEtMontreLEcart) {
  journee();
  // An empty day selects the shop's current day, 13/12 here.
  const json::object preparee = magasin->preparerCloture("").valeur();  // today, the shop's day
  const json::object& jour = preparee.at("journee").as_object();
  EXPECT_EQ(jour.at("jour"), "13/12/2026");
  // Expected cash is the 5 000 advance minus the 1 000 expense, 4 000. The cancelled Wave 3 000
  // and the 7 000 dated 12/12 are left out, and MTN holds the 12 500 balance.
  EXPECT_EQ(jour.at("modes").at(0), (json::object{{"mode", "Espèces"}, {"attendu", 4000}}));
  EXPECT_EQ(jour.at("modes").at(1), (json::object{{"mode", "MTN Mobile Money"}, {"attendu", 12500}}));
  // Two deposits dated 13/12 (t1 and t2), one pickup, one cancelled movement, and 3 000 unpaid on
  // t2.
  EXPECT_EQ(jour.at("depots"), 2);
  EXPECT_EQ(jour.at("retraits"), 1);
  EXPECT_EQ(jour.at("annulations"), 1);
  EXPECT_EQ(jour.at("impaye"), 3000);
  // No close exists yet.
  EXPECT_TRUE(preparee.at("cloture").is_null());

  const json::object cloture = cloturer(3500);
  EXPECT_TRUE(cloture.at("reference_cloture").as_string().starts_with("CLO-26-"));
  // −500 is 3 500 counted minus 4 000 expected.
  EXPECT_EQ(cloture.at("ecart_especes"), -500);
  EXPECT_EQ(cloture.at("ecart_total"), -500);
  EXPECT_EQ(cloture.at("cloture_par"), "gerant");
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("action"), "CLOTURE_CAISSE");
  // Once closed, preparing the same day returns the close just made.
  EXPECT_EQ(magasin->preparerCloture("13/12/2026")->at("cloture").at("id"), cloture.at("id"));
  EXPECT_EQ(magasin->cloturerJournee("13/12/2026", json::object{{"comptes", {{"Espèces", 1}}}}, "gerant").erreur(),
            "La journée du 13/12/2026 est déjà clôturée.");
  // 14/12, the day after the clock's, is refused.
  EXPECT_FALSE(magasin->cloturerJournee("14/12/2026", json::object{{"comptes", {{"Espèces", 1}}}}, "gerant").ok());
  // A reopening motif of 70 000 characters is refused as too heavy, and the close stays in place.
  EXPECT_EQ(magasin->rouvrirJournee("13/12/2026", std::string(70'000, 'x'), "proprietaire").codeErreur(),
            codeFicheTropLourde);
  EXPECT_FALSE(magasin->preparerCloture("13/12/2026")->at("cloture").is_null());
  // An impossible date is refused.
  EXPECT_FALSE(magasin->cloturerJournee("31/02/2026", json::object{{"comptes", {{"Espèces", 1}}}}, "gerant").ok());
}

TEST_F(ClotureTest, UneJourneeCloseNeChangePlusParAucunCheminAvantSaReouverture) {
  journee();
  // 4 000 counted against 4 000 expected.
  cloturer(4000);
  // Snapshots are compared at the end to show that no path changed either table.
  const json::array livreAvant = mouvements();
  const json::array ticketsAvant = magasin->lireFiches(tickets).valeur();
  const std::string refus = "La journée du 13/12/2026 est clôturée";
  // A refusal counts only if its message starts with the closed-day text.
  const auto refuse = [&](const Resultat<json::object>& r) { return !r.ok() && r.erreur().starts_with(refus); };
  json::object nouveau =
      mouvement("m9", "13/12/2026", "Sortie — Achats lessives, détachants & housses", "Espèces", 500);
  json::object corrige = aModifier("m1", caisse);
  corrige["montant_mvt"] = 900;
  json::object deplace = aModifier("m1", caisse);
  // Moving a record out of the closed day is refused as well, not only moving one into it.
  deplace["date_mvt"] = "14/12/2026";
  // A movement on 14/12 with its own op_uuid, used later to show that another day stays open.
  json::object ailleurs =
      mouvement("m10", "14/12/2026", "Sortie — Achats lessives, détachants & housses", "Espèces", 1);
  ailleurs["op_uuid"] = "op-m10";
  json::object annule = aModifier();
  annule["paiements"].as_array()[0].as_object()["annulation"] = json::object{{"motif", "Erreur"}};

  EXPECT_TRUE(refuse(enregistrer(nouveau, Signataire("awa"), caisse)));
  EXPECT_TRUE(refuse(enregistrer(corrige, Signataire("awa"), caisse)));
  EXPECT_TRUE(refuse(enregistrer(deplace, Signataire("awa"), caisse)));
  // The payment's own movement would fall in the closed day: the ticket is not written either.
  json::object paye = aModifier("t2");
  paye["paiements"] = json::array{json::object{{"montant", 1000}, {"mode", "Espèces"}}};
  EXPECT_TRUE(refuse(enregistrer(paye)));
  // Cancelling a payment whose movement lies in the closed day is refused, even for the signer
  // built with true.
  EXPECT_TRUE(refuse(enregistrer(annule, Signataire("gerant", true))));
  // The batch path refuses the same record and counts it as a failure.
  EXPECT_EQ(magasin->enregistrerLot(caisse, json::array{nouveau}, Signataire("awa"))->echecs, 1);
  EXPECT_FALSE(magasin->supprimerFiches(caisse, json::array{"m1"}, "gerant").ok());
  const json::object tombstone{{"table", caisse}, {"id", "m1"}, {"deleted_at", "2026-12-13T20:00:00.000Z"}};
  EXPECT_EQ(magasin->appliquerTombstones(json::array{tombstone}, "proprietaire").valeur(), 0);
  // Another PC's movement for that day is a conflict for a person, not a write.
  nouveau["version_enregistrement"] = 1;
  const FusionRecue fusion = magasin->fusionnerFichesRecues(caisse, json::array{nouveau}, "proprietaire").valeur();
  ASSERT_EQ(fusion.conflits.size(), 1U);
  // The conflict has no local side, because m9 does not exist here, and it is flagged as touching
  // a closed day.
  EXPECT_TRUE(fusion.conflits[0].at("local").is_null());
  EXPECT_EQ(fusion.conflits[0].at("journee_close"), true);
  // Resolving it in favour of the received copy is refused too, even for the owner signer built
  // with true.
  EXPECT_TRUE(refuse(magasin->resoudreConflit(caisse, nouveau, 1, 1, false, Signataire("proprietaire", true))));
  EXPECT_EQ(mouvements(), livreAvant);
  EXPECT_EQ(magasin->lireFiches(tickets).valeur(), ticketsAvant);
  // Another day is free; the close itself is written by its action only.
  EXPECT_TRUE(enregistrer(ailleurs, Signataire("awa"), caisse).ok());
  // The close record cannot be set to Rouverte through a plain save, and it cannot be deleted.
  const std::string idCloture(magasin->preparerCloture("13/12/2026")->at("cloture").at("id").as_string());
  EXPECT_FALSE(magasin
                   ->enregistrerFiche(clotures, json::object{{"id", idCloture}, {"statut", "Rouverte"}},
                                      Signataire("gerant", true))
                   .ok());
  EXPECT_FALSE(magasin->supprimerFiches(clotures, json::array{idCloture}, "gerant").ok());

  // A blank motif is refused with this message.
  EXPECT_EQ(magasin->rouvrirJournee("13/12/2026", "  ", "proprietaire").erreur(),
            "Indiquez le motif de la réouverture de la journée.");
  const Resultat<json::object> rouverte = magasin->rouvrirJournee("13/12/2026", "Dépense oubliée", "proprietaire");
  ASSERT_TRUE(rouverte.ok()) << rouverte.erreur();
  EXPECT_EQ(rouverte->at("statut"), "Rouverte");
  // The reopening text records the signer and the motif.
  EXPECT_NE(rouverte->at("reouverture").as_string().find("par proprietaire : Dépense oubliée"), json::string::npos);
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("action"), "REOUVERTURE_CAISSE");
  // With the day reopened, the m9 refused earlier now saves.
  EXPECT_TRUE(enregistrer(nouveau, Signataire("awa"), caisse).ok());
  // A second reopening is refused because the day is already open.
  EXPECT_FALSE(magasin->rouvrirJournee("13/12/2026", "Encore", "proprietaire").ok());
  // Closed again, with the expense: a new close, the reopened one kept.
  EXPECT_EQ(cloturer(3500).at("attendu_especes"), 3500);
  EXPECT_EQ(magasin->lireFiches(clotures)->size(), 2U);
}

TEST_F(ClotureTest, UneDateEcriteAutrementResteDansSaJournee) {
  journee();
  cloturer(4000);
  // Padded, ISO and tab-ended forms of the date are all matched to the closed 13/12.
  for (const char* jour : {"13/12/2026 ", " 13/12/2026", "2026-12-13", "13/12/2026\t"}) {
    SCOPED_TRACE(jour);
    const Resultat<json::object> r =
        enregistrer(mouvement("m-variante", jour, "Sortie — Eau, électricité & carburant groupe", "Espèces", 100),
                    Signataire("awa"), caisse);
    EXPECT_EQ(r.codeErreur(), codeJourneeClose);
  }
  // The batch path applies the same rule: the ISO-dated line fails.
  EXPECT_EQ(magasin
                ->enregistrerLot(caisse,
                                 json::array{mouvement("", "2026-12-13", "Sortie — Eau, électricité & carburant groupe",
                                                       "Espèces", 100)},
                                 Signataire("awa"))
                ->echecs,
            1);
  // A day typed with one digit is filed as the cash book files it, and counted with its day.
  ASSERT_TRUE(
      enregistrer(mouvement("m-court", "1/12/2026", "Sortie — Eau, électricité & carburant groupe", "Espèces", 100),
                  Signataire("awa"), caisse)
          .ok());
  // "1/12/2026" is stored zero-padded. 01/12 is not a closed day, so the save is accepted.
  EXPECT_EQ(stocke("m-court", caisse).at("date_mvt"), "01/12/2026");
}

TEST_F(ClotureTest, UnPaiementPrisHorsLigneSurUneJourneeCloseVaALaJourneeOuverte) {
  journee();
  cloturer(4000);
  // The clock moves to 19:00 local on 14/12.
  environnement.regler(soirDu13 + 24 * 3'600'000);  // the next evening: the phone comes back
  json::object paye = aModifier("t2");
  paye["paiements"] = json::array{json::object{
      {"id", "p-hors-ligne"}, {"montant", 3000}, {"mode", "Espèces"}, {"instant", "2026-12-13T17:50:00.000Z"}}};
  ASSERT_TRUE(enregistrer(paye).ok());
  const json::object mvt = stocke(stocke("t2").at("paiements").at(0).at("mouvement").as_string(), caisse);
  // The movement goes to the open day, 14/12, and the closed day's expected cash stays at 4 000.
  EXPECT_EQ(mvt.at("date_mvt"), "14/12/2026");
  EXPECT_EQ(magasin->preparerCloture("13/12/2026")->at("journee").at("modes").at(0).at("attendu"), 4000);
}

TEST_F(ClotureTest, UneClotureRecueNeChangeQueParSaReouverture) {
  journee();
  const json::object cloture = cloturer(4000);
  // Another PC counted the same day too: both closes stand, and a reopening reopens both.
  json::object autre = cloture;
  // The same content under a different id is added as a second close, not merged with the local
  // one.
  autre["id"] = "cloture-autre-pc";
  ASSERT_EQ(magasin->fusionnerFichesRecues(clotures, json::array{autre}, "proprietaire")->ajoutes, 1);
  json::object faussee = cloture;
  // A received close with version 5 and changed counted cash and gap is a conflict, not an update.
  faussee["compte_especes"] = 4500;
  faussee["ecart_especes"] = 0;
  faussee["version_enregistrement"] = 5;
  EXPECT_EQ(magasin->fusionnerFichesRecues(clotures, json::array{faussee}, "proprietaire")->conflits.size(), 1U);
  json::object rouverte = cloture;
  rouverte["statut"] = "Rouverte";
  rouverte["version_enregistrement"] = 5;
  // A reopening without a reouverture text is a conflict; the stream message notes that a motif is
  // required.
  EXPECT_EQ(magasin->fusionnerFichesRecues(clotures, json::array{rouverte}, "proprietaire")->conflits.size(), 1U)
      << "un motif est exigé";
  rouverte["reouverture"] = "Rouverte le 13/12/2026 par proprietaire : oubli";
  // With the text, the reopening is applied and journalled as a reopening.
  ASSERT_EQ(magasin->fusionnerFichesRecues(clotures, json::array{rouverte}, "proprietaire")->misAJour, 1);
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("action"), "REOUVERTURE_CAISSE");
  // Only the local close was reopened, so the other machine's close keeps the day closed.
  EXPECT_FALSE(magasin->preparerCloture("13/12/2026")->at("cloture").is_null());  // the other PC's close stands
  ASSERT_TRUE(magasin->rouvrirJournee("13/12/2026", "Dépense oubliée", "proprietaire").ok());
  // The store's reopening action also takes the remaining close, so no close is returned.
  EXPECT_TRUE(magasin->preparerCloture("13/12/2026")->at("cloture").is_null());
}

}  // namespace
}  // namespace tavrin
