// The LAN server's HTTP face: its route table as the phones meet it, the files it serves and the
// bodies it refuses, over raw HTTP on loopback.

#include "lan/banc_wifi.hpp"
#include "lan/routes.hpp"

#include <filesystem>
#include <fstream>
#include <vector>

namespace tavrin::test {
namespace {

// Each route answers as the table declares it: a route that needs a session refuses a request
// without a token, a body that is not a JSON object is refused and changes nothing, and a route
// that takes no body refuses one from the header.
TEST(RoutesWifi, ChaqueRouteRepondCommeLaTableLeDeclare) {
  BancWifi banc;
  for (const lan::RouteWifi& r : lan::routesWifi()) {
    const auto lue = banc.envoyer(std::string(r.methode), std::string(r.chemin), r.corpsObjet ? "{}" : "");
    const bool avecSession = r.session == lan::SessionRoute::ouverte || r.session == lan::SessionRoute::verrouillee;
    // Refused for want of a session, or answered without one (a sign-in may still fail on its own terms).
    const bool refusDeSession = lue.code == 401 && lue.corps.find("ession") != std::string::npos;
    EXPECT_EQ(refusDeSession, avecSession) << r.chemin << " : " << lue.code << " " << lue.corps;
  }
  const std::string jeton = banc.connecter();
  for (const lan::RouteWifi& r : lan::routesWifi()) {
    if (!r.corpsObjet) continue;
    for (const char* illisible : {"{", "[1]", "\"texte\"", "nul", "{\"type\": \"upsert\"} x"}) {
      const auto lue = banc.envoyer(std::string(r.methode), std::string(r.chemin), illisible, jeton);
      EXPECT_EQ(lue.code, 400) << r.chemin << " " << illisible;
      EXPECT_NE(lue.corps.find("Demande illisible : un objet JSON est attendu."), std::string::npos) << r.chemin;
    }
  }
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
  EXPECT_EQ(banc.envoyer("GET", "/api/wifi/snapshot", {}, jeton).code, 200);  // the session still stands

  const std::string avecCorps = "GET /api/wifi/snapshot HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc.port) +
                                "\r\nAuthorization: Bearer " + jeton + "\r\nContent-Length: 10\r\n\r\n0123456789";
  EXPECT_EQ(lireReponse(envoyerBrut(banc.port, avecCorps)).code, 413);
}

TEST(RoutesWifi, ProtocoleHttp) {
  BancWifi banc;
  const auto page = banc.envoyer("GET", "/rejoindre-equipe?invite=123456");
  EXPECT_EQ(page.code, 200);
  EXPECT_NE(page.corps.find(R"(<meta name="tavrin-wifi-host" content="1" /></head>)"), std::string::npos);
  EXPECT_NE(banc.envoyer("GET", "/equipe").corps.find("tavrin-wifi-host"), std::string::npos);
  EXPECT_EQ(banc.envoyer("GET", "/index.html").corps.find("tavrin-wifi-host"), std::string::npos);
  const auto icone = banc.envoyer("GET", "/icones/dossier.svg");
  EXPECT_EQ(icone.code, 200);
  EXPECT_NE(icone.entetes.find("Content-Type: image/svg+xml\r\n"), std::string::npos);
  const auto tete = banc.envoyer("HEAD", "/icones/dossier.svg");
  EXPECT_EQ(tete.corps, icone.corps);  // HEAD is answered like GET, body included

  struct Cas {
    std::string methode, cible;
    int code;
    std::string corps;
  };
  for (const Cas& c : std::vector<Cas>{{"GET", "/icones/absent.svg", 404, "Not Found"},
                                       {"GET", "/%2e%2e/x.js", 404, "Not Found"},
                                       {"OPTIONS", "/api/wifi/mutate", 204, ""},
                                       {"PUT", "/api/wifi/mutate", 405, "Method Not Allowed"},
                                       {"POST", "/nimporte", 405, "Method Not Allowed"}}) {
    const auto lue = banc.envoyer(c.methode, c.cible);
    EXPECT_EQ(lue.code, c.code) << c.methode << " " << c.cible;
    EXPECT_EQ(lue.corps, c.corps) << c.cible;
  }
  EXPECT_NE(banc.envoyer("OPTIONS", "/api/wifi/mutate").entetes.find("Content-Length: 0\r\n"), std::string::npos);
  const auto sansBearer = banc.envoyer("GET", "/api/wifi/snapshot", {}, {}, "Authorization: Basic abc\r\n");
  EXPECT_EQ(sansBearer.code, 401);
  EXPECT_NE(sansBearer.corps.find("Jeton de session manquant."), std::string::npos);

  // A name the server does not hold is refused: a page elsewhere cannot rebind a name to it.
  const std::string etrangere =
      "GET /api/wifi/info HTTP/1.1\r\nHost: piege.example:" + std::to_string(banc.port) + "\r\n\r\n";
  EXPECT_EQ(lireReponse(envoyerBrut(banc.port, etrangere)).code, 403);
  EXPECT_EQ(lireReponse(envoyerBrut(banc.port, "GET /api/wifi/info HTTP/1.1\r\n\r\n")).code, 403);
}

TEST(RoutesWifi, UnCorpsTropGrandEstRefuseSansEtreLu) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  // Announced far larger than it is, then nothing: answered at once, never cut and run.
  const std::string annonce = "POST /api/wifi/mutate HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc.port) +
                              "\r\nAuthorization: Bearer " + jeton + "\r\nContent-Length: 10000000\r\n\r\n{}";
  const auto lue = lireReponse(envoyerBrut(banc.port, annonce));
  EXPECT_EQ(lue.code, 413);
  EXPECT_EQ(json::parse(lue.corps).at("erreur"), "Requête trop volumineuse : 1 Mio au plus.");

