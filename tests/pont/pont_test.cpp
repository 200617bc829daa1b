// The loopback bridge over real sockets: who may call it, what it serves, and the commands' own
// checks of sign-in, permission and arguments.

#include "pont/pont.hpp"
#include "commun/client_http.hpp"
#include "commun/contenu.hpp"
#include "commun/crypto.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "store/sqlite.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

namespace tavrin {
namespace {

// Fixture with a fresh folder, a fictive environment, a store and a bridge, but no account. The
// bridge therefore starts locked with no owner, and tests call creerProprietaire when they need
// one. hote holds the Host value the bridge accepts.
class PontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    magasin = std::move(Magasin::ouvrir(dossier.chemin() / "donnees", environnement)).valeur();
    pont = std::make_unique<Pont>(
        *magasin, environnement,
        OptionsPont{dossier.chemin() / "donnees", dossier.chemin() / "Documents", 0, {}, {}, {}});
    // The Host header must name this exact address and port: another host gets 403.
    hote = "127.0.0.1:" + std::to_string(pont->port());
  }

  // Like a plain POST, with extra raw header lines (each ending "\r\n") placed before the blank
  // line. A non-empty jeton replaces the real token; an empty one sends the real token. A request
  // without any token must therefore be built by hand.
  test::ReponseLue commande(const std::string& nom, const std::string& corps, const std::string& extra = "",
                            const std::string& jeton = "") {
    const std::string requete =
        "POST /hote/" + nom + " HTTP/1.1\r\nHost: " + hote +
        "\r\nX-Tavrin-Jeton: " + (jeton.empty() ? pont->jeton() : jeton) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n" + extra +
        "\r\n" + corps;
    return test::lireReponse(test::envoyerBrut(pont->port(), requete));
  }
  // A GET without a token, with an optional Host that replaces the accepted one.
  test::ReponseLue obtenir(const std::string& chemin, const std::string& hoteDemande = "") {
    return test::lireReponse(test::envoyerBrut(
        pont->port(),
        "GET " + chemin + " HTTP/1.1\r\nHost: " + (hoteDemande.empty() ? hote : hoteDemande) + "\r\n\r\n"));
  }
  // The identifier has a trailing space and is stored as "Awa". Later tests unlock with " awa "
  // and expect the journal author "Awa".
  void creerProprietaire() {
    const auto r =
        commande("creer_proprietaire",
                 R"({"identifiant": "Awa ", "pin": "123456", "structure": {"nomOrganisme": "Pressing Étoile"}})");
    ASSERT_EQ(r.code, 200) << r.corps;
  }

  test::DossierTemporaire dossier;
  test::EnvironnementFictif environnement;
  std::unique_ptr<Magasin> magasin;
  std::unique_ptr<Pont> pont;
  std::string hote;
};

TEST_F(PontTest, LesAppelsEtrangersSontRefusesSansRienExecuter) {
  creerProprietaire();
  // The journal's entry count before the foreign calls; it must not move.
  const auto total = magasin->verifierJournal().valeur().total;
  struct Cas {
    const char* nom;
    test::ReponseLue reponse;
  };
  // Built by hand because commande always sends a token.
  const std::string sansJeton = "POST /hote/generer_exemples HTTP/1.1\r\nHost: " + hote + "\r\n\r\n";
  // Each case aims at generer_exemples, which writes records when it runs. That makes "nothing
  // executed" checkable through the empty ticket table and the unchanged journal.
  const Cas cas[] = {
      {"sans jeton", test::lireReponse(test::envoyerBrut(pont->port(), sansJeton))},
      {"mauvais jeton", commande("generer_exemples", "", "", std::string(64, 'a'))},
      {"hôte étranger (DNS rebinding)",
       test::lireReponse(test::envoyerBrut(
           pont->port(), "POST /hote/generer_exemples HTTP/1.1\r\nHost: evil.example:" + std::to_string(pont->port()) +
                             "\r\nX-Tavrin-Jeton: " + pont->jeton() + "\r\n\r\n"))},
      {"autre origine", commande("generer_exemples", "", "Origin: http://evil.example\r\n")},
      {"requête inter-sites", commande("generer_exemples", "", "Sec-Fetch-Site: cross-site\r\n")},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(c.reponse.code, 403) << c.nom;
    EXPECT_NE(c.reponse.corps.find("\"erreur\""), std::string::npos) << c.nom;
  }
  EXPECT_EQ(magasin->verifierJournal().valeur().total, total);
  EXPECT_TRUE(magasin->lireFiches("depots_tickets_linge")->empty());
  // An Origin equal to the bridge's own address is accepted: only a different origin is refused.
  EXPECT_EQ(commande("generer_exemples", "", "Origin: " + std::string("http://") + hote + "\r\n").code, 200);
}

