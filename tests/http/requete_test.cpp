// The request parser and the response writer, with the rules the phones' protocol relies on.

#include "http/requete.hpp"
#include "commun/client_http.hpp"
#include "commun/dossier_temporaire.hpp"
#include "http/serveur.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tavrin::http {
namespace {

// longueurDuCorps accepts only decimal digits, with at most one leading '+'. A minus sign, a
// leading space, a trailing letter, an empty value or a number above 2^64−1 all count as 0, so an
// oversized length never wraps to a small one.
TEST(RequeteHttp, LongueurDuCorps) {
  const std::pair<const char*, std::uint64_t> cas[] = {
      {"12", 12},
      {"+12", 12},
      {"", 0},
      {"-1", 0},
      {"12a", 0},
      {" 12", 0},
      {"++1", 0},
      {"18446744073709551615", 18'446'744'073'709'551'615U},  // fits 64 bits: the server refuses it
      {"18446744073709551616", 0},                            // overflows: counts 0
      {"99999999999999999999999", 0},
      {"10000000", 10'000'000},
      {"4194304", 4194304},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(longueurDuCorps(texte), attendu) << texte;
}

// The scheme matches "Bearer" or "bearer" but not "BEARER", and it needs a space before the token.
// Extra spaces around the token are dropped, and a missing token gives an empty string.
TEST(RequeteHttp, JetonBearer) {
  const std::pair<const char*, const char*> cas[] = {
      {"Bearer abc", "abc"}, {"bearer abc ", "abc"}, {"BEARER abc", ""}, {"Basic abc", ""},
      {"Bearer", ""},        {"Bearer  abc", "abc"}, {"Bearerabc", ""},  {"", ""},
  };
  for (const auto& [valeur, attendu] : cas) EXPECT_EQ(jetonBearer(valeur), attendu) << valeur;
}

// '+' becomes a space, and '%' with two hex digits of either case becomes one byte. A '%' that is
// cut short or has non-hex digits stays as written. Bytes that do not form valid UTF-8 each become
// one U+FFFD, so the three-byte surrogate gives three of them.
TEST(RequeteHttp, DecodageDesPourcents) {
  const std::pair<const char*, const char*> cas[] = {
      {"a+b", "a b"},          {"%41%42", "AB"},
      {"%2e%2e/x", "../x"},    {"100%", "100%"},
      {"%zz", "%zz"},          {"%4", "%4"},
      {"%C3%A9", "é"},         {"%FF", "\xEF\xBF\xBD"},
      {"%C3", "\xEF\xBF\xBD"}, {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& [texte, attendu] : cas) EXPECT_EQ(decoderUrl(texte), attendu) << texte;
}

// Header names and values lose their surrounding spaces and are looked up in lower case. The token
// and the body length come from the Authorization and Content-Length headers under the same rules
// as the tests above. The query stays raw in requeteBrute, and parametre decodes it.
TEST(RequeteHttp, LigneDeRequeteEtEnTetes) {
  const auto requete = analyserEnTete(
      "GET /api/wifi/salt?identifiant=K%C3%A9ba+x&v=1 HTTP/1.1\r\n"
      "Host: 192.168.1.5:47820\r\n"
      "  Authorization :  Bearer  0123abcd  \r\n"
      "ligne sans deux-points\r\n"
      "Content-Length: +5\r\n"
      "X-Vide:");
  ASSERT_TRUE(requete);
  EXPECT_EQ(requete->methode, "GET");
  EXPECT_EQ(requete->chemin, "/api/wifi/salt");
  EXPECT_EQ(requete->requeteBrute, "identifiant=K%C3%A9ba+x&v=1");
  EXPECT_EQ(requete->parametre("identifiant"), "Kéba x");
  EXPECT_EQ(requete->parametre("v"), "1");
  EXPECT_EQ(requete->parametre("absent"), std::nullopt);
  EXPECT_EQ(requete->entete("host"), "192.168.1.5:47820");
  EXPECT_EQ(requete->jeton, "0123abcd");
  EXPECT_EQ(requete->longueurCorps, 5u);
  EXPECT_EQ(requete->entete("x-vide"), "");
  // Four headers with a colon are kept; the line without one is skipped rather than failing the
  // whole request.
  EXPECT_EQ(requete->entetes.size(), 4u);
  // A request line with no target is refused, as is empty input.
  EXPECT_FALSE(analyserEnTete("GET\r\nHost: x"));
  EXPECT_FALSE(analyserEnTete(""));
}

TEST(RequeteHttp, FinDeLEnTete) {
  // The result is the offset where the body starts: 16 bytes of request line plus the 2-byte blank
  // line give 18.
  EXPECT_EQ(finEnTete("GET / HTTP/1.1\r\n\r\ncorps"), 18u);
  EXPECT_EQ(finEnTete("GET / HTTP/1.1\r\n"), std::nullopt);
}

// The type follows the extension after the last dot of the last segment, in any case. A dot in a
// directory name, a name without a dot or an unknown extension all give application/octet-stream.
TEST(RequeteHttp, TypesMime) {
  const std::pair<const char*, const char*> cas[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/a.js", "application/javascript; charset=utf-8"},
      {"/a.MJS", "application/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.jpg", "image/jpeg"},
      {"/a.JPEG", "image/jpeg"},
      {"/a.json", "application/json; charset=utf-8"},
      {"/a.woff2", "font/woff2"},
      {"/favicon.ico", "image/x-icon"},
      {"/coeur.wasm", "application/wasm"},
      {"/a.txt", "application/octet-stream"},
      {"/x", "application/octet-stream"},
      {"/dossier.d/fichier", "application/octet-stream"},
      {"js", "application/octet-stream"},
  };
  for (const auto& [chemin, type] : cas) EXPECT_EQ(typeMime(chemin), type) << chemin;
}

// The header block has Content-Type, Content-Length, Cache-Control: no-store and Connection: close
// in this order, then the blank line.
TEST(RequeteHttp, FormeFixeDeLaReponse) {
  EXPECT_EQ(ecrireReponse({204, "text/plain", "", {}}),
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(ecrireReponse({429, "application/json; charset=utf-8", "{}", {}}).substr(0, 30),
            "HTTP/1.1 429 Too Many Requests");
  // A code without its own reason phrase keeps its number but is written with "Internal Server
  // Error".
  EXPECT_EQ(ecrireReponse({418, "text/plain", "x", {}}).substr(0, 34), "HTTP/1.1 418 Internal Server Error");
}

namespace asio = boost::asio;

//! A connection to the server that has sent `octets` and then holds on.
asio::ip::tcp::socket ouvrir(asio::io_context& contexte, unsigned short port, const std::string& octets = {}) {
  asio::ip::tcp::socket socket(contexte);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  // With no bytes sent, the connection stays idle, holding a place on the server.
  if (!octets.empty()) asio::write(socket, asio::buffer(octets));
  return socket;
}

//! Whether the server closes this connection within `delai` (it reads end of file or an error).
bool fermeeAvant(asio::ip::tcp::socket& socket, std::chrono::milliseconds delai) {
  // read_some blocks, so the read runs on its own thread and loops until an error, end of file
  // included.
  auto lecture = std::async(std::launch::async, [&socket] {
    char octet = 0;
    boost::system::error_code erreur;
    while (!erreur) socket.read_some(asio::buffer(&octet, 1), erreur);
  });
  const bool fermee = lecture.wait_for(delai) == std::future_status::ready;
  // Shutting down makes the blocked read fail; otherwise the future from std::async would wait for
  // that read in its destructor and hang the test.
  if (!fermee) socket.shutdown(asio::ip::tcp::socket::shutdown_both);
  return fermee;
}

//! Writes `octets` on `socket`, then reads what the server writes until it closes. Gives up after
//! `delai` with what came by then: a server that never answers fails the test instead of hanging it.
std::string echanger(asio::io_context& contexte, asio::ip::tcp::socket& socket, const std::string& octets,
                     std::chrono::milliseconds delai) {
  std::string lu;
  // The read starts only after the write succeeds and reads until end of file. Its handler ignores
  // the error because end of file is how a full answer ends.
  asio::async_write(socket, asio::buffer(octets), [&](const boost::system::error_code& erreur, std::size_t) {
    if (!erreur)
      asio::async_read(socket, asio::dynamic_buffer(lu), [](const boost::system::error_code&, std::size_t) {});
  });
  // A context that stopped after an earlier run has to be restarted before run_for does any work.
  contexte.restart();
  contexte.run_for(delai);
  // A context that is not stopped still has pending operations after the delay, so the socket is
  // closed to cancel them.
  if (!contexte.stopped()) {
    boost::system::error_code ignore;
    socket.close(ignore);
    contexte.run();  // the cancelled operations end before `lu` goes
  }
  return lu;
}

// Every request routed here gets 200 with the body "oui".
Decision reponseSimple(const Requete&) { return {{200, "text/plain", "oui", {}}}; }

TEST(ServeurHttp, UneConnexionOisiveCedeSaPlaceEtSonEnTeteADesLimites) {
  Limites limites;
  limites.connexions = 4;
  limites.connexionsParAdresse = 4;
  limites.delaiEnTete = std::chrono::milliseconds(300);
  // Port 0 lets the system choose a free port, which port() reports.
  Serveur serveur("127.0.0.1", 0, 0, true, reponseSimple, 2, std::chrono::seconds(20), {}, limites);
  asio::io_context contexte;
  std::vector<asio::ip::tcp::socket> oisives;
  // Four idle connections take all four places, and all four from this address.
  for (int i = 0; i < 4; ++i) oisives.push_back(ouvrir(contexte, serveur.port()));
  // Every place is held by a connection that sent nothing: the oldest makes room.
  const test::ReponseLue lue = test::lireReponse(test::envoyerBrut(serveur.port(), "GET / HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(lue.code, 200);
  EXPECT_TRUE(fermeeAvant(oisives[0], std::chrono::seconds(5)));
  // The header has its own short time, well before the connection's.
  EXPECT_TRUE(fermeeAvant(oisives[3], std::chrono::seconds(5)));
}

// Two slow requests hold two of the four places, leaving only the two reserved ones. Those go to
// requests that porteJeton accepts; the others get 503 until the slow ones end.
TEST(ServeurHttp, LesPlacesReserveesRestentAuxRequetesQuiPortentLeJeton) {
  std::promise<void> liberation;
  std::shared_future<void> libere = liberation.get_future().share();
  std::atomic<int> enCours = 0;
  Limites limites;
  limites.connexions = 4;
  limites.reserveesAuJeton = 2;
  limites.porteJeton = [](const Requete& r) { return r.entete("x-jeton") == "ok"; };
  Serveur serveur(
      "127.0.0.1", 0, 0, true,
      [&](const Requete& r) -> Decision {
        if (r.chemin != "/lent") return reponseSimple(r);
        ++enCours;
        // The handler returns work that runs later, so its connection keeps its place until the
        // promise is set.
        return {{}, false, [libere]() -> Reponse {
                  libere.wait();
                  return {200, "text/plain", "fini", {}};
                }};
      },
      2, std::chrono::seconds(20), {}, limites);
  std::vector<std::future<std::string>> lentes;
  for (int i = 0; i < 2; ++i) {
    lentes.push_back(std::async(std::launch::async,
                                [&] { return test::envoyerBrut(serveur.port(), "GET /lent HTTP/1.1\r\n\r\n"); }));
  }
  while (enCours < 2) std::this_thread::yield();
  const struct {
    const char* nom;
    std::string requete;
    int code;
  } cas[] = {
      {"sans jeton", "GET / HTTP/1.1\r\n\r\n", 503},
      {"avec jeton", "GET / HTTP/1.1\r\nX-Jeton: ok\r\n\r\n", 200},
      {"jeton faux", "GET / HTTP/1.1\r\nX-Jeton: non\r\n\r\n", 503},
  };
  for (const auto& c : cas) {
    EXPECT_EQ(test::lireReponse(test::envoyerBrut(serveur.port(), c.requete)).code, c.code) << c.nom;
  }
  liberation.set_value();
  for (auto& lente : lentes) EXPECT_EQ(test::lireReponse(lente.get()).code, 200);
  // Once the slow requests end, their places are free again for a request without the token.
  EXPECT_EQ(test::lireReponse(test::envoyerBrut(serveur.port(), "GET / HTTP/1.1\r\n\r\n")).code, 200);
}

// corps allows 16 bytes in memory, while corpsPour lets this request send up to 1 MiB. A longer
// body goes to a file in dossierGrandsCorps, and a second such body at the same time gets 503.
TEST(ServeurHttp, UnGrandCorpsVaDansUnFichierUnSeulALaFois) {
  test::DossierTemporaire dossier;
  std::mutex verrou;
  std::string recu;
  std::filesystem::path chemin;
  Limites limites;
  limites.corps = 16;
  limites.corpsPour = [](const Requete&) -> std::uint64_t { return 1'048'576; };
  limites.dossierGrandsCorps = dossier.chemin();
  Serveur serveur(
      "127.0.0.1", 0, 0, true,
      [&](const Requete& r) -> Decision {
        std::lock_guard garde(verrou);
        // When the body went to a file, corps stays empty, so the handler must read
        // corpsEnFichier.
        EXPECT_TRUE(r.corps.empty());
        if (r.corpsEnFichier) {
          chemin = r.corpsEnFichier->chemin();
          // "illisible" stands for a file that could not be read, which makes the comparison below
          // fail.
          recu = r.corpsEnFichier->lire().value_or("illisible");
        }
        return reponseSimple(r);
      },
      2, std::chrono::seconds(20), {}, limites);
  const std::string corps(200'000, 'x');
  const std::string enTete = "POST /f HTTP/1.1\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n";

  asio::io_context contexte;
  // The header and three body bytes make the server create the file, and the rest is kept back.
  asio::ip::tcp::socket premier = ouvrir(contexte, serveur.port(), enTete + corps.substr(0, 3));
  // The server reads both headers at once on its threads: only once the first file exists has the
  // first request surely taken the place before the second asks for it.
  std::filesystem::path fichier;
  // Polling for up to 2000 × 5 ms, about 10 s.
  for (int essai = 0; essai < 2000 && fichier.empty(); ++essai) {
    for (const auto& entree : std::filesystem::directory_iterator(dossier.chemin())) fichier = entree.path();
    if (fichier.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(fichier.empty());
  // While the first file comes, a second one is asked to wait, answered from its header well
  // before the server's 20 s would end a wait for its body.
  asio::ip::tcp::socket second = ouvrir(contexte, serveur.port());
  EXPECT_EQ(test::lireReponse(echanger(contexte, second, enTete, std::chrono::seconds(5))).code, 503);
  EXPECT_EQ(test::lireReponse(echanger(contexte, premier, corps.substr(3), std::chrono::seconds(10))).code, 200);
  std::lock_guard garde(verrou);
  EXPECT_EQ(chemin, fichier);
  EXPECT_EQ(recu.size(), corps.size());
  EXPECT_TRUE(recu == corps);
  // The file goes with the request, once its connection is done.
  for (int essai = 0; essai < 400 && std::filesystem::exists(fichier); ++essai) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(std::filesystem::exists(fichier));
}

TEST(ServeurHttp, LesFichiersDeCorpsLaissesParUnArretSontEffaces) {
  test::DossierTemporaire dossier;
  const auto creer = [&](const std::string& nom) { std::ofstream(dossier.chemin() / nom) << "x"; };
  for (const char* nom : {"tavrin-recu-1.part", "tavrin-recu-2.part", "tavrin-recu-3.json", "autre.part"}) creer(nom);
  // Only files named tavrin-recu-*.part are removed; another extension or prefix keeps a file.
  effacerCorpsEnFichierRestes(dossier.chemin());
  std::vector<std::string> restes;
  for (const auto& e : std::filesystem::directory_iterator(dossier.chemin())) restes.push_back(e.path().filename());
  std::sort(restes.begin(), restes.end());
  EXPECT_EQ(restes, (std::vector<std::string>{"autre.part", "tavrin-recu-3.json"}));
}

// Each case builds its own server, with the size limits of the test above and its own rate and
// duration limits for a large body.
TEST(ServeurHttp, UnGrandCorpsTropLentOuTropLongEstCoupe) {
  const struct {
    const char* nom;
    std::uint64_t debitMin;
    std::chrono::milliseconds dureeMax;
    bool coupe;
  } cas[] = {
      {"sous le débit minimal", 4'096, std::chrono::minutes(1), true},
      {"au-delà de la durée totale", 1, std::chrono::milliseconds(600), true},
      {"au débit et dans le temps", 1, std::chrono::minutes(1), false},
  };
  for (const auto& c : cas) {
    Limites limites;
    limites.corps = 16;
    limites.corpsPour = [](const Requete&) -> std::uint64_t { return 1'048'576; };
    limites.debitMinGrandCorps = c.debitMin;
    limites.dureeMaxGrandCorps = c.dureeMax;
    Serveur serveur("127.0.0.1", 0, 0, true, reponseSimple, 2, std::chrono::milliseconds(300), {}, limites);
    asio::io_context contexte;
    asio::ip::tcp::socket socket = ouvrir(contexte, serveur.port(), "POST /f HTTP/1.1\r\nContent-Length: 1000\r\n\r\n");
    // Ten bytes every 50 ms for two seconds: fast enough for one byte per 300 ms, not for 4 096.
    bool coupe = false;
    // 40 writes of 10 bytes every 50 ms send 400 of the announced 1000 bytes in about 2 s, about
    // 200 bytes/s. That is under 4 096 and past 600 ms, but within 1 byte/s and one minute. The
    // body never completes, so only the server's own limits can cut it.
    for (int i = 0; i < 40 && !coupe; ++i) {
      boost::system::error_code erreur;
      asio::write(socket, asio::buffer(std::string(10, 'x')), erreur);
      // A failed write means the server has already closed the connection.
      coupe = static_cast<bool>(erreur);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The writes may all succeed before the close is seen, so the close is checked once more.
    if (!coupe) coupe = fermeeAvant(socket, std::chrono::milliseconds(100));
    EXPECT_EQ(coupe, c.coupe) << c.nom;
  }
}

TEST(ServeurHttp, UnTravailApprendQueSonClientARaccroche) {
  std::promise<bool> vu;
  Serveur serveur(
      "127.0.0.1", 0, 0, true,
      [&](const Requete& r) -> Decision {
        if (r.chemin == "/bref") return {{}, false, [] { return Reponse{200, "text/plain", "fini", {}}; }};
        // abandonnee is copied into the work so it can be read after the request is gone. The loop
        // waits up to 500 × 10 ms, about 5 s, for the flag.
        return {{}, false, [&vu, abandon = r.abandonnee]() -> Reponse {
                  for (int i = 0; i < 500 && !*abandon; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                  vu.set_value(*abandon);
                  return {200, "text/plain", "trop tard", {}};
                }};
      },
      2, std::chrono::seconds(20));
  {
    asio::io_context contexte;
    // The socket is destroyed at the end of this block, which closes the connection before any
    // answer.
    asio::ip::tcp::socket socket = ouvrir(contexte, serveur.port(), "GET /long HTTP/1.1\r\n\r\n");
  }  // the client hangs up before the answer
  // The work reports true only if it saw the flag set before its wait ran out.
  EXPECT_TRUE(vu.get_future().get());
  // A client that waits gets its answer as before.
  const test::ReponseLue lue = test::lireReponse(test::envoyerBrut(serveur.port(), "GET /bref HTTP/1.1\r\n\r\n"));
  EXPECT_EQ(lue.code, 200);
  EXPECT_EQ(lue.corps, "fini");
}

// An exception thrown by the handler itself or by its deferred work both give 500 with a fixed
// message. The callback also receives the method and path with the exception's text.
TEST(ServeurHttp, UneFauteDuGestionnaireEstDiteEtSignalee) {
  std::mutex verrou;
  std::vector<std::string> signalees;
  Serveur serveur(
      "127.0.0.1", 0, 0, true,
      [](const Requete& requete) -> Decision {
        if (requete.chemin == "/travail")
          return {{}, false, []() -> Reponse { throw std::runtime_error("disque plein"); }};
        throw std::runtime_error("index hors limites");
      },
      2, std::chrono::seconds(5),
      [&](std::string_view contexte, std::string_view message) {
        std::lock_guard garde(verrou);
        signalees.push_back(std::string(contexte) + " : " + std::string(message));
      });
  for (const char* chemin : {"/direct", "/travail"}) {
    const test::ReponseLue lue = test::lireReponse(
        test::envoyerBrut(serveur.port(), std::string("GET ") + chemin + " HTTP/1.1\r\nHost: x\r\n\r\n"));
    EXPECT_EQ(lue.code, 500) << chemin;
    EXPECT_NE(lue.corps.find("Erreur interne du programme"), std::string::npos) << lue.corps;
  }
  std::lock_guard garde(verrou);
  // The requests are sent one after the other, so the reports arrive in that order.
  EXPECT_EQ(signalees, (std::vector<std::string>{"GET /direct : index hors limites", "GET /travail : disque plein"}));
}

}  // namespace
}  // namespace tavrin::http
