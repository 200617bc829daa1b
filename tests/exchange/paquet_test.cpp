// Synchronisation packages between two principal devices, each with its own SQLite file: what the
// package holds, and what importing it adds, replaces, deletes and leaves as conflicts.

#include "exchange/paquet.hpp"
#include "access/identifiant_appareil.hpp"
#include "catalogue/tables.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "commun/journal_erreurs.hpp"
#include "commun/magasin_essai.hpp"
#include "exchange/fichiers_echange.hpp"
#include "pont/preferences.hpp"
#include "store/enveloppe.hpp"
#include "store/magasin.hpp"

#include <gtest/gtest.h>

namespace tavrin {
namespace {

// Table that most record edits in these tests go through; the other module tables appear only by
// their literal names.
constexpr std::string_view tickets = "depots_tickets_linge";

// One device under test: a fake environment and a store opened on its own folder. Two instances on
// different folders stand for two devices exchanging packages.
struct Appareil {
  // The open must succeed: its result is unwrapped with valeur() directly.
  explicit Appareil(const std::filesystem::path& dossier)
      : magasin(std::move(Magasin::ouvrir(dossier, environnement)).valeur()) {}
  // Declared before magasin so that it is constructed first. The store's initializer above reads
  // it, so swapping the two declarations would pass an unconstructed environment.
  test::EnvironnementFictif environnement;
  std::unique_ptr<Magasin> magasin;

