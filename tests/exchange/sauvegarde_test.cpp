// The encrypted backup, through the bridge's commands as the settings screen calls them and through
// its reader: a file another implementation decrypts, restores that replace the module tables in
// one step and leave everything else alone, and files that are refused without a trace.

#include "exchange/sauvegarde.hpp"
#include "catalogue/tables.hpp"
#include "commun/client_http.hpp"
#include "commun/contenu.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "pont/pont.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>

namespace tavrin {
namespace {

// Passphrase for every export here; its accented letters make its byte count differ from its
// character count.
constexpr const char* phrase = "sésame du pressing";

// A store behind the bridge, seeded with data both inside and outside the module tables, so each
// test can see what exports, restores and refusals touch.
class SauvegardeTest : public ::testing::Test {
 protected:
  // Seeds an owner, an identity with a logo, samples, a ticket, a practice record, one deleted
  // sample (one tombstone) and a team invitation.
  void SetUp() override {
    magasin = std::move(Magasin::ouvrir(dossier.chemin() / "donnees", environnement)).valeur();
    // The collaborator test relies on refused calls never creating the Documents folder given
    // here.
    pont = std::make_unique<Pont>(
        *magasin, environnement,
        OptionsPont{dossier.chemin() / "donnees", dossier.chemin() / "Documents", 0, {}, {}, {}});
    // creer_proprietaire creates the owner account, so later commands run with owner rights until
    // another role is connected.
    const auto r =
        commande("creer_proprietaire",
                 R"({"identifiant": "Awa", "pin": "123456", "structure": {"nomOrganisme": "Pressing Étoile"}})");
    ASSERT_EQ(r.code, 200) << r.corps;
    // An identity with a logo, as the store holds it: the backup carries it whole.
    ASSERT_TRUE(magasin
                    ->enregistrerStructure(json::parse(R"({"nomOrganisme": "Pressing Étoile",
                                                          "logoDataUrl": "data:image/png;base64,iVBORw0KGgo="})"),
                                           "Awa")
                    .ok());
    ASSERT_TRUE(magasin->genererExemples("Awa").ok());
    ASSERT_TRUE(
        magasin->enregistrerFiche("depots_tickets_linge", json::parse(R"({"client_nom": "Mme Kaba"})"), "Awa").ok());
    ASSERT_TRUE(
        magasin->enregistrerFiche("caisse_charges_atelier", json::parse(R"({"tiers_nom": "Essai"})"), "Awa", true)
            .ok());
    ASSERT_TRUE(
        magasin->supprimerFiches("stock_produits_entretien_machines", json::parse(R"(["ex-module4-1"])"), "Awa").ok());
    // An invitation kept as meta, outside the module tables, which a restore must leave unchanged.
    ASSERT_TRUE(magasin->ecrireMeta("invitations_equipe", json::parse(R"([{"code": "123456"}])")).ok());
  }

  test::ReponseLue commande(const std::string& nom, const json::object& arguments) {
    return commande(nom, json::serialize(arguments));
  }
  // Sends a raw HTTP/1.1 POST to /hote/<nom> on the bridge's port, with its token header.
  // Content-Length is the body's byte size, which differs from its character count for accented
  // passphrases.
  test::ReponseLue commande(const std::string& nom, const std::string& corps) {
    const std::string hote = "127.0.0.1:" + std::to_string(pont->port());
    return test::lireReponse(test::envoyerBrut(
        pont->port(), "POST /hote/" + nom + " HTTP/1.1\r\nHost: " + hote + "\r\nX-Tavrin-Jeton: " + pont->jeton() +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corps.size()) +
                          "\r\n\r\n" + corps));
  }

