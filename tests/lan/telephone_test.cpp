// What the LAN server adds for the phones: the refresh by revision, gzip on large answers, and
// the PDF of a document drawn by the host's engine. Raw HTTP on loopback, as a phone sends it.

#include "lan/banc_wifi.hpp"

#include "catalogue/tables.hpp"
#include "documents/document.hpp"
#include "documents/moteur_pdf.hpp"
#include "http/compression.hpp"
#include "shell/identite.hpp"

#include <zlib.h>

namespace tavrin::test {
namespace {

// Exercises the phone-facing routes of the LAN server over loopback HTTP through the BancWifi test
// bench: refresh of the snapshot by revision and epoch, gzip negotiation, and PDF rendering with
// turn-taking between phones. Each test builds its own bench and connects to get a session token,
// then sends requests and checks the JSON, the status codes or the headers. A refresh answer comes
// in one of three forms: a full copy with "tables", a delta with "fiches" and "suppressions", or
// the short "inchange" answer. Some tests lock runtime->verrou and change the server state
// directly before asking again.
constexpr std::string_view table = "depots_tickets_linge";

// Inflates a gzip body in 16 KiB rounds. The window bits 15 + 16 make zlib expect a gzip header
// and trailer rather than a zlib stream. Each round appends what inflate wrote, which is the
// buffer size minus the avail_out left over. A truncated or corrupt body ends the loop on some
// value other than Z_STREAM_END, which fails the check after inflateEnd.
std::string decompresser(const std::string& gz) {
  z_stream flux{};
  EXPECT_EQ(inflateInit2(&flux, 15 + 16), Z_OK);
  std::string sortie;
  char tampon[16384];
  // The const_cast is needed only because zlib's next_in is not const; inflate reads the input
  // without writing to it.
  flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  flux.avail_in = static_cast<uInt>(gz.size());
  int r = Z_OK;
  while (r == Z_OK) {
    flux.next_out = reinterpret_cast<Bytef*>(tampon);
    flux.avail_out = sizeof tampon;
    r = inflate(&flux, Z_NO_FLUSH);
    sortie.append(tampon, sizeof tampon - flux.avail_out);
  }
  inflateEnd(&flux);
  EXPECT_EQ(r, Z_STREAM_END);
  return sortie;
}

// Reads "revision" as an unsigned 64-bit number; at() throws if the field is absent.
std::uint64_t revisionDe(const json::object& reponse) { return reponse.at("revision").to_number<std::uint64_t>(); }

//! The refresh a phone sends after an answer: its revision and the epoch that came with it.
std::string depuisLaReponse(const json::object& reponse) {
  // With revision 12 and epoch "e", this gives /api/wifi/snapshot?depuis=12&epoque=e.
  return "/api/wifi/snapshot?depuis=" + std::to_string(revisionDe(reponse)) +
         "&epoque=" + std::string(reponse.at("epoque").as_string());
}

TEST(Telephone, RafraichissementParRevision) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const json::object complet = banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);
  const std::uint64_t r0 = revisionDe(complet);
  const std::string epoque(complet.at("epoque").as_string());
  const std::string depuis0 = depuisLaReponse(complet);

  // Nothing changed: a few bytes, no tables, no account.
  const ReponseLue inchange = banc.envoyer("GET", depuis0, {}, jeton);
  // The body is compared as an exact string, so any extra field, such as tables or an account,
  // fails the check.
  EXPECT_EQ(inchange.corps,
            R"({"ok":true,"revision":)" + std::to_string(r0) + R"(,"epoque":")" + epoque + R"(","inchange":true})");