  // Exports the whole store as package text under the fixed emitter id, stamped with this device's
  // fake clock, and keeps only the text.
  std::string paquet() { return textePaquet(*magasin, "BLV-TEST0001", environnement.maintenantMs()).valeur().texte; }
  // Reads one ticket by id; value() makes a missing record fail the test instead of yielding an
  // empty object.
  json::object fiche(std::string_view id) { return magasin->lireFiche(tickets, id).valeur().value(); }
  // Edits a ticket's client name through the normal save path, so the store raises the version and
  // journals it like any user edit (version 1 becomes 2, as the two-device test checks).
  void modifier(std::string_view id, std::string_view client) {
    json::object valeurs = fiche(id);
    valeurs["client_nom"] = client;
    valeurs.erase("op_uuid");
    ASSERT_TRUE(magasin->enregistrerFiche(tickets, valeurs, "Awa").ok());
  }
  // Every module table read whole and keyed by table name, so two devices or two moments of one
  // device compare with a single equality.
  json::object tables() {
    json::object tout;
    for (std::string_view table : tablesDesModules()) tout[table] = magasin->lireFiches(table).valeur();
    return tout;
  }
  //! The records as both devices must hold them: whether one is a sample is each device's own.
  json::object tablesHorsExemples() {
    // The sample flag is erased from every record of every table, because an imported record is
    // never flagged as a sample on the receiving device.
    json::object tout = tables();
    for (auto& table : tout) {
      for (json::value& fiche : table.value().as_array()) fiche.as_object().erase("est_exemple");
    }
    return tout;
  }
};

// A package carries samples and their deletions as tombstones, with its tables in a fixed order,
// and leaves practice records behind.
TEST(Paquet, HorsFormationAvecExemplesEtSuppressionsDansLeurOrdre) {
  test::DossierTemporaire dossier;
  Appareil a(dossier.chemin());
  // Samples fill every module table, the price list included, which is what sets the format number
  // to 2 checked below.
  ASSERT_TRUE(a.magasin->genererExemples("Awa").ok());
  ASSERT_TRUE(
      a.magasin->enregistrerFiche("caisse_charges_atelier", json::object{{"tiers_nom", "Essai"}}, "Awa", true).ok());
  // Deleting one sample leaves one tombstone, the single one counted in exporte.tombstones.
  ASSERT_TRUE(a.magasin->supprimerFiches(tickets, json::parse(R"(["ex-module1-3"])"), "Awa").ok());
  // A fixed timestamp makes genere_le and the file name predictable.
  const PaquetExporte exporte = textePaquet(*a.magasin, "BLV-TEST0001", 1'797'120'000'123).valeur();
  EXPECT_EQ(exporte.tombstones, 1u);
  // The samples hold prices: a package that carries the price list says the format that brought it.
  EXPECT_EQ(exporte.texte.rfind("{\n  \"version_format\": 2,\n  \"appareil_emetteur\": \"BLV-TEST0001\",\n"
                                "  \"genere_le\": \"2026-12-13T00:00:00.123Z\",\n  \"tables\": {\n    "
                                "\"depots_tickets_linge\": [\n      {\n        \"",
                                0),
            0u)
      << exporte.texte.substr(0, 300);
  const json::object paquet = json::parse(exporte.texte).as_object();
  std::vector<std::string> membres;
  // Object members iterate in insertion order, so this records the order in which the package
  // writes its tables.
  for (const auto& m : paquet.at("tables").as_object()) membres.emplace_back(m.key());
  EXPECT_EQ(membres, (std::vector<std::string>{"depots_tickets_linge", "atelier_machines_repassage",
                                               "clients_pro_contrats", "stock_produits_entretien_machines",
                                               "caisse_charges_atelier", "tarifs_articles", "clotures_caisse"}));
  // The ticket table held three samples; one was deleted above, leaving 3 − 1 = 2.
  EXPECT_EQ(paquet.at("tables").at("depots_tickets_linge").as_array().size(), 2u);
  // The practice record stays here; the samples travel.
  EXPECT_EQ(paquet.at("tables").at("caisse_charges_atelier").as_array().size(), 3u);
  EXPECT_EQ(paquet.at("tables").at("caisse_charges_atelier").at(0).at("est_exemple"), true);
  // The tombstone names the deleted sample's id.
  EXPECT_EQ(paquet.at("tombstones").at(0).at("id"), "ex-module1-3");
  EXPECT_EQ(nomFichierPaquet(1'797'120'000'123), "sync-blv-1797120000123.json");
}

TEST(Paquet, ImporterSonProprePaquetNeChangeRien) {
  test::DossierTemporaire dossier;
  Appareil a(dossier.chemin());
  ASSERT_TRUE(a.magasin->genererExemples("Awa").ok());
  a.modifier("ex-module1-1", "Mme Kaba");
  ASSERT_TRUE(a.magasin->supprimerFiches(tickets, json::parse(R"(["ex-module1-2"])"), "Awa").ok());
  // Snapshot taken after the edit and the deletion, so the package carries a version-2 record and
  // a tombstone the store already holds.
  const json::object avant = a.tables();
  // The journal count is compared as well: an import that rewrote equal records would add entries
  // even if the tables looked the same.
  const std::int64_t entrees = a.magasin->verifierJournal().valeur().total;
  const BilanImport bilan = importerPaquet(*a.magasin, a.paquet(), "Awa").valeur();
  // Every record and tombstone matches what is stored, so no category counts anything.
  EXPECT_EQ(bilan.ajoutes + bilan.misAJour + bilan.supprimes, 0);
  EXPECT_TRUE(bilan.conflits.empty());
  EXPECT_EQ(a.tables(), avant);
  EXPECT_EQ(a.magasin->verifierJournal().valeur().total, entrees);
}

// Two devices exchange packages: additions, newer versions, deletions, and concurrent edits that
// come back as conflicts instead of being written.
TEST(Paquet, DeuxAppareilsEchangentAjoutsVersionsSuppressionsEtConflits) {
  test::DossierTemporaire dossier;
  Appareil a(dossier.chemin() / "a");
  Appareil b(dossier.chemin() / "b");
  ASSERT_TRUE(a.magasin->genererExemples("Awa").ok());
  // b starts empty, so every record in a's package counts as added.
  BilanImport bilan = importerPaquet(*b.magasin, a.paquet(), "Binta").valeur();
  EXPECT_EQ(bilan.ajoutes, test::nombreDExemples());
  EXPECT_EQ(b.tablesHorsExemples(), a.tablesHorsExemples());
  // Same versions and dates as on a, one journal entry per record; a package makes no sample here.
  EXPECT_EQ(b.magasin->verifierJournal().valeur().total, test::nombreDExemples());
  EXPECT_EQ(b.magasin->lireJournal(1).valeur().at(0).at("action"), "SYNC_CREATION");
  // The records a generated as samples arrive on b as ordinary records.
  EXPECT_EQ(b.fiche("ex-module1-1").at("est_exemple"), false);

  a.modifier("ex-module1-1", "Plus récente");  // replaced on b
  a.modifier("ex-module1-2", "Version de A");  // both edit from version 1: conflict
  // Both devices now hold version 2 of ex-module1-2 with different content, which the import must
  // report rather than settle.
  b.modifier("ex-module1-2", "Version de B");
  ASSERT_TRUE(a.magasin->supprimerFiches(tickets, json::parse(R"(["ex-module1-3"])"), "Awa").ok());  // deleted on b
  // b deletes two records a holds: one a edits afterwards, one a leaves as it was.
  ASSERT_TRUE(
      b.magasin->supprimerFiches("clients_pro_contrats", json::parse(R"(["ex-module3-1", "ex-module3-2"])"), "Binta")
          .ok());
  // a edits ex-module3-1 after b deleted it, so a's copy is newer than the version b deleted;
  // ex-module3-2 stays untouched on a.
  json::object contrat = a.magasin->lireFiche("clients_pro_contrats", "ex-module3-1").valeur().value();
  contrat["nom_complet"] = "Modifié sur a";
  contrat.erase("op_uuid");
  ASSERT_TRUE(a.magasin->enregistrerFiche("clients_pro_contrats", contrat, "Awa").ok());
  // No id is given, so the store assigns one; this is the only record counted as added below.
  ASSERT_TRUE(a.magasin->enregistrerFiche(tickets, json::object{{"client_nom", "Nouveau"}}, "Awa").ok());  // added

  // b's version is captured before the import so the test can show the conflict left it as it was.
  const json::object localeB = b.fiche("ex-module1-2");
  bilan = importerPaquet(*b.magasin, a.paquet(), "Binta").valeur();
  EXPECT_EQ(bilan.ajoutes, 1);  // the new record
  // misAJour counts ex-module1-1 (version 2 over 1); supprimes counts ex-module1-3 from a's
  // tombstone.
  EXPECT_EQ(bilan.misAJour, 1);
  EXPECT_EQ(bilan.supprimes, 1);
  // Two conflicts in this order: the concurrent ticket edits first, then the record b deleted and
  // a edited.
  ASSERT_EQ(bilan.conflits.size(), 2u);
  EXPECT_EQ(bilan.conflits.at(0).at("local"), localeB);
  EXPECT_EQ(bilan.conflits.at(0).at("distant"), a.fiche("ex-module1-2"));
  EXPECT_EQ(b.fiche("ex-module1-2"), localeB);  // a conflict writes nothing
  EXPECT_EQ(b.fiche("ex-module1-1").at("client_nom"), "Plus récente");
  // Version 2 travels as is: the import copies the remote version and does not raise it.
  EXPECT_EQ(b.fiche("ex-module1-1").at("version_enregistrement"), 2);
  EXPECT_FALSE(b.magasin->lireFiche(tickets, "ex-module1-3").valeur());
  // The record b deleted and a edited since comes back only if someone chooses so: its tombstone
  // is the local side. The one a never touched stays deleted without a question.
  const json::value& supprimee = bilan.conflits.at(1);
  EXPECT_EQ(supprimee.at("supprimee"), true);
  EXPECT_EQ(supprimee.at("local").at("deleted_by"), "Binta");
  EXPECT_FALSE(b.magasin->lireFiche("clients_pro_contrats", "ex-module3-1").valeur());
  // ex-module3-2 stays deleted: a's copy is still the version b deleted, so b's tombstone holds
  // without a conflict.
  EXPECT_FALSE(b.magasin->lireFiche("clients_pro_contrats", "ex-module3-2").valeur());
  std::vector<std::string> actions;
  // The journal reads newest first, so the import wrote the tombstone entry first and the
  // modification last.
  const json::array journal = b.magasin->lireJournal(3).valeur();
  for (const json::value& e : journal) actions.emplace_back(e.at("action").as_string());
  EXPECT_EQ(actions, (std::vector<std::string>{"SYNC_MODIFICATION", "SYNC_CREATION", "SYNC_TOMBSTONES"}));
  // Keeping the deletion writes nothing; taking the other side's record brings it back without its
  // tombstone, so that no later package carries both.
  const json::object tombstone = supprimee.at("local").as_object();
  const json::object distante = supprimee.at("distant").as_object();
  // Keeping the tombstone (final true, the local side) returns it unchanged and the record stays
  // absent.
  EXPECT_EQ(b.magasin->resoudreConflit("clients_pro_contrats", tombstone, 1, 1, true, "Binta").valeur(), tombstone);
  EXPECT_FALSE(b.magasin->lireFiche("clients_pro_contrats", "ex-module3-1").valeur());
  // Taking a's record (final false) brings ex-module3-1 back on b.
  ASSERT_TRUE(b.magasin->resoudreConflit("clients_pro_contrats", distante, 1, 1, false, "Binta").ok());
  EXPECT_TRUE(b.magasin->lireFiche("clients_pro_contrats", "ex-module3-1").valeur());
  // The deletion chosen once the record is back is shown as a newer state, never written as a record.
  EXPECT_EQ(b.magasin->resoudreConflit("clients_pro_contrats", tombstone, 1, 1, true, "Binta").codeErreur(),
            codeConflit);
  const json::array tombstones = b.magasin->lireTombstones().valeur();
  // No tombstone for the restored record remains, so b's next package cannot carry both the record
  // and its deletion.
  for (const json::value& t : tombstones) EXPECT_NE(t.at("id"), "ex-module3-1");

  // Keeping the local version writes it above both, and the next package carries it to a.
  const json::object resolue = b.magasin->resoudreConflit(tickets, localeB, 2, 2, true, "Binta").valeur();
  // With both versions at 2, the kept record is written at 3, one above both.
  EXPECT_EQ(resolue.at("version_enregistrement"), 3);
  EXPECT_EQ(b.magasin->lireJournal(1).valeur().at(0).at("action"), "CONFLIT_RESOLU_LOCAL");
  // a now receives b's version 3 over its own version 2: a plain update, with no conflict.
  bilan = importerPaquet(*a.magasin, b.paquet(), "Awa").valeur();
  EXPECT_TRUE(bilan.conflits.empty());
  EXPECT_EQ(a.fiche("ex-module1-2").at("client_nom"), "Version de B");
}

// Received records go through the store's rules: versions are clamped and converted, totals
// recomputed, the sample flag cleared, and oversized records dropped.
TEST(Paquet, LesFichesRecuesPassentParLesReglesDuMagasin) {
  test::DossierTemporaire dossier;
  Appareil b(dossier.chemin());
  // v1 exceeds exact integer range, carries an inconsistent total and claims to be a sample; v2 to
  // v4 carry a negative, a text and a fractional version.
  const std::string paquet = R"({"tables": {"depots_tickets_linge": [
    {"id": "v1", "version_enregistrement": 1e300, "quantite": 2, "prix_unitaire": 1000, "montant_total": 999999999,
     "est_exemple": true, "cree_le": "2026-12-01T08:00:00.000Z", "modifie_le": "2026-12-02T08:00:00.000Z", "op_uuid": "op-a"},
    {"id": "v2", "version_enregistrement": -5},
    {"id": "v3", "version_enregistrement": "999"},
    {"id": "v4", "version_enregistrement": 3.5, "est_formation": false},
    {"id": "v5", "observations": ")" +
                             std::string(maxOctetsFiche, 'x') + R"("}
  ]}})";
  const BilanImport bilan = importerPaquet(*b.magasin, paquet, "Binta").valeur();
  EXPECT_EQ(bilan.ajoutes, 4);  // not the one heavier than any record
  EXPECT_FALSE(b.magasin->lireFiche(tickets, "v5").valeur());
  const json::object v1 = b.fiche("v1");
  // A version of 1e300 is clamped to 2^53, up to which a double counts every integer exactly.
  EXPECT_EQ(v1.at("version_enregistrement"), std::int64_t{1} << 53);
  // The total is recomputed from quantity times unit price, 2 × 1000 = 2000, instead of the value
  // sent.
  EXPECT_EQ(v1.at("montant_total"), 2000);
  EXPECT_EQ(v1.at("est_exemple"), false);  // the next "Effacer les exemples" keeps it
  // Dates and the operation id are kept as sent, unlike the computed fields.
  EXPECT_EQ(v1.at("cree_le"), "2026-12-01T08:00:00.000Z");
  EXPECT_EQ(v1.at("modifie_le"), "2026-12-02T08:00:00.000Z");
  EXPECT_EQ(v1.at("op_uuid"), "op-a");
  // A negative version becomes 1.
  EXPECT_EQ(b.fiche("v2").at("version_enregistrement"), 1);
  EXPECT_EQ(b.fiche("v3").at("version_enregistrement"), 999);  // a number, no longer a text
  // The fractional version 3.5 is truncated to 3.
  EXPECT_EQ(b.fiche("v4").at("version_enregistrement"), 3);
  // Clearing the samples keeps v1, because its sample flag was reset on import.
  ASSERT_TRUE(b.magasin->effacerExemples("Binta").ok());
  EXPECT_TRUE(b.magasin->lireFiche(tickets, "v1").valeur());
  const VerificationJournal verification = b.magasin->verifierJournal().valeur();
  EXPECT_TRUE(verification.intact);
  EXPECT_EQ(verification.total, 5);  // four records, then the clearing
}