  //! Exports with the passphrase and returns the saved file's text.
  std::string exporter(const std::string& secret = phrase) {
    // Asserts each part of the success answer and returns the text of the saved file.
    const auto r = commande("exporter_sauvegarde", json::object{{"phrase", secret}});
    EXPECT_EQ(r.code, 200) << r.corps;
    const json::object resultat = json::parse(r.corps).as_object();
    EXPECT_EQ(resultat.at("enregistre"), true);
    const std::string chemin(resultat.at("chemin").as_string());
    EXPECT_EQ(std::string(resultat.at("message").as_string()),
              "Sauvegarde chiffrée AES-256-GCM créée. Fichier enregistré dans : " + chemin);
    // The file name embeds the fake clock's millisecond time, so a second export needs the clock
    // advanced to get its own file.
    EXPECT_EQ(std::filesystem::path(chemin).filename().string(),
              "blv-sauvegarde-" + std::to_string(environnement.maintenantMs()) + ".tavrin.json");
    return test::lireTexte(chemin);
  }

  //! Everything a restore must leave alone, and the tables it replaces, as one comparable text.
  json::object etat() {
    // Snapshot of everything a restore may or may not touch. The journal is read up to 100 000
    // entries, so in these tests it is read whole and any entry added by a refused call shows up.
    json::object tables;
    for (std::string_view table : tablesDesModules()) tables[table] = magasin->lireFiches(table).valeur();
    // A missing invitation meta becomes null, so the snapshot still compares.
    return {{"tables", tables},
            {"structure", magasin->lireStructure().valeur()},
            {"comptes", magasin->lireComptes().valeur()},
            {"tombstones", magasin->lireTombstones().valeur()},
            {"invitations", magasin->lireMeta("invitations_equipe").valeur().value_or(nullptr)},
            {"journal", magasin->lireJournal(100'000).valeur()}};
  }

  test::DossierTemporaire dossier;
  test::EnvironnementFictif environnement;
  std::unique_ptr<Magasin> magasin;
  std::unique_ptr<Pont> pont;
};

//! Every file under a folder, read whole: the passphrase must be in none of them.
bool unFichierContient(const std::filesystem::path& dossier, const std::string& texte) {
  // Visits every regular file under the folder, the store's own files included, and reads each
  // whole.
  for (const auto& entree : std::filesystem::recursive_directory_iterator(dossier)) {
    if (entree.is_regular_file() && test::lireTexte(entree.path()).find(texte) != std::string::npos) return true;
  }
  return false;
}

TEST_F(SauvegardeTest, UneAutreImplementationDechiffreLExportEtDeuxExportsDifferent) {
  // State before the export: the decrypted tables must equal it exactly.
  const json::object attendu = etat();
  const std::string texte = exporter();
  // The layout the other devices write: two spaces, one member and one byte per line.
  EXPECT_EQ(texte.rfind("{\n  \"version\": 1,\n  \"algorithme\": \"AES-256-GCM\",\n  \"kdf\": \"PBKDF2-SHA-256\",\n"
                        "  \"iterations\": 600000,\n  \"sel\": [\n    ",
                        0),
            0u)
      << texte.substr(0, 200);
  // The salt array is followed by iv at the same indentation, and the file ends with the data
  // array closing and no trailing newline.
  EXPECT_NE(texte.find("\n  ],\n  \"iv\": [\n    "), std::string::npos);
  EXPECT_EQ(texte.substr(texte.size() - 6), "\n  ]\n}");

  const std::filesystem::path fichier = dossier.chemin() / "copie.json";
  const std::filesystem::path secret = dossier.chemin() / "phrase.txt";
  // File and passphrase go to an independent Python decryptor through a file and stdin, so the
  // passphrase never appears on its command line.
  std::ofstream(fichier) << texte;
  // Binary mode writes the passphrase's UTF-8 bytes as they are.
  std::ofstream(secret, std::ios::binary) << phrase;
  const std::string script = (test::racineDuDepot() / "tests/exchange/dechiffrer_sauvegarde.py").string();
  std::FILE* sortie =
      popen(("python3 '" + script + "' '" + fichier.string() + "' < '" + secret.string() + "'").c_str(), "r");
  ASSERT_NE(sortie, nullptr);
  std::string clair;
  char tampon[65536];
  // Reads the decryptor's output until end of file, in 64 KiB chunks.
  for (std::size_t n; (n = std::fread(tampon, 1, sizeof tampon, sortie)) > 0;) clair.append(tampon, n);
  // pclose gives the child's exit status; 0 means the script decrypted and authenticated the file.
  ASSERT_EQ(pclose(sortie), 0) << "le déchiffrement indépendant a échoué";
  // The passphrase file is removed before the leak check below, which would otherwise find it.
  std::filesystem::remove(secret);

  const json::object contenu = json::parse(clair).as_object();
  std::vector<std::string> membres;
  for (const auto& m : contenu) membres.emplace_back(m.key());
  // The decrypted content lists its members in this order: application, export time, identity,
  // then the seven module tables.
  EXPECT_EQ(membres, (std::vector<std::string>{"application", "exporte_le", "structure", "depots_tickets_linge",
                                               "atelier_machines_repassage", "clients_pro_contrats",
                                               "stock_produits_entretien_machines", "caisse_charges_atelier",
                                               "tarifs_articles", "clotures_caisse"}));
  EXPECT_EQ(contenu.at("application"), "com.tavrin.blanvello");
  EXPECT_EQ(contenu.at("structure").at("logoDataUrl"), "data:image/png;base64,iVBORw0KGgo=");
  for (std::string_view table : tablesDesModules()) {
    EXPECT_EQ(contenu.at(table), attendu.at("tables").at(table)) << table;
  }
  // Practice records and samples are part of the backup.
  EXPECT_EQ(contenu.at("caisse_charges_atelier").as_array().size(), 4u);
  EXPECT_EQ(contenu.at("depots_tickets_linge").as_array().at(0).at("est_exemple"), true);
  EXPECT_FALSE(unFichierContient(dossier.chemin(), phrase));

  // Advancing the clock gives the second export its own file name.
  environnement.avancer(1);
  const json::value premier = json::parse(texte);
  const json::value second = json::parse(exporter());
  // Salt, IV and ciphertext all differ between two exports of the same data and passphrase, so
  // each export draws them anew.
  for (const char* membre : {"sel", "iv", "donnees"}) {
    EXPECT_NE(premier.at(membre), second.at(membre)) << membre;
  }
  // A 16-byte salt and a 12-byte IV, read back as arrays of byte values.
  EXPECT_EQ(premier.at("sel").as_array().size(), 16u);
  EXPECT_EQ(premier.at("iv").as_array().size(), 12u);
}

TEST_F(SauvegardeTest, UnePhraseDeMoinsDeSixCaracteresEstRefuseeDansLesDeuxSens) {
  // Accepted, since the minimum counts characters rather than bytes.
  const std::string texte = exporter("ééé ab");  // six characters, eight bytes
  const json::object avant = etat();
  // Empty, five ASCII characters, and five two-byte characters are all refused; the last is ten
  // bytes but still only five characters.
  for (const char* courte : {"", "abcde", "ééééé"}) {
    SCOPED_TRACE(courte);
    // The same rule holds for export and for restore, with the same message.
    for (const auto& [nom, arguments] :
         {std::pair{"exporter_sauvegarde", json::object{{"phrase", courte}}},
          std::pair{"restaurer_sauvegarde", json::object{{"phrase", courte}, {"texte", texte}}}}) {
      const auto r = commande(nom, arguments);
      EXPECT_EQ(r.code, 400) << nom;
      EXPECT_EQ(json::parse(r.corps).at("erreur"), "La phrase secrète doit contenir au moins 6 caractères.");
    }
  }
  // No refused call changed anything, journal included.
  EXPECT_EQ(etat(), avant);
  // The encryption function refuses a short passphrase on its own, outside the bridge.
  EXPECT_EQ(chiffrerSauvegarde("{}", "abcde").erreur(), messagePhraseCourte);
}

TEST_F(SauvegardeTest, UnePhraseFausseOuUnOctetChangeNeChangentRien) {
  const std::string texte = exporter();
  // Added after the export, so a restore that went through would remove it and the snapshot would
  // differ.
  ASSERT_TRUE(magasin->enregistrerFiche("depots_tickets_linge", json::parse(R"({"client_nom": "Après"})"), "Awa").ok());
  const json::object avant = etat();
  const auto refusee = [&](const std::string& fichier, const std::string& secret) {
    const auto r = commande("restaurer_sauvegarde", json::object{{"phrase", secret}, {"texte", fichier}});
    EXPECT_EQ(r.code, 400);
    EXPECT_EQ(json::parse(r.corps).at("erreur"), "Phrase secrète incorrecte ou fichier de sauvegarde invalide.");
  };
  // Differs from the real passphrase only in the case of its last letter.
  refusee(texte, "sésame du pressinG");
  json::value fichier = json::parse(texte);
  json::array& donnees = fichier.at("donnees").as_array();
  // The first byte, one in the middle, and the last one (inside the tag).
  for (std::size_t position : {std::size_t{0}, donnees.size() / 2, donnees.size() - 1}) {
    SCOPED_TRACE(position);
    json::value altere = fichier;
    json::value& octet = altere.at("donnees").as_array().at(position);
    // Flips the lowest bit of one byte; AES-GCM authentication fails on any changed byte.
    octet = octet.as_int64() ^ 0x01;
    refusee(json::serialize(altere), phrase);
  }
  EXPECT_EQ(etat(), avant);
  // Neither passphrase is kept anywhere after a refusal either.
  for (const char* secret : {phrase, "sésame du pressinG"}) EXPECT_FALSE(unFichierContient(dossier.chemin(), secret));
}

TEST_F(SauvegardeTest, UnCollaborateurNEnvoieAucuneDesCommandesDEchange) {
  const std::string sauvegarde = exporter();
  const std::string paquet = R"({"tables": {"depots_tickets_linge": [{"id": "p-1", "version_enregistrement": 1}]}})";
  // With Documents removed, its absence at the end shows that no refused call wrote an export
  // file.
  std::filesystem::remove_all(dossier.chemin() / "Documents");
  const json::object avant = etat();
  // Well-formed calls, so that only the role can be what refuses them.
  const std::pair<const char*, json::object> appels[] = {
      {"exporter_sauvegarde", {{"phrase", phrase}}},
      {"restaurer_sauvegarde", {{"phrase", phrase}, {"texte", sauvegarde}}},
      {"exporter_paquet", {}},
      {"importer_paquet", {{"texte", paquet}}},
  };
  for (const char* role : {"gestionnaire", "operateur", "lecteur"}) {
    // Connects a non-owner role; each of the four exchange commands must answer 403 for it.
    pont->connecter(json::object{{"identifiant", "kofi"}, {"role", role}});
    for (const auto& [nom, arguments] : appels) {
      const auto r = commande(nom, arguments);
      EXPECT_EQ(r.code, 403) << role << " " << nom << " " << r.corps;
    }
  }
  // Nothing changed, and the export folder was not recreated.
  EXPECT_EQ(etat(), avant);
  EXPECT_FALSE(std::filesystem::exists(dossier.chemin() / "Documents"));
}

TEST_F(SauvegardeTest, UneRestaurationRemplaceLesModulesEtLIdentiteEtGardeLeReste) {
  // Snapshot before the export: what the tables and identity must return to.
  const json::object sauvegarde = etat();
  const std::string texte = exporter();
  // After the export: a new record, a deleted sample, another identity.
  ASSERT_TRUE(
      magasin->enregistrerFiche("clients_pro_contrats", json::parse(R"({"nom_complet": "Hôtel"})"), "Awa").ok());
  ASSERT_TRUE(magasin->supprimerFiches("depots_tickets_linge", json::parse(R"(["ex-module1-2"])"), "Awa").ok());
  ASSERT_TRUE(magasin->enregistrerStructure(json::parse(R"({"nomOrganisme": "Autre nom"})"), "Awa").ok());
  // Snapshot after the changes: what the restore must keep (accounts, invitations), and the
  // journal it extends.
  const json::object avant = etat();

  const auto r = commande("restaurer_sauvegarde", json::object{{"phrase", phrase}, {"texte", texte}});
  ASSERT_EQ(r.code, 200) << r.corps;
  const json::object resultat = json::parse(r.corps).as_object();
  std::size_t lignes = 0;
  for (std::string_view table : tablesDesModules()) lignes += sauvegarde.at("tables").at(table).as_array().size();
  // All seven module tables are in the backup, and the row count is the sum over the first
  // snapshot's tables.
  EXPECT_EQ(resultat.at("tablesRestaurees"), 7);
  EXPECT_EQ(resultat.at("lignesRestaurees"), lignes);
  EXPECT_EQ(json::value_to<std::string>(resultat.at("message")),
            "Sauvegarde restaurée : 7 module(s), " + std::to_string(lignes) + " fiche(s).");
  EXPECT_EQ(resultat.at("structure").at("nomOrganisme"), "Pressing Étoile");

  const json::object apres = etat();
  EXPECT_EQ(apres.at("tables"), sauvegarde.at("tables"));
  EXPECT_EQ(apres.at("structure"), sauvegarde.at("structure"));
  for (const char* garde : {"comptes", "invitations"}) EXPECT_EQ(apres.at(garde), avant.at(garde)) << garde;
  // The sample deleted after the export is back: its tombstone goes, the older one stays.
  EXPECT_EQ(apres.at("tombstones"), json::array{avant.at("tombstones").at(0)});
  // The journal reads newest first: the earlier entries follow the new one, unchanged.
  const json::array& journal = apres.at("journal").as_array();
  const json::array& ancien = avant.at("journal").as_array();
  // A single new entry: the restore journals itself once, not once per record.
  ASSERT_EQ(journal.size(), ancien.size() + 1);
  EXPECT_EQ(json::array(journal.begin() + 1, journal.end()), ancien);
  EXPECT_EQ(journal.at(0).at("action"), "RESTAURATION_SAUVEGARDE");
  EXPECT_EQ(journal.at(0).at("cible"), "base_locale");
  EXPECT_EQ(json::value_to<std::string>(journal.at(0).at("details")), "tables=7;lignes=" + std::to_string(lignes));
  EXPECT_EQ(journal.at(0).at("utilisateur"), "Awa");
  // The journal's integrity check still passes with the restore's entry appended.
  EXPECT_TRUE(magasin->verifierJournal().valeur().intact);
}

TEST_F(SauvegardeTest, UneSauvegardeDAvantLesTarifsSeRestaureEtLaisseLesPrix) {
  // The content of a backup made before the price list: five tables, a one-line ticket.
  const json::object ancienne = json::parse(R"json({
    "application": "com.tavrin.blanvello", "exporte_le": "2026-11-30T18:00:00.000Z",
    "depots_tickets_linge": [{"id": "ancien-1", "numero_ticket": "DEP-2026-4821", "client_nom": "M. Nkouka",
      "designation": "2 costumes + 4 chemises", "quantite": 6, "prix_unitaire": 2500, "montant_total": 15000,
      "montant_verse": 5000, "reste_a_payer": 10000, "statut": "En lavage machine", "version_enregistrement": 3}],
    "atelier_machines_repassage": [], "clients_pro_contrats": [], "stock_produits_entretien_machines": [],
    "caisse_charges_atelier": []})json")
                                    .as_object();
  const json::array prix = magasin->lireFiches("tarifs_articles").valeur();
  ASSERT_FALSE(prix.empty());
  // Only the five tables present are replaced; the price list and closures, absent here, keep
  // their records.
  const BilanRestauration bilan = magasin->restaurerSauvegarde(ancienne, "Awa").valeur();
  EXPECT_EQ(bilan.tables, 5);
  const json::array tickets = magasin->lireFiches("depots_tickets_linge").valeur();
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0].at("montant_total"), 15000);
  EXPECT_EQ(tickets[0].at("reste_a_payer"), 10000);
  EXPECT_EQ(tickets[0].at("numero_ticket"), "DEP-2026-4821");
  // The backup says nothing of prices: those typed since stay.
  EXPECT_EQ(magasin->lireFiches("tarifs_articles").valeur(), prix);
}

