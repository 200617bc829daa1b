// The principal's side of LAN sharing over real sockets and a real store: a phone's change is in
// the store before the phone hears 200, the copy follows every store write, and nothing a phone
// or the owner did is lost or silently overwritten.

#include "commun/contenu.hpp"
#include "commun/crypto.hpp"
#include "commun/enfant.hpp"
#include "documents/moteur_pdf.hpp"
#include "lan/banc_partage.hpp"
#include "store/enveloppe.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tavrin::test {
namespace {

// The one table every test writes to; the JSON commands spell the same name out.
constexpr std::string_view tickets = "depots_tickets_linge";

// Like the wifi bench's upsert body, plus a client name that the conflict test compares;
// base_version is set only when base is not null.
json::object ecritureTicket(std::string_view op, std::string_view id, json::value base = nullptr) {
  json::object corps{{"type", "upsert"},
                     {"table", tickets},
                     {"op_uuid", op},
                     {"record", {{"id", id}, {"designation", "Nappes"}, {"nom_client", "Fatou"}}}};
  if (!base.is_null()) corps["base_version"] = base;
  return corps;
}

// Builds the base64 for a data URL from bytes that do not form an image.
std::string encoderBase64Test(std::string_view octets) { return documents::encoderBase64(octets); }

// Fetches the full copy a phone sees with the given session; a non-200 is reported first, and then
// the parse may throw.
json::object instantane(BancPartage& banc, const std::string& jeton) {
  const ReponseLue lue = banc.telephone("GET", "/api/wifi/snapshot", {}, jeton);
  EXPECT_EQ(lue.code, 200) << lue.corps;
  return json::parse(lue.corps).as_object();
}

// Looks for id among the copy's ticket records. A copy without that table counts as not found, and
// a record whose id is not a string is skipped.
bool dansLaCopie(const json::object& snapshot, std::string_view id) {
  const json::value* fiches = snapshot.at("tables").as_object().if_contains(tickets);
  if (fiches == nullptr) return false;
  for (const json::value& fiche : fiches->as_array()) {
    if (fiche.at("id").is_string() && fiche.at("id").get_string() == id) return true;
  }
  return false;
}

//! The newest journal entry.
json::object derniereEntree(Magasin& magasin) {
  // .valeur() and .at(0) throw if the read failed or the journal is empty.
  const json::array entrees = magasin.lireJournal(1).valeur();
  return entrees.at(0).as_object();
}

//! The account of that rank in the store's key order.
json::object compteStocke(Magasin& magasin, std::size_t rang) {
  // In BancPartage the keys are c0 (the owner), c1 (moussa) and c2 (lea), at ranks 0, 1 and 2; an
  // account added as c3 comes at rank 3.
  const json::array comptes = magasin.lireComptes().valeur();
  return comptes.at(rang).as_object();
}

TEST(Partage, LeChangementDUnTelephoneEstDansLeMagasinAvantSaReponse) {
  BancPartage banc;
  banc.partager();
  const std::string jeton = banc.connecter();

  // The store is read only after the 200. The record, its op_uuid and the version in the answer
  // must already be stored, and the journal names the phone's user rather than the owner.
  const ReponseLue cree = banc.telephone("POST", "/api/wifi/mutate", ecritureTicket("op-1", "n1"), jeton);
  ASSERT_EQ(cree.code, 200) << cree.corps;
  const json::object stockee = banc.magasin->lireFiche(tickets, "n1").valeur().value();
  EXPECT_EQ(stockee.at("op_uuid"), "op-1");
  EXPECT_EQ(json::parse(cree.corps).at("record").at("version_enregistrement"), stockee.at("version_enregistrement"));
  json::object entree = derniereEntree(*banc.magasin);
  EXPECT_EQ(entree.at("utilisateur"), "moussa");
  EXPECT_EQ(entree.at("action"), "CREATION");

  // The same operation sent again (the phone never heard the answer) is not written twice.
  const auto avant = banc.magasin->verifierJournal().valeur().total;
  // Comparing the journal total before and after shows that the resend of op-1 added no entry.
  EXPECT_EQ(banc.telephone("POST", "/api/wifi/mutate", ecritureTicket("op-1", "n1"), jeton).code, 200);
  EXPECT_EQ(banc.magasin->verifierJournal().valeur().total, avant);

  const ReponseLue supprime = banc.telephone(
      "POST", "/api/wifi/mutate", {{"type", "delete"}, {"table", tickets}, {"op_uuid", "op-2"}, {"id", "n1"}}, jeton);
  ASSERT_EQ(supprime.code, 200) << supprime.corps;
  // The delete removes n1, leaves a tombstone signed by the phone's user, and drops n1 from the
  // copy phones read.
  EXPECT_FALSE(banc.magasin->lireFiche(tickets, "n1").valeur().has_value());
  const json::array tombes = banc.magasin->lireTombstones().valeur();
  ASSERT_FALSE(tombes.empty());
  EXPECT_EQ(tombes.back().at("deleted_by"), "moussa");
  EXPECT_EQ(derniereEntree(*banc.magasin).at("utilisateur"), "moussa");
  EXPECT_FALSE(dansLaCopie(instantane(banc, jeton), "n1"));

  // The deletion sent again under another operation finds nothing left: no second trace.
  const auto apres = banc.magasin->verifierJournal().valeur().total;
  // op-3 is a new operation, so it is not recognised as a resend of an earlier one; the total
  // stays the same because n1 is already gone.
  EXPECT_EQ(banc.telephone("POST", "/api/wifi/mutate",
                           {{"type", "delete"}, {"table", tickets}, {"op_uuid", "op-3"}, {"id", "n1"}}, jeton)
                .code,
            200);
  EXPECT_EQ(banc.magasin->verifierJournal().valeur().total, apres);
}

TEST(Partage, UnPaiementDuTelephoneEstEcritUneFoisEtSeulUnGestionnaireLAnnule) {
  BancPartage banc;
  banc.partager();
  const std::string lea = banc.connecter("lea");
  // Two items at 5000 with one cash payment of 5000; the payment's id p1 is what lets a second
  // send be recognised.
  json::object ticket{{"id", "t1"}, {"client_nom", "Fatou"}, {"quantite", 2}, {"prix_unitaire", 5000}};
  ticket["paiements"] = json::array{json::object{{"id", "p1"}, {"montant", 5000}, {"mode", "Espèces"}}};
  const auto envoyer = [&](std::string_view op, const json::object& fiche, const std::string& jeton) {
    return banc.telephone("POST", "/api/wifi/mutate",
                          {{"type", "upsert"}, {"table", tickets}, {"op_uuid", op}, {"record", fiche}}, jeton);
  };
  ASSERT_EQ(envoyer("op-1", ticket, lea).code, 200);
  // The phone's queue sends it again under another operation: the payment is known by its id.
  ASSERT_EQ(envoyer("op-2", ticket, lea).code, 200);
  // Payments show up as movements in caisse_charges_atelier, so a single movement after two sends
  // means the payment was written once.
  const auto mouvements = [&] { return banc.magasin->lireFiches("caisse_charges_atelier").valeur(); };
  ASSERT_EQ(mouvements().size(), 1U);
  json::object stocke = banc.magasin->lireFiche(tickets, "t1").valeur().value();
  // The store records the payment's author as the session's user, lea.
  EXPECT_EQ(stocke.at("paiements").at(0).at("auteur"), "lea");

  // op_uuid is removed so the edited record goes out as a fresh upsert, and the first payment
  // gains a cancellation.
  stocke.erase("op_uuid");
  stocke["paiements"].as_array()[0].as_object()["annulation"] = json::object{{"motif", "Erreur de saisie"}};
  // The session's role decides, never a member of the body.
  const ReponseLue refus = banc.telephone(
      "POST", "/api/wifi/mutate",
      {{"type", "upsert"}, {"table", tickets}, {"op_uuid", "op-3"}, {"record", stocke}, {"peut_annuler", true}}, lea);
  // lea is an operator, so the cancellation is refused with 400 and the movement stays Validé.
  EXPECT_EQ(refus.code, 400);
  EXPECT_NE(refus.corps.find("réservée au Gestionnaire"), std::string::npos) << refus.corps;
  EXPECT_EQ(mouvements().at(0).at("statut"), "Validé");
  // The same record sent under a new session for moussa, a manager, goes through: the movement
  // becomes Annulée and the amount paid drops to 0.
  ASSERT_EQ(envoyer("op-4", stocke, banc.connecter("moussa")).code, 200);
  EXPECT_EQ(mouvements().at(0).at("statut"), "Annulée");
  EXPECT_EQ(banc.magasin->lireFiche(tickets, "t1").valeur()->at("montant_verse"), 0);
}

TEST(Partage, LaCopieSuitChaqueEcritureDuMagasinSaufLaFormation) {
  BancPartage banc;
  banc.partager();
  const std::string jeton = banc.connecter();
  // Both saves use the bridge's command route; the second is marked formation, a practice record
  // that must stay out of the phones' copy.
  ASSERT_EQ(banc.commande("enregistrer_fiche", R"({"table": "depots_tickets_linge", "valeurs": {"id": "p1"}})").code,
            200);
  ASSERT_EQ(banc.commande("enregistrer_fiche",
                          R"({"table": "depots_tickets_linge", "valeurs": {"id": "f1"}, "formation": true})")
                .code,
            200);
  json::object copie = instantane(banc, jeton);
  EXPECT_TRUE(dansLaCopie(copie, "p1"));
  EXPECT_FALSE(dansLaCopie(copie, "f1"));

  // A real deletion never reaches a practice record.
  EXPECT_EQ(banc.commande("supprimer_fiches", R"({"table": "depots_tickets_linge", "ids": ["p1", "f1"]})").code, 400);
  // After the mixed list is refused, p1 alone is deleted; the copy then drops it, and its
  // tombstones end with p1.
  ASSERT_EQ(banc.commande("supprimer_fiches", R"({"table": "depots_tickets_linge", "ids": ["p1"]})").code, 200);
  copie = instantane(banc, jeton);
  EXPECT_FALSE(dansLaCopie(copie, "p1"));
  EXPECT_EQ(copie.at("tombstones").as_array().back().at("id"), "p1");

  // Samples are a bulk write: the whole copy is read again right after, not at the next tick.
  ASSERT_EQ(banc.commande("generer_exemples", "{}").code, 200);
  bool vus = false;
  // Polls up to 200 times, 10 ms apart (about 2 s), for one of the sample records to appear in the
  // copy.
  for (int i = 0; i < 200 && !vus; ++i) {
    vus = dansLaCopie(instantane(banc, jeton), "ex-module1-1");
    if (!vus) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(vus);
}

TEST(Partage, LIdentiteVerifieeNePartAuxTelephonesQueQuandElleChange) {
  BancPartage banc;
  banc.partager();
  const std::string jeton = banc.connecter();
  // Settings that every document would fail to draw are refused, nothing stored.
  const struct {
    const char* nom;
    std::string structure;
    std::string debutErreur;
  } refus[] = {
      {"nom de 5 Mio", R"({"nomOrganisme": ")" + std::string(5 << 20, 'x') + R"("})",
       "Le champ « Entreprise » dépasse"},
      {"imbrication", R"({"nomOrganisme": "P", "x": {"y": {"z": [[[1]]]}}})", "Un champ de l'identité doit être"},
      {"octets au hasard en PNG",
       R"({"logoDataUrl": "data:image/png;base64,)" + encoderBase64Test("pas une image") + R"("})",
       "Visuel refusé : Image illisible"},
  };
  // 5 << 20 makes a name of 5 242 880 characters. After all three refusals the stored name must
  // still be the original one.
  for (const auto& c : refus) {
    const ReponseLue lue = banc.commande("enregistrer_structure", R"({"structure": )" + c.structure + "}");
    EXPECT_EQ(lue.code, 400) << c.nom;
    const std::string erreur(json::parse(lue.corps).at("erreur").as_string());
    EXPECT_EQ(erreur.rfind(c.debutErreur, 0), 0U) << c.nom << " : " << erreur;
  }
  EXPECT_EQ(banc.magasin->lireStructure().valeur().at("nomOrganisme"), "Pressing Étoile");

  const json::object complet = instantane(banc, jeton);
  // The full copy's revision and epoch form the delta request, so only what changed after that
  // revision comes back.
  const std::string depuis = "/api/wifi/snapshot?depuis=" + std::to_string(complet.at("revision").as_int64()) +
                             "&epoque=" + std::string(complet.at("epoque").as_string());
  ASSERT_EQ(banc.commande("enregistrer_fiche", R"({"table": "depots_tickets_linge", "valeurs": {"id": "p1"}})").code,
            200);
  json::object delta = json::parse(banc.telephone("GET", depuis, {}, jeton).corps).as_object();
  // One record saved since then gives a delta with exactly one record.
  EXPECT_EQ(delta.at("fiches").as_array().size(), 1U);
  EXPECT_FALSE(delta.contains("structure"));  // the logo does not go again with every record
  // Once the identity itself changes, the same delta request carries the new structure.
  ASSERT_EQ(banc.commande("enregistrer_structure", R"({"structure": {"nomOrganisme": "Pressing Neuf"}})").code, 200);
  delta = json::parse(banc.telephone("GET", depuis, {}, jeton).corps).as_object();
  EXPECT_EQ(delta.at("structure").at("nomOrganisme"), "Pressing Neuf");
}

TEST(Partage, UnConflitNeRemplaceRienEnSilence) {
  BancPartage banc;
  banc.partager();
  const std::string jeton = banc.connecter();
  // The phone creates n1 at version 1; the owner's save from version 1 then makes version 2.
  ASSERT_EQ(banc.telephone("POST", "/api/wifi/mutate", ecritureTicket("op-1", "n1"), jeton).code, 200);
  ASSERT_EQ(banc.commande("enregistrer_fiche",
                          R"({"table": "depots_tickets_linge", "valeurs": {"id": "n1", "nom_client": "Aminata"},
                              "version_base": 1})")
                .code,
            200);  // the owner's save, version 2

  // The phone still starts from version 1: refused with the principal's version, nothing written.
  const ReponseLue refusee = banc.telephone("POST", "/api/wifi/mutate", ecritureTicket("op-2", "n1", 1), jeton);
  // The phone gets 409 with the principal's current record under current, and the store keeps
  // Aminata.
  ASSERT_EQ(refusee.code, 409) << refusee.corps;
  EXPECT_EQ(json::parse(refusee.corps).at("current").at("nom_client"), "Aminata");
  EXPECT_EQ(banc.magasin->lireFiche(tickets, "n1").valeur()->at("nom_client"), "Aminata");

  // The owner's form started from version 1 too: the save is refused as a conflict...
  const ReponseLue perimee = banc.commande(
      "enregistrer_fiche",
      R"({"table": "depots_tickets_linge", "valeurs": {"id": "n1", "nom_client": "Binta"}, "version_base": 1})");
  // The owner's stale save comes back as 400 with code conflit rather than as 409.
  EXPECT_EQ(perimee.code, 400);
  EXPECT_EQ(json::parse(perimee.corps).at("code"), "conflit");
  EXPECT_EQ(banc.magasin->lireFiche(tickets, "n1").valeur()->at("nom_client"), "Aminata");

  // A phone saves once more while the dialog is open: the choice made on the older pair is refused,
  // so that this third version is not lost under it.
  ASSERT_EQ(banc.telephone("POST", "/api/wifi/mutate", ecritureTicket("op-3", "n1", 2), jeton).code, 200);
  // The phone's op-3 from base 2 made version 3 (Fatou); a resolution that names version 2 as
  // distant is behind it and is refused.
  const ReponseLue depassee = banc.commande("resoudre_conflit",
                                            R"({"table": "depots_tickets_linge", "choix": "local",
          "local": {"id": "n1", "nom_client": "Binta", "version_enregistrement": 1},
          "distant": {"id": "n1", "nom_client": "Aminata", "version_enregistrement": 2}})");
  EXPECT_EQ(json::parse(depassee.corps).at("code"), "conflit") << depassee.corps;