// A package holding both a record and a tombstone for the same id keeps the record.
TEST(Paquet, UnPaquetQuiPorteUneFicheEtSaTombstoneGardeLaFiche) {
  test::DossierTemporaire dossier;
  Appareil b(dossier.chemin());
  ASSERT_TRUE(b.magasin->enregistrerFiche(tickets, json::object{{"id", "x"}}, "Binta").ok());
  // The package carries the stored record unchanged, plus a tombstone for the same id.
  const std::string paquet = json::serialize(json::object{
      {"tables", {{tickets, json::array{b.fiche("x")}}}},
      {"tombstones", json::array{{{"table", tickets}, {"id", "x"}, {"deleted_at", "2026-12-01T00:00:00.000Z"}}}}});
  const BilanImport bilan = importerPaquet(*b.magasin, paquet, "Binta").valeur();
  // The record wins: nothing is deleted and nothing is asked.
  EXPECT_EQ(bilan.supprimes, 0);
  EXPECT_TRUE(bilan.conflits.empty());
  EXPECT_TRUE(b.magasin->lireFiche(tickets, "x").valeur());
}

// Text that is not a package is refused with one message; a package with only unusable tombstones
// imports with all counts at zero.
TEST(Paquet, UnFichierQuiNEstPasUnPaquetEstInvalideEtUnPaquetPartielCompteDesZeros) {
  test::DossierTemporaire dossier;
  Appareil a(dossier.chemin());
  // Non-JSON text, a JSON array, and an object whose tables member is not an object are all
  // refused with the same message.
  for (const char* texte : {"pas du JSON", "[]", "{\"tables\": 1e400}"}) {
    EXPECT_EQ(importerPaquet(*a.magasin, texte, "Awa").erreur(), messagePaquetInvalide) << texte;
  }
  // Tombstones naming an unknown table, or carrying no id, are skipped rather than failing the
  // import.
  const BilanImport bilan =
      importerPaquet(*a.magasin,
                     R"({"tombstones": [{"table": "inconnue", "id": "x"}, {"table": "depots_tickets_linge"}]})", "Awa")
          .valeur();
  EXPECT_EQ(bilan.ajoutes + bilan.misAJour + bilan.supprimes, 0);
  // Neither names a register's record: neither is kept to travel on.
  EXPECT_TRUE(a.magasin->lireTombstones().valeur().empty());
}