TEST_F(SauvegardeTest, UneSauvegardeAuDelaDeLaLimiteDesCommandesSeRestaureParSonFichierRecu) {
  // Enough tickets for the laid-out file to pass the commands' 32 Mio, written in one step.
  json::array tickets;
  // 9 000 tickets with 400-character notes push the exported file past 32 Mio, as asserted below.
  for (int i = 0; i < 9'000; ++i) {
    tickets.push_back(json::object{{"id", "t-" + std::to_string(i)},
                                   {"client_nom", "Client " + std::to_string(i)},
                                   {"notes", std::string(400, static_cast<char>('a' + i % 26))}});
  }
  // Stored in one step through a restore rather than 9 000 separate saves.
  ASSERT_TRUE(magasin->restaurerSauvegarde(json::object{{"depots_tickets_linge", tickets}}, "Awa").ok());
  const json::object sauvegarde = etat();
  const std::string texte = exporter();
  ASSERT_GT(texte.size(), 32u * 1'048'576);
  // Deleted after the export, so their return shows that the final restore used the file.
  ASSERT_TRUE(magasin->supprimerFiches("depots_tickets_linge", json::parse(R"(["t-1", "t-2"])"), "Awa").ok());

  const auto deposer = [&] {
    // fichier_recu takes the raw file as the body and answers with a reference to the stored copy.
    const auto r = commande("fichier_recu", texte);
    EXPECT_EQ(r.code, 200) << r.corps;
    return std::string(json::parse(r.corps).at("reference").as_string());
  };
  const auto restaurer = [&](const std::string& reference, const std::string& secret) {
    return commande("restaurer_sauvegarde", json::object{{"phrase", secret}, {"reference", reference}});
  };
  // A wrong passphrase uses the file up like any restore: the page sends it again each time.
  const std::string premiere = deposer();
  EXPECT_EQ(json::parse(restaurer(premiere, "autre phrase").corps).at("erreur"),
            "Phrase secrète incorrecte ou fichier de sauvegarde invalide.");
  EXPECT_EQ(json::parse(restaurer(premiere, phrase).corps).at("erreur"),
            "Fichier reçu introuvable : choisissez-le de nouveau.");
  // The failed attempt restored nothing: t-1 is still deleted.
  EXPECT_FALSE(magasin->lireFiche("depots_tickets_linge", "t-1")->has_value());

  const auto r = restaurer(deposer(), phrase);
  ASSERT_EQ(r.code, 200) << r.corps;
  std::size_t lignes = 0;
  for (std::string_view table : tablesDesModules()) lignes += sauvegarde.at("tables").at(table).as_array().size();
  EXPECT_EQ(json::parse(r.corps).at("lignesRestaurees"), lignes);
  // The restore by reference brings back exactly the exported tables.
  EXPECT_EQ(etat().at("tables"), sauvegarde.at("tables"));
}