  // A new record, an edit of t1 twice, a deletion: each record once, in its present state.
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-1", "n1"), jeton);
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-2", "t1"), jeton);
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-3", "t1"), jeton);
  // This snapshot is taken after the three writes but before the deletion, so a refresh from it
  // should carry only the deletion.
  const json::object apresEcritures = banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);
  banc.envoyerJson("POST", "/api/wifi/mutate",
                   {{"type", "delete"}, {"table", table}, {"op_uuid", "op-4"}, {"id", "n1"}}, jeton);
  const json::object delta = banc.envoyerJson("GET", depuis0, {}, jeton);
  EXPECT_EQ(delta.at("delta"), true);
  EXPECT_EQ(revisionDe(delta), r0 + 4);
  // Only t1 is expected. n1 was created and then deleted after depuis0, so it shows up only in
  // "suppressions" and is not also sent as a record.
  ASSERT_EQ(delta.at("fiches").as_array().size(), 1U);
  const json::object& t1 = delta.at("fiches").as_array()[0].as_object();
  EXPECT_EQ(t1.at("table").as_string(), table);
  // t1 is sent once, at its latest version_enregistrement, even though it was written twice.
  EXPECT_EQ(t1.at("record").as_object().at("version_enregistrement"), 7);
  EXPECT_EQ(delta.at("suppressions"), json::value(json::array{json::object{{"table", table}, {"id", "n1"}}}));
  EXPECT_TRUE(delta.contains("compte"));
  EXPECT_FALSE(delta.contains("structure"));  // the identity did not change
  EXPECT_FALSE(delta.contains("tables"));

  // From a later revision only what came after it.
  const json::object suite = banc.envoyerJson("GET", depuisLaReponse(apresEcritures), {}, jeton);
  EXPECT_TRUE(suite.at("fiches").as_array().empty());
  EXPECT_EQ(suite.at("suppressions").as_array().size(), 1U);

  // What the server cannot bring up to date by changes gets the whole copy.
  const struct {
    const char* nom;
    std::string depuis;
  } complets[] = {
      {"pas un nombre", "abc&epoque=" + epoque},
      {"vide", "&epoque=" + epoque},
      {"négatif", "-1&epoque=" + epoque},
      {"plus récent que le serveur", std::to_string(r0 + 100) + "&epoque=" + epoque},
      {"plus ancien que les traces", std::to_string(r0 - 1) + "&epoque=" + epoque},
      {"sans époque (ancien téléphone)", std::to_string(r0)},
      {"d'une autre époque", std::to_string(r0) + "&epoque=" + epoque + "x"},
  };
  for (const auto& c : complets) {
    const json::object lu = banc.envoyerJson("GET", "/api/wifi/snapshot?depuis=" + c.depuis, {}, jeton);
    EXPECT_TRUE(lu.contains("tables")) << c.nom;
    // A full copy must be neither a delta nor an unchanged answer.
    EXPECT_FALSE(lu.contains("delta") || lu.contains("inchange")) << c.nom;
  }

  // The principal's copy replaced whole: a phone's old revision no longer says what changed.
  {
    // The server state is changed under the runtime's lock. The old revision depuis0 then
    // describes a copy that no longer exists, so the refresh below must return the whole copy.
    std::lock_guard verrou(banc.runtime->verrou);
    lan::appliquerSnapshot(banc.runtime->etat, snapshotBoutique(banc.horloge.maintenantMs()));
  }
  EXPECT_TRUE(banc.envoyerJson("GET", depuis0, {}, jeton).contains("tables"));
  // Even a plain refresh from zero needs a known session token.
  EXPECT_EQ(banc.envoyer("GET", "/api/wifi/snapshot?depuis=0", {}, "jeton-inconnu").code, 401);
}

// The revision is not written after every change: after a restart the same numbers name other
// changes. A phone's revision from before the restart gets the whole copy, never a partial delta.
TEST(Telephone, RevisionDAvantUnRedemarrageRenvoieLaCopieEntiere) {
  BancWifi banc;
  std::string jeton = banc.connecter();
  const json::object avant = banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);
  for (int i = 0; i < 3; ++i) {
    banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("avant-" + std::to_string(i), "t1"), jeton);
  }
  banc.redemarrer();
  // The bench is reconnected after the restart to get a session that works on the restarted
  // server.
  jeton = banc.connecter();
  // Three new records after the restart reuse revision numbers the phone saw before the restart,
  // but for other changes.
  for (int i = 0; i < 3; ++i) {
    banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("apres-" + std::to_string(i), "n" + std::to_string(i)),
                     jeton);
  }
  const json::object lu = banc.envoyerJson("GET", depuisLaReponse(avant), {}, jeton);
  ASSERT_TRUE(lu.contains("tables")) << json::serialize(lu);
  EXPECT_NE(lu.at("epoque"), avant.at("epoque"));
  const json::array& fiches = lu.at("tables").as_object().at(table).as_array();
  // The full copy holds the record written before the restart and those written after it.
  for (const char* id : {"t1", "n0", "n2"}) {
    EXPECT_TRUE(std::any_of(fiches.begin(), fiches.end(), [&](const json::value& f) { return f.at("id") == id; }))
        << id;
  }
  // The new epoch's own refresh is a delta again.
  EXPECT_EQ(banc.envoyerJson("GET", depuisLaReponse(lu), {}, jeton).at("inchange"), true);
}