  // ...and the choice made on the newest pair goes above both versions, in the journal.
  const ReponseLue choisie = banc.commande("resoudre_conflit",
                                           R"({"table": "depots_tickets_linge", "choix": "local",
          "local": {"id": "n1", "nom_client": "Binta", "version_enregistrement": 1},
          "distant": {"id": "n1", "nom_client": "Fatou", "version_enregistrement": 3}})");
  // With distant at version 3, the local choice is written as version 4, one above the stored 3,
  // and is logged as CONFLIT_RESOLU_LOCAL with version=4.
  ASSERT_EQ(choisie.code, 200) << choisie.corps;
  EXPECT_EQ(json::parse(choisie.corps).at("message"), "Conflit résolu sur n1 (version locale conservée).");
  const json::object gardee = banc.magasin->lireFiche(tickets, "n1").valeur().value();
  EXPECT_EQ(gardee.at("nom_client"), "Binta");
  EXPECT_EQ(gardee.at("version_enregistrement"), 4);
  const json::object entree = derniereEntree(*banc.magasin);
  EXPECT_EQ(entree.at("action"), "CONFLIT_RESOLU_LOCAL");
  EXPECT_EQ(entree.at("details"), "version=4");
  EXPECT_EQ(instantane(banc, jeton).at("tables").at(tickets).as_array().at(0).at("nom_client"), "Binta");

  // Versions the page makes up never raise the record's: the next one is the stored one plus one.
  for (const char* versions : {R"("local": {"id": "n1", "version_enregistrement": 9007199254740992},
                                  "distant": {"id": "n1", "version_enregistrement": 9007199254740992})",
                               R"("local": {"id": "n1", "version_enregistrement": 1e300},
                                  "distant": {"id": "n1", "version_enregistrement": 4})"}) {
    // The two cases send 2^53 and 1e300 as versions; each time, the stored version must rise by
    // exactly one from the value read just before.
    const std::int64_t avant = banc.magasin->lireFiche(tickets, "n1").valeur()->at("version_enregistrement").as_int64();
    const ReponseLue gonflee = banc.commande(
        "resoudre_conflit", std::string(R"({"table": "depots_tickets_linge", "choix": "local", )") + versions + "}");
    ASSERT_EQ(gonflee.code, 200) << gonflee.corps;
    EXPECT_EQ(banc.magasin->lireFiche(tickets, "n1").valeur()->at("version_enregistrement"), avant + 1) << versions;
  }
}