TEST_F(SauvegardeTest, UnPaquetSImporteParSonFichierRecuUneSeuleFois) {
  const std::string paquet = R"({"tables": {"depots_tickets_linge": [{"id": "p-1", "client_nom": "Reçu",
                                 "version_enregistrement": 1}]}})";
  // The package goes up as a received file, and the import names it only by its reference.
  const auto r = commande("fichier_recu", paquet);
  ASSERT_EQ(r.code, 200) << r.corps;
  const json::object reference{{"reference", json::parse(r.corps).at("reference")}};
  const auto importe = commande("importer_paquet", reference);
  ASSERT_EQ(importe.code, 200) << importe.corps;
  EXPECT_EQ(json::parse(importe.corps).at("ajoutes"), 1);
  EXPECT_EQ(magasin->lireFiche("depots_tickets_linge", "p-1").valeur().value().at("client_nom"), "Reçu");
  // The reference is consumed by the first import; a second import finds nothing.
  EXPECT_EQ(json::parse(commande("importer_paquet", reference).corps).at("erreur"),
            "Fichier reçu introuvable : choisissez-le de nouveau.");
}

TEST_F(SauvegardeTest, UneListeVideVideSaTableUneTableAbsenteResteEtUnRefusNeChangeRien) {
  const json::object avant = etat();
  // One table emptied and one record without an id in the same restore: the invalid record fails
  // the whole restore, including the emptying.
  const json::object toutOuRien =
      json::parse(R"({"depots_tickets_linge": [], "caisse_charges_atelier": [{"pas": "d'id"}]})").as_object();
  EXPECT_FALSE(magasin->restaurerSauvegarde(toutOuRien, "Awa").ok());
  EXPECT_EQ(etat(), avant);

  const BilanRestauration bilan =
      magasin->restaurerSauvegarde(json::parse(R"({"depots_tickets_linge": []})").as_object(), "Awa").valeur();
  // Only the table present counts; the content holds no identity, so the structure flag is false
  // and the identity stays.
  EXPECT_EQ(bilan.tables, 1);
  EXPECT_EQ(bilan.lignes, 0);
  EXPECT_FALSE(bilan.structure);
  const json::object apres = etat();
  EXPECT_TRUE(apres.at("tables").at("depots_tickets_linge").as_array().empty());
  for (std::string_view table : tablesDesModules()) {
    if (table != "depots_tickets_linge") {
      EXPECT_EQ(apres.at("tables").at(table), avant.at("tables").at(table));
    }
  }
  EXPECT_EQ(apres.at("structure"), avant.at("structure"));
}

TEST(LectureSauvegarde, IterationsAbsentesOuNullesValentSixCentMilleEtRestentDansLeursBornes) {
  const std::string sel(16, 's');
  const std::string iv(12, 'i');
  // Key derived once with the default count, then used to build a file with a fixed salt and IV.
  const CleSauvegarde cle = deriverCle(phrase, sel, iterationsSauvegarde).valeur();
  // A count the derivation cannot take gives no key at all, not one of zeros.
  for (const std::int64_t refusees : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{INT_MAX} + 1}) {
    // Zero, negative and above-INT_MAX counts are all refused.
    EXPECT_FALSE(deriverCle(phrase, sel, refusees).ok()) << refusees;
  }
  std::string texte = chiffrerAvecCle(R"({"application":"com.tavrin.blanvello"})", cle, sel, iv).valeur();
  const std::string ligne = "  \"iterations\": 600000,\n";
  const std::size_t position = texte.find(ligne);
  ASSERT_NE(position, std::string::npos);
  // Removing the iterations line leaves a file with no such member, which reads back as 600 000.
  texte.erase(position, ligne.size());
  const FichierSauvegarde sansIterations = lireFichierSauvegarde(texte).valeur();
  EXPECT_EQ(sansIterations.iterations, 600'000);
  // Derived again from the passphrase with the file's salt: what a restore does.
  EXPECT_EQ(dechiffrerSauvegarde(sansIterations, phrase).valeur().at("application"), "com.tavrin.blanvello");

  const std::string suite = texte.substr(1);  // the members after "{"
  struct Cas {
    const char* iterations;
    std::optional<std::int64_t> lues;
  };
  // Accepted: 0 (read as the default) and the bounds 100 000 and 10 000 000. Refused: values just
  // outside either bound, negatives, exponent notation, strings, null, objects, arrays, and a
  // value beyond int64.
  for (const Cas& c : {Cas{"0", 600'000}, Cas{"100000", 100'000}, Cas{"10000000", 10'000'000}, Cas{"99999", {}},
                       Cas{"10000001", {}}, Cas{"-600000", {}}, Cas{"6e5", {}}, Cas{"\"600000\"", {}}, Cas{"null", {}},
                       Cas{"{}", {}}, Cas{"[600000]", {}}, Cas{"18446744073709551615", {}}}) {
    SCOPED_TRACE(c.iterations);
    // The iterations member is put first, ahead of the rest of the same file, so only the count
    // differs between cases.
    const Resultat<FichierSauvegarde> lu =
        lireFichierSauvegarde("{\"iterations\": " + std::string(c.iterations) + "," + suite);
    ASSERT_EQ(lu.ok(), c.lues.has_value());
    if (c.lues) {
      EXPECT_EQ(lu->iterations, *c.lues);
    }
  }
}

TEST(LectureSauvegarde, UnFichierMalFormeEstRefuse) {
  const std::string octets16 = "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]";
  // Refused: non-JSON text, non-objects, a missing donnees, data shorter than 16 bytes, salt
  // values outside 0–255 or not integers, an empty or non-array iv, an unclosed object, and any
  // text or NUL after the object.
  for (const std::string& texte : std::vector<std::string>{
           std::string("pas du JSON"),
           std::string("[1, 2]"),
           R"({"sel": [1], "iv": [1]})",
           R"({"sel": [1], "iv": [1], "donnees": [1, 2]})",
           R"({"sel": [256], "iv": [1], "donnees": )" + octets16 + "}",
           R"({"sel": [-1], "iv": [1], "donnees": )" + octets16 + "}",
           R"({"sel": [1.5], "iv": [1], "donnees": )" + octets16 + "}",
           R"({"sel": ["1"], "iv": [1], "donnees": )" + octets16 + "}",
           R"({"sel": [[1]], "iv": [1], "donnees": )" + octets16 + "}",
           R"({"sel": [1], "iv": [], "donnees": )" + octets16 + "}",
           R"({"sel": [1], "iv": {"0": 1}, "donnees": )" + octets16 + "}",
           R"({"sel": [1], "iv": [1], "donnees": )" + octets16,
           R"({"sel": [1], "iv": [1], "donnees": )" + octets16 + "}x",
           R"({"sel": [1], "iv": [1], "donnees": )" + octets16 + "} {}",
           R"({"sel": [1], "iv": [1], "donnees": )" + octets16 + std::string("}\n\0", 3),
       }) {
    EXPECT_FALSE(lireFichierSauvegarde(texte).ok()) << texte;
  }
  // Unknown members are ignored, even ones that contain members named like the known ones; an
  // empty salt reads as an empty string at this stage.
  const FichierSauvegarde lu =
      lireFichierSauvegarde(R"({"autre": {"sel": "x", "l": [[1]]}, "sel": [], "iv": [7], "donnees": )" + octets16 + "}")
          .valeur();
  EXPECT_EQ(lu.sel, "");
  EXPECT_EQ(lu.iv, "\x07");
  EXPECT_EQ(lu.donnees.size(), 16u);
  // What an editor leaves after the object is no trailing data.
  EXPECT_TRUE(lireFichierSauvegarde(R"({"sel": [1], "iv": [1], "donnees": )" + octets16 + "}\r\n\t \n").ok());
}

}  // namespace
}  // namespace tavrin