// Checks the interface files the bridge serves, their content types and the Host check on GET.
TEST_F(PontTest, FichiersDeLInterface) {
  const auto page = obtenir("/");
  EXPECT_EQ(page.code, 200);
  EXPECT_NE(page.entetes.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(page.entetes.find("Content-Security-Policy: default-src 'self'"), std::string::npos);
  EXPECT_NE(page.corps.find("<!doctype html>"), std::string::npos);

  // A missing file gives 404 and leaves the connection handling usable for the next request.
  const auto absent = obtenir("/absent.js");
  EXPECT_EQ(absent.code, 404);
  EXPECT_EQ(obtenir("/index.html").code, 200);  // the next request still works

  const std::pair<const char*, const char*> types[] = {
      {"/favicon.svg", "image/svg+xml"},
      {"/ui/principal.mjs", "application/javascript; charset=utf-8"},
      {"/coeur/coeur.wasm", "application/wasm"},
      {"/vendor/preact.mjs", "application/javascript; charset=utf-8"},
  };
  for (const auto& [chemin, type] : types) {
    const auto r = obtenir(chemin);
    EXPECT_EQ(r.code, 200) << chemin;
    EXPECT_NE(r.entetes.find(std::string("Content-Type: ") + type), std::string::npos) << chemin;
  }
  EXPECT_EQ(obtenir("/", "localhost:" + std::to_string(pont->port())).code, 200);
  EXPECT_EQ(obtenir("/", "tavrin.example").code, 403);
}

// Checks the refusals before any owner exists, the owner creation rules, the argument checks of
// enregistrer_fiche and the permissions of each role.
TEST_F(PontTest, ConnexionPermissionsEtArguments) {
  // With no owner yet the bridge is locked, but etat_demarrage still answers, even with an empty
  // body.
  const auto verrouillee = commande("lire_structure", "{}");
  EXPECT_EQ(verrouillee.code, 403);
  EXPECT_NE(verrouillee.corps.find("Application verrouillée"), std::string::npos);
  EXPECT_EQ(commande("etat_demarrage", "").code, 200);

  // A 5-digit PIN is refused and no account is stored.
  const auto pinCourt = commande("creer_proprietaire", R"({"identifiant": "awa", "pin": "12345", "structure": {}})");
  EXPECT_EQ(pinCourt.code, 400);
  EXPECT_NE(pinCourt.corps.find("Le code PIN doit comporter exactement 6 chiffres."), std::string::npos);
  EXPECT_TRUE(magasin->lireComptes().valeur().empty());

  creerProprietaire();
  // A second owner is refused once one exists.
  const auto second = commande("creer_proprietaire", R"({"identifiant": "x", "pin": "654321", "structure": {}})");
  EXPECT_EQ(second.code, 400);
  EXPECT_EQ(magasin->lireComptes().valeur().size(), 1u);
  const json::object compte = magasin->lireComptes().valeur().at(0).as_object();
  EXPECT_EQ(compte.at("identifiant"), "Awa");
  // 64 hex characters, i.e. a 32-byte hash, not the PIN.
  EXPECT_EQ(compte.at("pin_hash_hex").as_string().size(), 64u);
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("action"), "INITIALISATION");

  const auto fiche =
      commande("enregistrer_fiche", R"({"table": "depots_tickets_linge", "valeurs": {"designation": "2 draps"}})");
  ASSERT_EQ(fiche.code, 200) << fiche.corps;
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("utilisateur"), "Awa");

  // Each fault has its own message: a wrong type, a missing key, an unknown key, a body that is
  // not an object, and a table outside the allowed set. "comptes" is refused, so accounts cannot
  // be written as records.
  const std::pair<const char*, const char*> mauvais[] = {
      {R"({"table": 5, "valeurs": {}})", "L'argument « table » doit être un texte."},
      {R"({"valeurs": {}})", "Argument manquant : « table »."},
      {R"({"table": "depots_tickets_linge", "valeurs": {}, "auteur": "quelqu'un d'autre"})",
       "Argument inconnu : « auteur »."},
      {"[1]", "Les arguments doivent former un objet JSON."},
      {R"({"table": "comptes", "valeurs": {"role": "proprietaire"}})", "Table inconnue : « comptes »."},
  };
  for (const auto& [corps, message] : mauvais) {
    const auto r = commande("enregistrer_fiche", corps);
    EXPECT_EQ(r.code, 400) << corps;
    EXPECT_NE(r.corps.find(message), std::string::npos) << r.corps;
  }
  // An unknown command name gives 404, not 400.
  EXPECT_EQ(commande("commande_inconnue", "{}").code, 404);

  pont->connecter(json::object{{"identifiant", "kofi"}, {"role", "lecteur"}});
  const auto lecteur = commande("enregistrer_fiche", R"({"table": "depots_tickets_linge", "valeurs": {}})");
  EXPECT_EQ(lecteur.code, 403);
  EXPECT_NE(lecteur.corps.find("Votre rôle ne permet pas de modifier les fiches."), std::string::npos);
  // A reader may still save a practice record flagged "formation".
  EXPECT_EQ(
      commande("enregistrer_fiche", R"({"table": "depots_tickets_linge", "valeurs": {}, "formation": true})").code,
      200);
  // A reader may read records but not check the journal.
  EXPECT_EQ(commande("verifier_journal", "{}").code, 403);
  EXPECT_EQ(commande("lire_fiches", R"({"table": "depots_tickets_linge"})").code, 200);

  // Prices are changed by those who may delete: an operator writes tickets, not the price list.
  const std::string prix = R"({"table": "tarifs_articles", "valeurs": {"article": "Chemise", "prix": 100}})";
  const std::string lot = R"({"table": "tarifs_articles", "fiches": [{"article": "Chemise", "prix": 100}]})";
  pont->connecter(json::object{{"identifiant", "lea"}, {"role", "operateur"}});
  // Both the single save and the batch import are refused to an operator for the price list.
  for (const auto& [nom, corps] : {std::pair{"enregistrer_fiche", prix}, std::pair{"importer_fiches", lot}}) {
    const auto refus = commande(nom, corps);
    EXPECT_EQ(refus.code, 403) << nom;
    EXPECT_NE(refus.corps.find("la modification des « Tarifs » est réservée au Gestionnaire ou au Propriétaire."),
              std::string::npos)
        << refus.corps;
  }
  EXPECT_EQ(commande("enregistrer_fiche", R"({"table": "depots_tickets_linge", "valeurs": {}})").code, 200);
  // Nor by loading the samples, which would bring back prices a manager deleted.
  EXPECT_EQ(commande("generer_exemples", "{}").code, 200);
  EXPECT_EQ(magasin->compterFiches("tarifs_articles").valeur(), 0);
  EXPECT_GT(magasin->compterFiches("caisse_charges_atelier").valeur(), 0);
  // A manager may change prices.
  pont->connecter(json::object{{"identifiant", "kofi"}, {"role", "gestionnaire"}});
  EXPECT_EQ(commande("enregistrer_fiche", prix).code, 200);
}

// The close is for the roles that may delete, its reopening for the owner.
TEST_F(PontTest, LaClotureEtSaReouvertureSuiventLesRoles) {
  const std::string cloture = R"({"jour": "13/12/2026", "saisie": {"comptes": {"Espèces": 0}}})";
  const std::string reouverture = R"({"jour": "13/12/2026", "motif": "Oubli"})";
  // Readers and operators can neither prepare nor perform the close.
  for (const char* role : {"lecteur", "operateur"}) {
    pont->connecter(json::object{{"identifiant", "lea"}, {"role", role}});
    EXPECT_NE(commande("preparer_cloture", "{}").code, 200) << role;
    EXPECT_NE(commande("cloturer_journee", cloture).code, 200) << role;
  }
  pont->connecter(json::object{{"identifiant", "kofi"}, {"role", "gestionnaire"}});
  EXPECT_EQ(commande("cloturer_journee", cloture).code, 200);
  // A manager closes the day but may not reopen it.
  const auto refus = commande("rouvrir_journee", reouverture);
  EXPECT_NE(refus.code, 200);
  EXPECT_NE(refus.corps.find("Seul le Propriétaire rouvre une journée clôturée."), std::string::npos) << refus.corps;
  // The owner reopens it, and the reopening is the newest journal entry.
  pont->connecter(json::object{{"identifiant", "Awa"}, {"role", "proprietaire"}});
  EXPECT_EQ(commande("rouvrir_journee", reouverture).code, 200);
  EXPECT_EQ(magasin->lireJournal(1).valeur().at(0).at("action"), "REOUVERTURE_CAISSE");
}