// A package as the programs before the price list wrote it: five tables, a one-line ticket with
// a code of the older shape, no discount, no lines.
constexpr std::string_view paquetAvantTarifs = R"paquet({
  "version_format": 1,
  "appareil_emetteur": "BLV-ANCIEN01",
  "genere_le": "2026-11-30T18:00:00.000Z",
  "tables": {
    "depots_tickets_linge": [
      {"id": "ancien-1", "numero_ticket": "DEP-2026-4821", "date_depot": "28/11/2026",
       "date_retrait_prevue": "30/11/2026", "client_nom": "M. Nkouka", "telephone_client": "+242 06 614 27 53",
       "type_client": "Particulier", "type_service": "Nettoyage à sec (Costumes / Robes)",
       "designation": "2 costumes + 4 chemises", "quantite": 6, "prix_unitaire": 2500, "montant_total": 15000,
       "montant_verse": 5000, "reste_a_payer": 10000, "statut": "En lavage machine",
       "version_enregistrement": 3, "op_uuid": "op-ancien-1", "cree_le": "2026-11-28T09:00:00.000Z",
       "modifie_le": "2026-11-29T10:00:00.000Z"}
    ],
    "atelier_machines_repassage": [], "clients_pro_contrats": [], "stock_produits_entretien_machines": [],
    "caisse_charges_atelier": []
  },
  "tombstones": []
})paquet";