  // A change is a record of a few kilobytes: 1 MiB is the bound, to the byte.
  const std::string unDePlus = "POST /api/wifi/mutate HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc.port) +
                               "\r\nContent-Length: " + std::to_string(lan::maxCorpsChangement + 1) + "\r\n\r\n";
  EXPECT_EQ(lireReponse(envoyerBrut(banc.port, unDePlus)).code, 413);
  std::string changement = json::serialize(ecriture("gros", "g1"));
  changement.insert(changement.size() - 1, std::string(lan::maxCorpsChangement - changement.size(), ' '));
  EXPECT_EQ(banc.envoyer("POST", "/api/wifi/mutate", changement, jeton).code, 200);
  EXPECT_EQ(banc.tirer().at("mutations").as_array().size(), 1U);

  // Before a session there is only a sign-in to send: a larger body is refused from its header.
  const std::string sansSession = "POST /api/wifi/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc.port) +
                                  "\r\nContent-Length: 100000\r\n\r\n{";
  EXPECT_EQ(lireReponse(envoyerBrut(banc.port, sansSession)).code, 413);
  // A token of no session is no session.
  const std::string jetonInvente = "POST /api/wifi/login HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc.port) +
                                   "\r\nAuthorization: Bearer x\r\nContent-Length: 100000\r\n\r\n{";
  EXPECT_EQ(lireReponse(envoyerBrut(banc.port, jetonInvente)).code, 413);
}

TEST(RoutesWifi, FichiersHorsDuDossierIntrouvables) {
  BancWifi banc;
  const std::filesystem::path dist = banc.dossier.chemin() / "dist";
  std::filesystem::create_directories(dist);
  std::ofstream(dist / "extra.txt") << "servi";
  std::ofstream(banc.dossier.chemin() / "secret.txt") << "secret";
  std::filesystem::create_symlink(banc.dossier.chemin() / "secret.txt", dist / "lien.txt");
  EXPECT_EQ(banc.envoyer("GET", "/extra.txt").corps, "servi");
  // A path cut at NUL (or holding another control character) names no file, whatever its extension.
  for (const char* cible : {"/extra.txt%00.html", "/extra.txt%0a", "/extra%7F.txt"}) {
    const auto lue = banc.envoyer("GET", cible);
    EXPECT_EQ(lue.code, 404) << cible;
    EXPECT_EQ(lue.corps.find("servi"), std::string::npos) << cible;
  }
  for (const std::string& cible : std::vector<std::string>{"/C:%2FWindows%2Fwin.ini", "/lien.txt",
                                                           "/" + banc.dossier.chemin().string() + "/secret.txt"}) {
    EXPECT_EQ(banc.envoyer("GET", cible).code, 404) << cible;
  }
  // A last segment without a dot names a screen of the interface: the start page, never the file.
  const auto ecran = banc.envoyer("GET", "//etc/passwd");
  EXPECT_NE(ecran.corps.find("tavrin-wifi-host"), std::string::npos);
  EXPECT_EQ(ecran.corps.find("root:"), std::string::npos);
}

}  // namespace
}  // namespace tavrin::test