TEST(Partage, LePremierAccesRevientAuMagasinSansDefaireUneRevocation) {
  BancPartage banc;
  // Binta is stored as c3 with premier_acces true, a fresh salt, and hashes of a PIN and a
  // password derived with that salt.
  const std::string sel = nouveauSel();
  ASSERT_TRUE(banc.magasin->enregistrerCompte({{"id", "c3"},
                                               {"identifiant", "binta"},
                                               {"nom_complet", "Binta S."},
                                               {"role", "operateur"},
                                               {"actif", true},
                                               {"premier_acces", true},
                                               {"sel_hex", sel},
                                               {"pin_hash_hex", hacherSecret("111111", sel)},
                                               {"mot_de_passe_hash_hex", hacherSecret("initial", sel)}}));
  ASSERT_TRUE(banc.magasin->ecrireMeta("invitations_equipe", json::array{{{"code", "654321"},
                                                                          {"collaborateur_id", "c3"},
                                                                          {"identifiant", "binta"},
                                                                          {"statut", "active"},
                                                                          {"expire_le", "2026-12-13T12:00:00.000Z"}}}));
  banc.horloge.regler(1'797'163'200'000 - 60'000);  // a minute before the invitation expires
  banc.partager();

  // Another collaborator naming Binta's code at sign-in does not spend it.
  ASSERT_EQ(banc.telephone("POST", "/api/wifi/login",
                           {{"identifiant", "moussa"}, {"pin_hash_hex", pinCollaborateur}, {"code_invite", "654321"}})
                .code,
            200);
  // Moussa's sign-in that names Binta's code succeeds, and the invitation stays active.
  EXPECT_EQ(banc.magasin->lireMeta("invitations_equipe").valeur()->at(0).at("statut"), "active");

  // rejoindre is sent without a session; only the code goes in the body.
  ASSERT_EQ(banc.telephone("POST", "/api/wifi/rejoindre", {{"code", "654321"}}).code, 200);
  const std::string nouveau = nouveauSel();
  const std::string nouveauPin = hacherSecret("222222", nouveau);
  const std::string nouveauMdp = hacherSecret("personnel", nouveau);
  const std::string pin = hacherSecret("111111", sel);
  const std::string mdp = hacherSecret("initial", sel);
  // Each attempt signs in as "Binta" with her current PIN and password hashes and proposes a new
  // salt and new hashes; only the code and those new values vary.
  const auto premierAcces = [&](const std::string& selDonne, const std::string& pinDonne, const std::string& mdpDonne,
                                const std::string& code = "654321") {
    return banc.telephone("POST", "/api/wifi/login",
                          {{"identifiant", "Binta"},
                           {"pin_hash_hex", pin},
                           {"mot_de_passe_hash_hex", mdp},
                           {"code_invite", code},
                           {"nouveau_sel_hex", selDonne},
                           {"nouveau_pin_hash_hex", pinDonne},
                           {"nouveau_mdp_hash_hex", mdpDonne}});
  };
  // Without the invitation's code, or with another one, no first access.
  EXPECT_EQ(premierAcces(nouveau, nouveauPin, nouveauMdp, "").code, 403);
  // 123456 is not the code of Binta's invitation, so this is refused with 403 too.
  EXPECT_EQ(premierAcces(nouveau, nouveauPin, nouveauMdp, "123456").code, 403);
  // A salt or a hash that the phone could not have derived is refused, and nothing changes.
  std::string majuscules = nouveauPin;
  majuscules[0] = 'A';
  // Each case spoils one field: a 1000-character salt, a one-character PIN hash, a salt one
  // character short or one character long, a capital first letter in the PIN hash, or a password
  // hash one character short.
  const struct {
    std::string sel, pin, mdp;
  } illisibles[] = {
      {std::string(1000, 'x'), nouveauPin, nouveauMdp},
      {nouveau, "1", nouveauMdp},
      {nouveau.substr(1), nouveauPin, nouveauMdp},
      {nouveau + "0", nouveauPin, nouveauMdp},
      {nouveau, majuscules, nouveauMdp},
      {nouveau, nouveauPin, nouveauMdp.substr(1)},
  };
  for (const auto& c : illisibles) {
    EXPECT_EQ(premierAcces(c.sel, c.pin, c.mdp).code, 400) << c.sel << " " << c.pin << " " << c.mdp;
  }
  // Rank 3 is Binta (c3): her flag and her salt are still the original ones.
  EXPECT_EQ(compteStocke(*banc.magasin, 3).at("premier_acces"), true);
  EXPECT_EQ(compteStocke(*banc.magasin, 3).at("sel_hex").as_string(), sel);

  // With the right code and valid values, the new salt and PIN hash are stored, premier_acces
  // clears, and the invitation becomes consommee.
  const ReponseLue connexion = premierAcces(nouveau, nouveauPin, nouveauMdp);
  ASSERT_EQ(connexion.code, 200) << connexion.corps;
  json::object stocke = compteStocke(*banc.magasin, 3);
  EXPECT_EQ(stocke.at("sel_hex").as_string(), nouveau);
  EXPECT_EQ(stocke.at("pin_hash_hex").as_string(), nouveauPin);
  EXPECT_EQ(stocke.at("premier_acces"), false);
  EXPECT_EQ(banc.magasin->lireMeta("invitations_equipe").valeur()->at(0).at("statut"), "consommee");

  // The owner revokes; secrets merged afterwards (a late first access) leave the revocation in place.
  stocke["actif"] = false;
  ASSERT_TRUE(banc.magasin->enregistrerCompte(stocke));
  // The late merge sets only the PIN hash and premier_acces, and the check below requires actif to
  // stay false.
  ASSERT_TRUE(banc.magasin->fusionnerCompte("c3", {{"pin_hash_hex", "dada"}, {"premier_acces", false}}));
  EXPECT_EQ(compteStocke(*banc.magasin, 3).at("actif"), false);
}

TEST(Partage, RevoquerUnCompteCoupeSesSessionsALaRequeteSuivante) {
  BancPartage banc;
  banc.partager();
  const std::string jeton = banc.connecter();
  // Rank 1 is moussa (c1), the account whose session was just opened.
  json::object moussa = compteStocke(*banc.magasin, 1);
  moussa["actif"] = false;
  ASSERT_TRUE(banc.magasin->enregistrerCompte(moussa));
  // The token was issued before the revocation, yet the very next request gets 401 with a message
  // mentioning révoquée.
  const ReponseLue refusee = banc.telephone("GET", "/api/wifi/snapshot", {}, jeton);
  EXPECT_EQ(refusee.code, 401);
  EXPECT_NE(refusee.corps.find("révoquée"), std::string::npos) << refusee.corps;
}

TEST(Partage, UnChangementEnAttenteRefuseNeRetientPasLesSuivants) {
  BancPartage banc;
  // f1 is saved as a practice record before sharing starts, so the queued change that names it
  // will be refused.
  ASSERT_EQ(banc.commande("enregistrer_fiche",
                          R"({"table": "depots_tickets_linge", "valeurs": {"id": "f1"}, "formation": true})")
                .code,
            200);
  {
    // Two changes an earlier version queued: the first names a practice record, which the store refuses.
    lan::WifiRuntime& wifi = banc.pont->serveurWifi().runtime();
    // Both changes go straight into the runtime's queue under its lock, each carrying the user
    // lea; partager then drains the queue when sharing starts.
    std::lock_guard verrou(wifi.verrou);
    for (const auto& [op, id] : {std::pair{"op-a", "f1"}, std::pair{"op-b", "n2"}}) {
      json::object changement = ecritureTicket(op, id);
      changement["utilisateur"] = "lea";
      wifi.etat.mutations.push_back({std::move(changement), false, 100});
    }
  }
  banc.partager();
  // Starting the sharing applied op-b: n2 exists and is not a practice record, even though op-a
  // ahead of it was refused.
  EXPECT_TRUE(banc.magasin->lireFiche(tickets, "n2").valeur().has_value());
  EXPECT_FALSE(estFormation(banc.magasin->lireFiche(tickets, "n2").valeur().value()));
  bool nomme = false;
  const json::array journal = banc.magasin->lireJournal(5).valeur();
  // One of the last five journal entries must record op-a's refusal against f1 under lea.
  for (const json::value& entree : journal) {
    nomme = nomme || (entree.at("action") == "MODIFICATION_WIFI_REJETEE" &&
                      entree.at("cible") == "depots_tickets_linge:f1" && entree.at("utilisateur") == "lea");
  }
  EXPECT_TRUE(nomme);
  // After the start the queue is empty, so the refused change is not kept waiting.
  std::lock_guard verrou(banc.pont->serveurWifi().runtime().verrou);
  EXPECT_TRUE(banc.pont->serveurWifi().runtime().etat.mutations.empty());
}

TEST(Partage, UnChangementAccepteSurvitAUnArretBrutalSansDoublon) {
  DossierTemporaire dossier;
  // partage_enfant serves sharing from its own process over dossier, so it can be killed without
  // any shutdown.
  const auto [pid, lecture] = lancerEnfant(test::programmeVoisin("partage_enfant"), {dossier.chemin().string()});
  const std::uint16_t port = lirePortEnfant(lecture);
  ASSERT_NE(port, 0);
  BancPartage client;  // only its phone side: it talks to the child's port
  client.port = port;
  const std::string jeton = client.connecter();
  ASSERT_EQ(client.telephone("POST", "/api/wifi/mutate", ecritureTicket("op-brutal", "n1"), jeton).code, 200);
  // SIGKILL gives the child no chance to run any cleanup; waitpid reaps it before the folder is
  // opened again here.
  kill(pid, SIGKILL);
  int statut = 0;
  waitpid(pid, &statut, 0);

  EnvironnementFictif horloge;
  // The store is reopened in this process with a fake clock, and the accepted change must be there
  // with its op_uuid.
  auto magasin = std::move(Magasin::ouvrir(dossier.chemin() / "donnees", horloge)).valeur();
  EXPECT_EQ(magasin->lireFiche(tickets, "n1").valeur().value().at("op_uuid"), "op-brutal");
  int creations = 0;
  const json::array journal = magasin->lireJournal(50).valeur();
  // Counts the entries among the last 50 that target n1; exactly one means the change was logged
  // once across the crash and the reopening.
  for (const json::value& entree : journal) {
    creations += entree.at("cible") == "depots_tickets_linge:n1" ? 1 : 0;
  }
  EXPECT_EQ(creations, 1);
}

}  // namespace
}  // namespace tavrin::test