TEST(Paquet, UnPaquetDAvantLesTarifsEntreTelQuel) {
  test::DossierTemporaire dossier;
  Appareil a(dossier.chemin());
  // An older package with five tables and no format-2 content imports without conversion.
  const BilanImport bilan = importerPaquet(*a.magasin, paquetAvantTarifs, "Awa").valeur();
  EXPECT_EQ(bilan.ajoutes, 1);
  const json::object ticket = a.fiche("ancien-1");
  // Each field of the older ticket is kept as sent, the version included.
  for (const auto& [cle, attendu] :
       std::vector<std::pair<std::string_view, json::value>>{{"numero_ticket", "DEP-2026-4821"},
                                                             {"montant_total", 15000},
                                                             {"reste_a_payer", 10000},
                                                             {"quantite", 6},
                                                             {"designation", "2 costumes + 4 chemises"},
                                                             {"version_enregistrement", 3}}) {
    EXPECT_EQ(ticket.at(cle), attendu) << cle;
  }
  // The ticket is not converted into lines: no lignes member is added.
  EXPECT_FALSE(ticket.contains("lignes"));
  // Without price list records a package stays readable by the programs made before it.
  EXPECT_EQ(a.paquet().rfind("{\n  \"version_format\": 1,", 0), 0u);
}