// Checks the refusals of the PIN unlock, each with its own message, and the unlock that works.
TEST_F(PontTest, DeverrouillageParPin) {
  creerProprietaire();
  EXPECT_EQ(commande("verrouiller", "{}").code, 200);
  EXPECT_EQ(commande("lire_structure", "{}").code, 403);
  // One refusal per check: blank identifier, malformed PIN, unknown identifier, wrong PIN. Each
  // gets 400.
  const std::pair<const char*, const char*> refus[] = {
      {R"({"identifiant": "  ", "pin": "123456"})", "Sélectionnez ou saisissez votre identifiant."},
      {R"({"identifiant": "awa", "pin": "12345a"})", "Saisissez votre code PIN personnel à 6 chiffres."},
      {R"({"identifiant": "kofi", "pin": "123456"})", "Identifiant introuvable sur cet appareil."},
      {R"({"identifiant": "awa", "pin": "654321"})", "Code PIN incorrect. Veuillez réessayer."},
  };
  for (const auto& [corps, message] : refus) {
    const auto r = commande("deverrouiller", corps);
    EXPECT_EQ(r.code, 400) << corps;
    EXPECT_NE(r.corps.find(message), std::string::npos) << r.corps;
  }
  // After four refusals the bridge is still locked.
  EXPECT_EQ(commande("lire_structure", "{}").code, 403);
  // The owner's identifiant is "Awa": typed in lower case with spaces, it unlocks.
  const auto ouvert = commande("deverrouiller", R"({"identifiant": " awa ", "pin": "123456"})");
  EXPECT_EQ(ouvert.code, 200) << ouvert.corps;
  // The unlock reply does not carry the PIN hash.
  EXPECT_EQ(ouvert.corps.find("pin_hash_hex"), std::string::npos);
  EXPECT_EQ(commande("lire_structure", "{}").code, 200);
}

// Checks that device preferences are written to a file in the data folder, listed by
// lire_preferences and removed when no value is sent.
TEST_F(PontTest, LesPreferencesDeLAppareilSurviventEtRestentHorsDeLaBase) {
  EXPECT_EQ(commande("ecrire_preference", R"({"cle": "tavrin-theme", "valeur": "sombre"})").code, 200);
  // A key without the "tavrin-" prefix, such as "theme", is refused.
  EXPECT_EQ(commande("ecrire_preference", R"({"cle": "theme", "valeur": "sombre"})").code, 400);
  const auto lues = commande("lire_preferences", "{}");
  EXPECT_NE(lues.corps.find(R"("tavrin-theme":"sombre")"), std::string::npos);
  // Preferences are kept in a file in the data folder, outside the database.
  EXPECT_TRUE(std::filesystem::exists(dossier.chemin() / "donnees" / "preferences.json"));
  // Writing a key with no "valeur" removes it.
  EXPECT_EQ(commande("ecrire_preference", R"({"cle": "tavrin-theme"})").code, 200);
  EXPECT_EQ(commande("lire_preferences", "{}").corps.find("tavrin-theme"), std::string::npos);
}

// Checks that the "formation" flag lets a reader save and delete practice records only, leaving
// real records, the tombstones and the journal untouched.
TEST_F(PontTest, SEntrainerNeToucheQueLesFichesDeFormation) {
  creerProprietaire();
  ASSERT_EQ(commande("enregistrer_fiche",
                     R"({"table": "depots_tickets_linge", "valeurs": {"id": "t1", "montant_verse": 15000}})")
                .code,
            200);
  // Journal snapshot after the real record: the refused practice calls must leave it identical.
  const auto journal = magasin->lireJournal(100).valeur();
  pont->connecter(json::object{{"identifiant", "kofi"}, {"role", "lecteur"}});
  // A practice write onto a real record's id is refused with 400, not applied.
  const auto ecrite =
      commande("enregistrer_fiche",
               R"({"table": "depots_tickets_linge", "valeurs": {"id": "t1", "montant_verse": 0}, "formation": true})");
  EXPECT_EQ(ecrite.code, 400) << ecrite.corps;
  const auto supprimee =
      commande("supprimer_fiches", R"({"table": "depots_tickets_linge", "ids": ["t1"], "formation": true})");
  EXPECT_EQ(supprimee.code, 400) << supprimee.corps;
  // The real record keeps its amount and stays a non-practice record.
  const json::object fiche = **magasin->lireFiche("depots_tickets_linge", "t1");
  EXPECT_EQ(fiche.at("montant_verse").to_number<double>(), 15000);
  EXPECT_EQ(fiche.at("est_formation"), false);
  EXPECT_EQ(magasin->lireJournal(100).valeur(), journal);
  // Every role may practise on practice records: save them and delete them.
  ASSERT_EQ(
      commande("enregistrer_fiche", R"({"table": "depots_tickets_linge", "valeurs": {"id": "p1"}, "formation": true})")
          .code,
      200);
  // Deleting a practice record leaves no tombstone and no journal entry.
  const auto tombstones = magasin->lireTombstones().valeur();
  const auto journalAvant = magasin->lireJournal(100).valeur();
  EXPECT_EQ(commande("supprimer_fiches", R"({"table": "depots_tickets_linge", "ids": ["p1"], "formation": true})").code,
            200);
  EXPECT_EQ(magasin->lireTombstones().valeur(), tombstones);
  EXPECT_EQ(magasin->lireJournal(100).valeur(), journalAvant);
  // Without the practice flag, a reader may not delete it.
  EXPECT_EQ(commande("supprimer_fiches", R"({"table": "depots_tickets_linge", "ids": ["p1"]})").code, 403);
}