// The loop tracks maxTraces + 1 changes of record "x" directly in the state, one more than the
// traces kept. A refresh from r0 then falls before the oldest trace left and gets the full copy. A
// refresh from r0 + maxTraces sees only the last change, so exactly one record comes back.
TEST(Telephone, TracesBorneesRenvoientLaCopieEntiere) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const json::object complet = banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);
  const std::uint64_t r0 = revisionDe(complet);
  const std::string epoque = "&epoque=" + std::string(complet.at("epoque").as_string());
  {
    std::lock_guard verrou(banc.runtime->verrou);
    const json::object fiche{{"id", "x"}, {"designation", "Draps"}};
    for (std::size_t i = 0; i <= lan::maxTraces; ++i) lan::suivreFiche(banc.runtime->etat, table, fiche);
  }
  EXPECT_TRUE(banc.envoyerJson("GET", depuisLaReponse(complet), {}, jeton).contains("tables"));
  const std::uint64_t recente = r0 + lan::maxTraces;
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot?depuis=" + std::to_string(recente) + epoque, {}, jeton)
                .at("fiches")
                .as_array()
                .size(),
            1U);
}

TEST(Telephone, GzipQuandLaDemandeLAccepte) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  // Twenty records make the snapshot larger than http::seuilCompression, which the assertion below
  // confirms before the cases run.
  for (int i = 0; i < 20; ++i) {
    banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-" + std::to_string(i), "g" + std::to_string(i)), jeton);
  }
  const ReponseLue clair = banc.envoyer("GET", "/api/wifi/snapshot", {}, jeton);
  ASSERT_GT(clair.corps.size(), http::seuilCompression);
  // "*" accepts gzip, q=0 refuses it and the header is matched without regard to case, so
  // "GZIP;Q=0.000" is also a refusal. "br" alone does not offer gzip.
  const struct {
    const char* entete;
    bool compresse;
  } cas[] = {
      {"gzip, deflate", true}, {"deflate, gzip;q=0.5", true}, {"*", true},
      {"gzip;q=0", false},     {"GZIP;Q=0.000", false},       {"br", false},
  };
  for (const auto& c : cas) {
    const ReponseLue lue =
        banc.envoyer("GET", "/api/wifi/snapshot", {}, jeton, std::string("Accept-Encoding: ") + c.entete + "\r\n");
    EXPECT_EQ(lue.entetes.find("Content-Encoding: gzip") != std::string::npos, c.compresse) << c.entete;
    // A compressed body must inflate back to the plain body byte for byte.
    EXPECT_EQ(c.compresse ? decompresser(lue.corps) : lue.corps, clair.corps) << c.entete;
    // Vary is expected on every answer, compressed or not, because the body depends on
    // Accept-Encoding.
    EXPECT_NE(lue.entetes.find("Vary: Accept-Encoding"), std::string::npos) << c.entete;
  }
  // Small answers go as they are.
  const ReponseLue petite = banc.envoyer("GET", "/api/wifi/info", {}, {}, "Accept-Encoding: gzip\r\n");
  EXPECT_EQ(petite.entetes.find("Content-Encoding"), std::string::npos);
}