TEST(Paquet, UnPaquetDUnFormatPlusRecentEstRefuseSansRienEcrire) {
  test::DossierTemporaire dossier;
  Appareil a(dossier.chemin());
  std::string texte(paquetAvantTarifs);
  // "version_format": 1 is 19 characters, so only the digit changes, to 4.
  texte.replace(texte.find("\"version_format\": 1"), 19, "\"version_format\": 4");
  const std::string tombstone =
      R"([{"table": "depots_tickets_linge", "id": "x", "deleted_at": "2026-11-30T18:00:00Z"}])";
  // The offset 14 lands on the opening bracket ("tombstones": plus a space), and the two
  // characters [] are replaced by a one-tombstone array, so the refusal must also leave tombstones
  // unwritten.
  texte.replace(texte.find("\"tombstones\": []") + 14, 2, tombstone);
  const Resultat<BilanImport> refus = importerPaquet(*a.magasin, texte, "Awa");
  ASSERT_FALSE(refus.ok());
  EXPECT_EQ(refus.erreur(),
            "Ce paquet vient d'une version plus récente du logiciel (format 4) : mettez ce PC à jour, puis "
            "importez-le de nouveau. Rien n'a été importé.");
  // No ticket, no tombstone and no journal entry: the format check happens before any change.
  EXPECT_TRUE(a.magasin->lireFiches(tickets).valeur().empty());
  EXPECT_TRUE(a.magasin->lireTombstones().valeur().empty());
  EXPECT_EQ(a.magasin->verifierJournal().valeur().total, 0);
}