// Checks that an unreadable preferences file is set aside under a new name, noted in the error log
// and replaced by the new value.
TEST_F(PontTest, DesPreferencesIllisiblesSontMisesDeCote) {
  const auto fichier = dossier.chemin() / "donnees" / "preferences.json";
  // A truncated JSON file, so the preferences cannot be parsed.
  std::ofstream(fichier, std::ios::binary) << R"({"tavrin-theme": "som)";
  EXPECT_EQ(commande("ecrire_preference", R"({"cle": "tavrin-theme", "valeur": "clair"})").code, 200);
  bool misDeCote = false;
  // The unreadable file is kept under a name starting "preferences.json.illisible-", with its
  // bytes unchanged.
  for (const auto& entree : std::filesystem::directory_iterator(fichier.parent_path())) {
    if (entree.path().filename().string().rfind("preferences.json.illisible-", 0) == 0) {
      misDeCote = test::lireTexte(entree.path()) == R"({"tavrin-theme": "som)";
    }
  }
  EXPECT_TRUE(misDeCote);
  // The set-aside is also written to erreurs.log in the data folder.
  EXPECT_NE(test::lireTexte(dossier.chemin() / "donnees" / "erreurs.log").find("[préférences] Fichier illisible"),
            std::string::npos);
  EXPECT_NE(commande("lire_preferences", "{}").corps.find(R"("tavrin-theme":"clair")"), std::string::npos);
}

// Checks that a broken structure row in the store gives the person a 400 error message.
TEST_F(PontTest, UneLigneAbimeeDuMagasinEstDiteALaPersonne) {
  creerProprietaire();
  {
    // A second connection writes a broken JSON value under the structure key. The scope closes the
    // connection before the bridge reads the row.
    sqlite::Connexion connexion(magasin->fichier().string());
    connexion.executer("UPDATE parametres SET valeur = '{\"nomOrganisme\": ' WHERE cle = 'structure'");
  }
  const auto lue = commande("lire_structure", "{}");
  // The broken row gives a 400 with a readable message rather than a crash or a 500.
  EXPECT_EQ(lue.code, 400);
  EXPECT_NE(lue.corps.find("impossible"), std::string::npos) << lue.corps;
}