TEST(Telephone, PdfDUnDocumentPourUneSessionValide) {
  BancWifi banc;
  documents::MoteurPdf moteur;
  // The render hook is wired to the real PDF engine, so the body must be an actual PDF.
  banc.runtime->rendrePdf = [&](const json::object& document) {
    return moteur.rendre(construireDescriptionPdf(document));
  };
  const std::string jeton = banc.connecter();
  const json::object fiche{{"id", "t9"}, {"numero_ticket", "DEP-9"}, {"client_nom", "Mme Ngoma"}};
  const json::object disposition = {
      {"densiteGlobale", "normal"}, {"colonnes", json::object()}, {"cellules", json::object()}};
  const json::object document = decrireDocument(*moduleParId("module1"), {&fiche}, "Ticket dépôt linge", "portrait",
                                                "fiche", {structureParDefaut(), "13/12/2026"}, disposition);

  const ReponseLue pdf =
      banc.envoyer("POST", "/api/wifi/pdf", json::serialize(json::object{{"document", document}}), jeton);
  EXPECT_EQ(pdf.code, 200);
  EXPECT_NE(pdf.entetes.find("Content-Type: application/pdf"), std::string::npos);
  EXPECT_EQ(pdf.corps.substr(0, 5), "%PDF-");

  json::object trop = document;
  // Builds a document with maxLignesPdfTelephone + 1 copies of the first line, one over the limit
  // for phones.
  trop["lignes"] = json::array(lan::maxLignesPdfTelephone + 1, document.at("lignes").as_array().at(0));
  const struct {
    const char* nom;
    std::string corps, jeton;
    int code;
  } refus[] = {
      {"sans session", json::serialize(json::object{{"document", document}}), "", 401},
      {"sans document", "{}", jeton, 400},
      {"document qui n'est pas un objet", R"({"document":[1]})", jeton, 400},
      {"corps illisible", "{", jeton, 400},
      {"trop long pour un téléphone", json::serialize(json::object{{"document", trop}}), jeton, 400},
  };
  for (const auto& r : refus) EXPECT_EQ(banc.envoyer("POST", "/api/wifi/pdf", r.corps, r.jeton).code, r.code) << r.nom;
}

TEST(Telephone, PdfATourDeRoleEntreLesTelephones) {
  BancWifi banc;
  std::mutex verrou;
  std::condition_variable signal;
  bool retenu = true;
  int rendus = 0;
  // The hook counts each render and wakes the test thread. It then blocks until retenu is cleared,
  // which keeps A's render in progress while B asks.
  banc.runtime->rendrePdf = [&](const json::object&) -> Resultat<std::string> {
    std::unique_lock attente(verrou);
    ++rendus;
    signal.notify_all();
    signal.wait(attente, [&] { return !retenu; });
    return std::string("%PDF-1.7");
  };
  const std::string a = banc.connecter();
  const std::string b = banc.connecter("lea");
  const std::string corps = R"({"document": {"titre": "Ticket"}})";
  // A's document is being drawn: B is turned away, and noted as waiting.
  std::thread premier([&] { EXPECT_EQ(banc.envoyer("POST", "/api/wifi/pdf", corps, a).code, 200); });
  {
    std::unique_lock attente(verrou);
    // Waits until A's render has actually started, so that B's request is certain to overlap it.
    signal.wait(attente, [&] { return rendus == 1; });
  }
  // B gets 503 while A's document is being drawn, and the server notes that B is waiting.
  EXPECT_EQ(banc.envoyer("POST", "/api/wifi/pdf", corps, b).code, 503);
  {
    std::lock_guard garde(verrou);
    retenu = false;
  }
  signal.notify_all();
  premier.join();
  // A asking again right away lets B through first, then draws.
  EXPECT_EQ(banc.envoyer("POST", "/api/wifi/pdf", corps, a).code, 503);
  EXPECT_EQ(banc.envoyer("POST", "/api/wifi/pdf", corps, b).code, 200);
  EXPECT_EQ(banc.envoyer("POST", "/api/wifi/pdf", corps, a).code, 200);
  EXPECT_EQ(banc.envoyer("POST", "/api/wifi/pdf", corps, a).code, 200);  // nobody waits: A goes on
  // Four renders: the two refused requests never reached the hook.
  EXPECT_EQ(rendus, 4);
}

}  // namespace
}  // namespace tavrin::test