// A day closed on one PC is closed on the other once its package is read: the movements of that
// day arriving there later are for the owner to let in.
TEST(Paquet, UneClotureVoyageEtFermeLaJourneeSurLAutrePc) {
  test::DossierTemporaire dossierA;
  test::DossierTemporaire dossierB;
  Appareil a(dossierA.chemin());
  Appareil b(dossierB.chemin());
  // Closes the day with a zero cash count; the closure lands in clotures_caisse, which travels in
  // the package.
  ASSERT_TRUE(a.magasin->cloturerJournee("13/12/2026", json::object{{"comptes", {{"Espèces", 0}}}}, "gerant").ok());
  const std::string texte = a.paquet();
  // A closure raises the format to 3, above the 2 that a price list alone sets.
  EXPECT_EQ(texte.rfind("{\n  \"version_format\": 3,", 0), 0u);
  ASSERT_TRUE(importerPaquet(*b.magasin, texte, "Awa").ok());
  // b now finds the closure for that day, with the user who closed it as recorded on a.
  EXPECT_EQ(b.magasin->preparerCloture("13/12/2026")->at("cloture").at("cloture_par"), "gerant");
  const json::object depense{{"date_mvt", "13/12/2026"},
                             {"type_mouvement", "Sortie — Eau, électricité & carburant groupe"},
                             {"libelle_operation", "Gasoil"},
                             {"tiers_nom", "Station"},
                             {"mode_paiement", "Espèces"},
                             {"montant_mvt", 5000},
                             {"statut", "Validé"}};
  // A cash movement dated on the closed day is refused on b with codeJourneeClose.
  EXPECT_EQ(b.magasin->enregistrerFiche("caisse_charges_atelier", depense, "Awa").codeErreur(), codeJourneeClose);
}

TEST(Paquet, LesNombresSEcriventCommeSurLesAutresAppareils) {
  std::string texte;
  ecrireIndente(json::parse(R"([1250.5, 0.1, 15000.0, -2.5e-7, 1e21, 3, -0.0])"), texte);
  // Integral values print without a fraction; very small and very large values switch to exponent
  // form, with + on positive exponents; -0.0 prints as 0.
  EXPECT_EQ(texte, "[\n  1250.5,\n  0.1,\n  15000,\n  -2.5e-7,\n  1e+21,\n  3,\n  0\n]");
}

TEST(IdentifiantAppareil, SourceDeLaMachineSinonIdentifiantGardeDansLesPreferences) {
  // The short id is a deterministic function of the source text; the test pins one value.
  EXPECT_EQ(identifiantCourt("abc"), "BLV-EF3EFFF6");
  test::DossierTemporaire dossier;
  test::EnvironnementFictif environnement;
  JournalErreurs erreurs(dossier.chemin() / "erreurs.log", environnement);
  Preferences preferences(dossier.chemin() / "preferences.json", environnement, erreurs);
  // Whitespace around the machine's source is trimmed.
  EXPECT_EQ(sourceIdentifiant("  abc\n", preferences, environnement), "abc");
  // An empty, blank or placeholder source falls back to a generated id, which the fake environment
  // makes predictable. The first call stores it and the later calls reuse it, so all three return
  // the same id.
  for (const char* repli : {"", "  ", "POSTE-LOCAL-FALLBACK"}) {
    EXPECT_EQ(sourceIdentifiant(repli, preferences, environnement), "APP-00000000-0000-4000-8000-000000000001");
  }
  // The fallback id is kept in preferences under tavrin-device-id.
  EXPECT_EQ(preferences.lire().valeur().at("tavrin-device-id"), "APP-00000000-0000-4000-8000-000000000001");
  EXPECT_EQ(identifiantCourt("APP-00000000-0000-4000-8000-000000000001"), "BLV-B6E5E36E");
}

}  // namespace
}  // namespace tavrin