// Checks the waits imposed after repeated PIN failures and the journal entry logged for each
// waiting period.
TEST_F(PontTest, LeDeverrouillageEstRalentiEtLesEchecsJournalises) {
  creerProprietaire();
  EXPECT_EQ(commande("verrouiller", "{}").code, 200);
  // Counts the journal entries that mark a period of unlock failures.
  const auto entreesEchecs = [&] {
    const json::array journal = magasin->lireJournal(100).valeur();
    return std::count_if(journal.begin(), journal.end(),
                         [](const json::value& entree) { return entree.at("action") == "ECHECS_DEVERROUILLAGE"; });
  };

  // Five wrong PINs are each reported as incorrect.
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(commande("deverrouiller", R"({"identifiant": "awa", "pin": "000000"})").corps.find("Code PIN incorrect"),
              std::string::npos);
  }
  // Blocked: even the right PIN waits, and the period is in the journal once.
  const auto bloque = commande("deverrouiller", R"({"identifiant": "awa", "pin": "123456"})");
  EXPECT_EQ(bloque.code, 400);
  EXPECT_NE(bloque.corps.find("Trop de tentatives. Réessayez dans 30 secondes."), std::string::npos) << bloque.corps;
  EXPECT_EQ(entreesEchecs(), 1);
  environnement.avancer(30'000);
  // 30 seconds later one more wrong PIN, the sixth, opens a second period of 60 seconds and a
  // second journal entry.
  commande("deverrouiller", R"({"identifiant": "awa", "pin": "000000"})");  // a sixth failure: 60 s
  EXPECT_EQ(entreesEchecs(), 2);
  EXPECT_NE(commande("deverrouiller", R"({"identifiant": "awa", "pin": "123456"})").corps.find("60 secondes"),
            std::string::npos);
  // Once the 60 seconds have passed, the right PIN unlocks.
  environnement.avancer(60'000);
  EXPECT_EQ(commande("deverrouiller", R"({"identifiant": "awa", "pin": "123456"})").code, 200);
}

// Checks that a phone session's raw token never appears in the host's answers, that the owner
// revokes it by its identifier, and that a reader may do neither.
TEST_F(PontTest, LesJetonsDesTelephonesNeSortentPasDeLHote) {
  creerProprietaire();
  // Starts the Wi-Fi server on a port the system chooses, with an empty snapshot.
  ASSERT_EQ(commande("demarrer_serveur_wifi", R"({"port": 0, "snapshotJson": "{}"})").code, 200);
  {
    // The runtime's state is shared with the server's threads, so the session is added under its
    // mutex. It holds a raw 64-character token and that token's SHA-256.
    lan::WifiRuntime& wifi = pont->serveurWifi().runtime();
    std::lock_guard verrou(wifi.verrou);
    wifi.etat.sessions.push_back({{"token", std::string(64, 'c')},
                                  {"jeton_sha256", sha256Hex(std::string(64, 'c'))},
                                  {"compte_id", "c1"},
                                  {"expire_le_ms", environnement.maintenantMs() + 1'000'000},
                                  {"derniere_activite_ms", environnement.maintenantMs()},
                                  {"revoquee", false}});
  }
  // The owner sees the session by its identifier and revokes it by that identifier.
  const auto etat = commande("etat_serveur_wifi", "{}");
  ASSERT_EQ(etat.code, 200);
  // The raw token appears nowhere in the state the page reads.
  EXPECT_EQ(etat.corps.find(std::string(64, 'c')), std::string::npos);
  // The page gets a separate "session" identifier, and revoking goes through that identifier.
  const std::string session(json::parse(etat.corps).at("sessions").at(0).at("session").as_string());
  EXPECT_EQ(commande("revoquer_session_wifi", R"({"token": ")" + session + R"("})").code, 200);
  // A revoked session is no longer listed.
  EXPECT_TRUE(json::parse(commande("etat_serveur_wifi", "{}").corps).at("sessions").as_array().empty());
  pont->connecter(json::object{{"identifiant", "kofi"}, {"role", "lecteur"}});
  EXPECT_EQ(commande("etat_serveur_wifi", "{}").code, 403);
  EXPECT_EQ(commande("revoquer_session_wifi", R"({"token": "0123456789abcdef"})").code, 403);
}

// Checks that a path with a %00 control character is not served.
TEST_F(PontTest, UnCheminAvecUnCaractereDeControleEstIntrouvable) {
  EXPECT_EQ(obtenir("/index.html").code, 200);
  // "%00" puts a control character in the path: 404, even though the path begins like index.html.
  EXPECT_EQ(obtenir("/index.html%00.css").code, 404);
}

// Checks that a request whose body stops short of its Content-Length gets no reply and saves
// nothing.
TEST_F(PontTest, UnCorpsInacheveNExecuteRien) {
  creerProprietaire();
  const std::string corps = R"({"table": "depots_tickets_linge", "valeurs": {"id": "x1"}})";
  namespace asio = boost::asio;
  asio::io_context contexte;
  asio::ip::tcp::socket socket(contexte);
  socket.connect({asio::ip::make_address("127.0.0.1"), pont->port()});
  // Content-Length announces 5 bytes more than are sent.
  asio::write(socket, asio::buffer("POST /hote/enregistrer_fiche HTTP/1.1\r\nHost: " + hote +
                                   "\r\nX-Tavrin-Jeton: " + pont->jeton() +
                                   "\r\nContent-Length: " + std::to_string(corps.size() + 5) + "\r\n\r\n" + corps));
  // Closing the sending side tells the server no more bytes will come. The read below then returns
  // when the server closes.
  socket.shutdown(asio::ip::tcp::socket::shutdown_send);
  std::string reponse;
  boost::system::error_code erreur;
  asio::read(socket, asio::dynamic_buffer(reponse), erreur);
  // No answer is written and no record saved for an incomplete body.
  EXPECT_TRUE(reponse.empty()) << reponse;
  EXPECT_FALSE(magasin->lireFiche("depots_tickets_linge", "x1")->has_value());
}

// Checks that a 40 MiB upload passes the 32 MiB command limit only on fichier_recu with the token,
// and that each received file is taken once.
TEST_F(PontTest, UnFichierChoisiPasseLaLimiteDesCommandesQueSurSaRouteEtAvecLeJeton) {
  // 40 × 1 048 576 bytes, above the 32 MiB the commands accept.
  const std::uint64_t auDela = 40 * 1'048'576;  // above the commands' 32 Mio
  // Announced only: each refusal must come from the header, before the body is sent.
  const auto annonce = [&](const std::string& chemin, const std::string& extra) {
    return test::lireReponse(test::envoyerBrut(pont->port(), "POST " + chemin + " HTTP/1.1\r\nHost: " + hote + "\r\n" +
                                                                 extra + "Content-Length: " + std::to_string(auDela) +
                                                                 "\r\n\r\n"));
  };
  const std::string avecJeton = "X-Tavrin-Jeton: " + pont->jeton() + "\r\n";
  // Five refusals: a command route, fichier_recu without a token, with a wrong token or with a
  // foreign origin, and an interface file.
  const std::pair<const char*, test::ReponseLue> refus[] = {
      {"route d'une commande", annonce("/hote/restaurer_sauvegarde", avecJeton)},
      {"sans jeton", annonce("/hote/fichier_recu", "")},
      {"mauvais jeton", annonce("/hote/fichier_recu", "X-Tavrin-Jeton: " + std::string(64, 'a') + "\r\n")},
      {"autre origine", annonce("/hote/fichier_recu", avecJeton + "Origin: http://evil.example\r\n")},
      {"fichier de l'interface", annonce("/index.html", avecJeton)},
  };
  for (const auto& [nom, reponse] : refus) {
    // Without the token no body at all is taken: another program cannot keep a connection with one.
    const bool avecLeJeton = std::string_view(nom) != "sans jeton" && std::string_view(nom) != "mauvais jeton";
    // With a valid token the refusal is for size (413); without one it is 403, decided first.
    EXPECT_EQ(reponse.code, avecLeJeton ? 413 : 403) << nom;
    EXPECT_EQ(json::parse(reponse.corps).at("erreur"),
              avecLeJeton ? "Requête trop volumineuse : 32 Mio au plus." : "Jeton du programme manquant ou invalide.")
        << nom;
  }

  // Every byte value, as a file holds them; each new file takes the place of the one before.
  const auto deposer = [&](char premier) {
    std::string octets(auDela, '\0');
    for (std::size_t i = 0; i < octets.size(); ++i) octets[i] = static_cast<char>(premier + i * 7);
    const auto r = commande("fichier_recu", octets);
    EXPECT_EQ(r.code, 200) << r.corps;
    return std::pair{std::string(json::parse(r.corps).at("reference").as_string()), octets};
  };
  // The second upload replaces the first: the first reference no longer gives anything.
  const std::string ancienne = deposer('a').first;
  const auto [reference, octets] = deposer('\xff');
  EXPECT_FALSE(pont->prendreFichierRecu(ancienne).has_value());
  // An empty reference gives nothing.
  EXPECT_FALSE(pont->prendreFichierRecu("").has_value());
  const std::optional<std::string> recu = pont->prendreFichierRecu(reference);
  ASSERT_TRUE(recu.has_value());
  EXPECT_TRUE(*recu == octets);                                   // not EXPECT_EQ: a failure would print 40 Mio
  EXPECT_FALSE(pont->prendreFichierRecu(reference).has_value());  // taken once
  EXPECT_EQ(commande("fichier_recu", "{}", "", std::string(64, 'a')).code, 403);
}

// Checks that importer_paquet refuses a package too large for the free memory without writing
// anything, and accepts it once enough is free.
TEST_F(PontTest, UnPaquetTropLourdPourLaMemoireLibreEstRefuseSansRienEcrire) {
  creerProprietaire();
  // A package of about 1 Mio: 2 000 tickets of another PC.
  json::array tickets;
  // 2 000 tickets with 400-character names make about 800 KB of names, about 1 MiB with the other
  // fields.
  for (int i = 0; i < 2'000; ++i) {
    tickets.emplace_back(json::object{{"id", "t" + std::to_string(i)},
                                      {"client_nom", std::string(400, 'a')},
                                      {"version_enregistrement", 1},
                                      {"modifie_le", "2026-12-14T10:00:00.000Z"}});
  }
  const std::string paquet = json::serialize(json::object{
      {"version_format", 1}, {"tables", {{"depots_tickets_linge", tickets}}}, {"tombstones", json::array()}});
  // The package travels as a JSON string inside the "texte" field, so it is serialised twice.
  const std::string corps = json::serialize(json::object{{"texte", paquet}});

  // With 4 MiB free the package is refused, and no ticket is written.
  environnement.reglerMemoireLibre(4 * 1'048'576);
  const auto refuse = commande("importer_paquet", corps);
  EXPECT_EQ(refuse.code, 400);
  EXPECT_NE(refuse.corps.find("Paquet trop volumineux pour la mémoire libre de ce PC"), std::string::npos)
      << refuse.corps;
  EXPECT_TRUE(magasin->lireFiches("depots_tickets_linge")->empty());

  // With 1 GiB free the same body imports all 2 000 tickets.
  environnement.reglerMemoireLibre(1'024 * 1'048'576);
  const auto accepte = commande("importer_paquet", corps);
  EXPECT_EQ(accepte.code, 200) << accepte.corps;
  EXPECT_EQ(json::parse(accepte.corps).at("ajoutes"), 2'000);
}

// Checks that event subscribers that never read hold up neither a command nor the bridge's stop.
TEST_F(PontTest, DesAbonnesQuiNeLisentPasNeBloquentNiLesCommandesNiLArret) {
  creerProprietaire();
  namespace asio = boost::asio;
  asio::io_context contexte;
  std::vector<asio::ip::tcp::socket> muets;
  for (int i = 0; i < 4; ++i) {
    asio::ip::tcp::socket& flux = muets.emplace_back(contexte);
    flux.open(asio::ip::tcp::v4());
    // A 4 KiB receive buffer fills quickly, so the server's writes to these sockets back up.
    flux.set_option(asio::socket_base::receive_buffer_size(4096));
    flux.connect({asio::ip::make_address("127.0.0.1"), pont->port()});
    asio::write(
        flux, asio::buffer("GET /hote/evenements?jeton=" + pont->jeton() + " HTTP/1.1\r\nHost: " + hote + "\r\n\r\n"));
  }
  // 20 MB of events for each subscriber, which never reads a byte.
  const std::string gros(10'000, 'x');
  // 2 000 events of 10 000 bytes make 20 MB per subscriber.
  for (int i = 0; i < 2'000; ++i) pont->signalerChangement(gros);
  const auto debut = std::chrono::steady_clock::now();
  // A command still gets its answer while the four streams are backed up.
  EXPECT_EQ(commande("lire_structure", "{}").code, 200);
  const auto commandeMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count();
  // A stop that waited for these readers would never end: a watchdog tells it from a slow one.
  const auto arret = std::chrono::steady_clock::now();
  // Stops the bridge on another thread so that a stop which never ends shows up as a 30-second
  // timeout rather than a hung test.
  auto arrete = std::async(std::launch::async, [&] { pont->arreter(); });
  ASSERT_EQ(arrete.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const auto arretMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - arret).count();
  std::cout << "commande pendant l'engorgement : " << commandeMs << " ms ; arrêt : " << arretMs << " ms\n";
}

// Checks that 70 connections held without the token do not keep the page's own commands from being
// answered.
TEST_F(PontTest, UnProgrammeSansLeJetonNePrivePasLaPageDuPont) {
  creerProprietaire();
  namespace asio = boost::asio;
  asio::io_context contexte;
  // Another local program holds 70 connections: half of them silent, half with a header without
  // the token and a body that never comes.
  std::vector<asio::ip::tcp::socket> tenues;
  for (int i = 0; i < 70; ++i) {
    asio::ip::tcp::socket& s = tenues.emplace_back(contexte);
    s.connect({asio::ip::make_address("127.0.0.1"), pont->port()});
    // Odd connections send headers announcing 1 000 bytes but send only "{", with no token. Even
    // ones send nothing at all.
    if (i % 2 == 1) {
      asio::write(
          s, asio::buffer("POST /hote/lire_structure HTTP/1.1\r\nHost: " + hote + "\r\nContent-Length: 1000\r\n\r\n{"));
    }
  }
  int reussies = 0;
  // All 35 of the page's commands must succeed despite the 70 held connections.
  for (int i = 0; i < 35; ++i) reussies += commande("lire_structure", "{}").code == 200;
  std::cout << "commandes de la page abouties pendant 70 connexions sans jeton : " << reussies << " sur 35\n";
  EXPECT_EQ(reussies, 35);
}

// Checks that idle connections to the Wi-Fi server, under a limit on open files, do not keep the
// bridge from answering a command.
TEST_F(PontTest, DesConnexionsOisivesAuWifiNAffamentPasLePont) {
  creerProprietaire();
  rlimit avant{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &avant), 0);
  rlimit limite = avant;
  // Caps open files at 2 048, or lower if the hard limit is lower. Both ends of each connection
  // sit in this process, so 1 100 connections could take up to 2 200 descriptors.
  limite.rlim_cur = std::min<rlim_t>(2'048, avant.rlim_max);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limite), 0);
  const auto reponse = commande("demarrer_serveur_wifi", R"({"port": 0, "snapshotJson": "{}"})");
  ASSERT_EQ(reponse.code, 200);
  const auto port = static_cast<unsigned short>(json::parse(reponse.corps).at("port").as_int64());
  namespace asio = boost::asio;
  asio::io_context contexte;
  std::vector<asio::ip::tcp::socket> oisives;
  for (int i = 0; i < 1'100; ++i) {
    asio::ip::tcp::socket& s = oisives.emplace_back(contexte);
    boost::system::error_code erreur;
    // Errors are ignored, since connects may fail once descriptors run out.
    s.connect({asio::ip::make_address("127.0.0.1"), port}, erreur);
  }
  const auto debut = std::chrono::steady_clock::now();
  const auto lue = commande("lire_structure", "{}");
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - debut).count();
  std::cout << "commande pendant 1 100 connexions oisives au Wi-Fi : " << ms << " ms\n";
  EXPECT_EQ(lue.code, 200);
  // Closes the sockets and stops the bridge before restoring the old limit.
  oisives.clear();
  pont->arreter();
  setrlimit(RLIMIT_NOFILE, &avant);
}

// Checks that lire_journal gives each entry a French sentence, a readable target and the author's
// full name.
TEST_F(PontTest, LeJournalSeLitEnFrancaisAvecLeNumeroEtLeNomDeLAuteur) {
  const auto cree = commande(
      "creer_proprietaire",
      R"({"identifiant": "awa", "pin": "123456", "structure": {"nomOrganisme": "Pressing Étoile", "signataireNom": "Awa Diallo"}})");
  ASSERT_EQ(cree.code, 200) << cree.corps;
  const auto fiche = commande(
      "enregistrer_fiche",
      R"({"table": "depots_tickets_linge", "valeurs": {"numero_ticket": "DEP-26-A0042", "client_nom": "Mme Essomba"}})");
  ASSERT_EQ(fiche.code, 200) << fiche.corps;
  const auto lu = commande("lire_journal", R"({"limite": 5})");
  ASSERT_EQ(lu.code, 200) << lu.corps;
  const json::value journal = json::parse(lu.corps);
  const json::object& derniere = journal.at("entrees").at(0).as_object();
  // The stored action code is kept beside the French rendering.
  EXPECT_EQ(derniere.at("action"), "CREATION");  // the stored entry, as the audit reads it
  EXPECT_EQ(derniere.at("phrase"), "Fiche créée");
  // The target is built from the table's label and the ticket's numero_ticket.
  EXPECT_EQ(derniere.at("cible_lisible"), "Ticket dépôt linge DEP-26-A0042");
  // The author is the structure's signataireNom, not the identifier "awa".
  EXPECT_EQ(derniere.at("auteur"), "Awa Diallo");
}

// Checks that an open event stream is told of data changes, and that the stream is refused without
// the token.
TEST_F(PontTest, LesEcransOuvertsApprennentLesChangements) {
  creerProprietaire();
  namespace asio = boost::asio;
  asio::io_context contexte;
  asio::ip::tcp::socket flux(contexte);
  flux.connect({asio::ip::make_address("127.0.0.1"), pont->port()});
  asio::write(flux,
              asio::buffer("GET /hote/evenements?jeton=" + pont->jeton() + " HTTP/1.1\r\nHost: " + hote + "\r\n\r\n"));
  std::string recu;
  // The stream opens with the comment ": ouvert" followed by a blank line.
  asio::read_until(flux, asio::dynamic_buffer(recu), ": ouvert\n\n");
  EXPECT_NE(recu.find("Content-Type: text/event-stream"), std::string::npos);
  // Loading the samples sends an event that all modules' data changed.
  ASSERT_EQ(commande("generer_exemples", "").code, 200);
  asio::read_until(flux, asio::dynamic_buffer(recu), "}\n\n");
  EXPECT_NE(recu.find(R"(data: {"type":"donnees","quoi":"tous_modules"})"), std::string::npos);

  const auto sansJeton = obtenir("/hote/evenements");
  EXPECT_EQ(sansJeton.code, 403);
}

// Checks that the opening address reaches the token only once, never shows the token itself, and
// expires after a minute.
TEST_F(PontTest, LAdresseDOuvertureMeneAuJetonUneSeuleFoisEtPasApresUneMinute) {
  const auto chemin = [](const std::string& adresse) { return adresse.substr(adresse.find("/ouvrir")); };
  const std::string adresse = pont->adresseOuverture();
  // The address carries a one-time code, not the token.
  EXPECT_EQ(adresse.find(pont->jeton()), std::string::npos);  // a browser's command line is readable by others
  const auto premiere = obtenir(chemin(adresse));
  // 303 to "/#jeton=…". The token sits in the fragment, which the browser does not send back to
  // the server.
  EXPECT_EQ(premiere.code, 303);
  EXPECT_NE((premiere.entetes + "\r\n").find("\r\nLocation: /#jeton=" + pont->jeton() + "\r\n"), std::string::npos);
  // A second use of the same code is refused.
  EXPECT_EQ(obtenir(chemin(adresse)).code, 403);

  const std::string suivante = pont->adresseOuverture();
  // A made-up code of 64 zeros is refused.
  EXPECT_EQ(obtenir("/ouvrir?code=" + std::string(64, '0')).code, 403);
  // 60 001 ms is one millisecond past a minute, so the fresh code has expired.
  environnement.avancer(60'001);
  const auto expiree = obtenir(chemin(suivante));
  EXPECT_EQ(expiree.code, 403);
  EXPECT_EQ((expiree.entetes + expiree.corps).find(pont->jeton()), std::string::npos);
}

// Checks that pagesOuvertes counts the open event streams, and that partageActif is false once
// none are left.
TEST_F(PontTest, LesPagesOuvertesSontCellesDontLeFluxEstOuvert) {
  namespace asio = boost::asio;
  asio::io_context contexte;
  EXPECT_EQ(pont->pagesOuvertes(), 0U);
  {
    asio::ip::tcp::socket flux(contexte);
    flux.connect({asio::ip::make_address("127.0.0.1"), pont->port()});
    asio::write(
        flux, asio::buffer("GET /hote/evenements?jeton=" + pont->jeton() + " HTTP/1.1\r\nHost: " + hote + "\r\n\r\n"));
    std::string recu;
    asio::read_until(flux, asio::dynamic_buffer(recu), ": ouvert\n\n");
    // The server counts the stream once its headers are written: the page may read them first.
    for (int i = 0; i < 200 && pont->pagesOuvertes() == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pont->pagesOuvertes(), 1U);
  }
  // The window closed: the server sees its stream end.
  for (int i = 0; i < 200 && pont->pagesOuvertes() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(pont->pagesOuvertes(), 0U);
  EXPECT_FALSE(pont->partageActif());
}

// Checks that exporter_pdf adds the .pdf extension, writes a real PDF, and on an unreadable image
// refuses in French without leaving a file.
TEST_F(PontTest, ExporterUnPdfAjouteLaTerminaisonEtNeLaisseRienEnCasDEchec) {
  creerProprietaire();
  const std::string document =
      R"({"titre": "Essai", "entetes": ["A"], "lignes": [["1"]], "dateDocument": "13/12/2026"})";
  // "etat-essai" has no extension; the file is named "etat-essai.pdf".
  const auto r = commande("exporter_pdf", R"({"document": )" + document + R"(, "nomFichier": "etat-essai"})");
  ASSERT_EQ(r.code, 200) << r.corps;
  const json::object resultat = json::parse(r.corps).as_object();
  const std::string chemin(resultat.at("chemin").as_string());
  EXPECT_EQ(resultat.at("message").as_string(), "Fichier enregistré dans : " + chemin);
  EXPECT_EQ(std::filesystem::path(chemin).filename(), "etat-essai.pdf");
  std::ifstream fichier(std::filesystem::path(chemin), std::ios::binary);
  std::string debut(5, '\0');
  fichier.read(debut.data(), 5);
  // The file starts with the PDF header.
  EXPECT_EQ(debut, "%PDF-");

  // A picture that does not decode: a French refusal and no file.
  const std::string casse = R"({"titre": "Essai", "entetes": ["A"], "lignes": [], "signable": true, "structure":
      {"apposerCachet": true, "cachetDataUrl": "data:image/png;base64,AAAA"}})";
  // A name that already ends in ".pdf"; the image cannot be decoded.
  const auto refus = commande("exporter_pdf", R"({"document": )" + casse + R"(, "nomFichier": "casse.pdf"})");
  EXPECT_EQ(refus.code, 400);
  EXPECT_NE(refus.corps.find("Image illisible"), std::string::npos) << refus.corps;
  // No "casse.pdf" is left in the folder of the first export.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(chemin).parent_path() / "casse.pdf"));
}

// Marks are given by the host from the answers, under the account's id: a reader's page cannot
// store a mark, two learners of the same name never share records, and a certificate or the
// diploma comes only from the learner's own stored records.
TEST_F(PontTest, LaFormationEstNoteeParLHoteSousLIdDuCompte) {
  // Sends five answers for module1 with the date of the day; the host marks them.
  const auto evaluer = [&](const json::array& reponses) {
    return commande(
        "corriger_evaluation",
        json::serialize(json::object{{"module", "module1"}, {"reponses", reponses}, {"aujourdhui", "06/01/2027"}}));
  };
  const auto fiches = [&] { return lireJson(commande("lire_formation", "{}").corps)->at("fiches").as_array(); };
  // connecter gives an account id, "c1", under which the records are kept.
  pont->connecter(
      json::object{{"id", "c1"}, {"identifiant", "kofi"}, {"nom_complet", "Awa Diallo"}, {"role", "lecteur"}});

  // Anything but five answers among the options stores nothing.
  const json::array incompletes[] = {
      {}, {nullptr, nullptr, nullptr, nullptr, nullptr}, {0, 1, 1, 0}, {"0", "1", "1", "0", "1"}, {9, 9, 9, 9, 9}};
  for (const json::array& reponses : incompletes) {
    const auto r = evaluer(reponses);
    // Each gets 200 with complete false, and nothing is stored.
    EXPECT_EQ(r.code, 200) << r.corps;
    EXPECT_EQ(lireJson(r.corps)->at("complete"), false) << json::serialize(reponses);
  }
  EXPECT_TRUE(fiches().empty());
  // No command lets the page store a mark: enregistrer_formation is an unknown command, 404.
  EXPECT_EQ(commande("enregistrer_formation", R"({"fiche": {"id": "c1::module1", "note": 20}})").code, 404);
  EXPECT_NE(commande("generer_titre_formation", R"({"typeTitre": "certificat", "module": "module1"})").code, 200);

  // The answers 0, 1, 1, 0, 1 score 20.
  ASSERT_EQ(lireJson(evaluer({0, 1, 1, 0, 1}).corps)->at("note"), 20);
  ASSERT_EQ(fiches().size(), 1u);
  // The record id is the account id, "::" and the module.
  EXPECT_EQ(fiches().at(0).at("id"), "c1::module1");
  EXPECT_EQ(magasin->lireFormation("c1")->size(), 1u);

  // Another account of the same name starts from nothing, and its failure leaves the first 20/20.
  pont->connecter(
      json::object{{"id", "c2"}, {"identifiant", "awa2"}, {"nom_complet", "Awa Diallo"}, {"role", "lecteur"}});
  EXPECT_TRUE(fiches().empty());
  // Its all-wrong answers score 0 and leave c1's 20 as it was.
  EXPECT_EQ(lireJson(evaluer({2, 2, 2, 2, 2}).corps)->at("note"), 0);
  EXPECT_EQ(magasin->lireFormation("c1")->at(0).at("note"), 20);

  // The certificate is drawn from the stored record, whatever the page sends beside its module.
  pont->connecter(
      json::object{{"id", "c1"}, {"identifiant", "kofi"}, {"nom_complet", "Awa Diallo"}, {"role", "lecteur"}});
  // The date the page sends is ignored: the certificate shows the date stored with the record,
  // 06/01/2027.
  const auto certificat = commande("generer_titre_formation",
                                   R"({"typeTitre": "certificat", "module": "module1", "aujourdhui": "01/01/2030"})");
  ASSERT_EQ(certificat.code, 200) << certificat.corps;
  const std::string definition = json::serialize(lireJson(certificat.corps)->at("definition"));
  EXPECT_NE(definition.find("Awa Diallo"), std::string::npos);
  EXPECT_NE(definition.find("20/20"), std::string::npos);
  EXPECT_NE(definition.find("06/01/2027"), std::string::npos);
  // The diploma is refused with a single passed module.
  EXPECT_EQ(commande("generer_titre_formation", R"({"typeTitre": "diplome", "aujourdhui": "06/01/2027"})").code, 400);
}

// Records of older versions, keyed by the learner's name, and marks the marking could not have
// given (999, -5, a text) stored by a forged page.
TEST_F(PontTest, LesAnciennesFichesDeFormationSontRepriseesSansLesNotesForgees) {
  // Written straight to the store, as an older version left it, past the bridge.
  ASSERT_TRUE(
      magasin->enregistrerCompte({{"id", "c1"}, {"identifiant", "kofi"}, {"nom_complet", "Kofi"}, {"actif", true}}));
  // An older record keyed by the learner's name with a mark of 16, which marking could give, then
  // one with 999, which it could not.
  ASSERT_TRUE(magasin->ecrireFormation(
      {{"id", "Kofi::module1"}, {"apprenant_id", "Kofi"}, {"module_id", "module1"}, {"etat", "reussi"}, {"note", 16}}));
  ASSERT_TRUE(magasin->ecrireFormation({{"id", "Kofi::module2"},
                                        {"apprenant_id", "Kofi"},
                                        {"module_id", "module2"},
                                        {"etat", "reussi"},
                                        {"note", 999}}));
  pont->connecter(json::object{{"id", "c1"}, {"identifiant", "kofi"}, {"nom_complet", "Kofi"}, {"role", "lecteur"}});
  const json::array fiches = lireJson(commande("lire_formation", "{}").corps)->at("fiches").as_array();
  ASSERT_EQ(fiches.size(), 2u);
  // Read back, the records belong to the account id c1 rather than the name.
  EXPECT_EQ(fiches.at(0).at("apprenant_id"), "c1");
  EXPECT_EQ(commande("generer_titre_formation", R"({"typeTitre": "certificat", "module": "module1"})").code, 200);
  // No certificate from the record marked 999.
  EXPECT_NE(commande("generer_titre_formation", R"({"typeTitre": "certificat", "module": "module2"})").code, 200);

  // A second account named alike: the old records are nobody's.
  ASSERT_TRUE(
      magasin->enregistrerCompte({{"id", "c2"}, {"identifiant", "kofi2"}, {"nom_complet", "Kofi"}, {"actif", true}}));
  EXPECT_TRUE(lireJson(commande("lire_formation", "{}").corps)->at("fiches").as_array().empty());
}

}  // namespace
}  // namespace tavrin
