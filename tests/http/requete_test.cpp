// The request parser and the response writer, with the rules the phones' protocol relies on.

#include "http/requete.hpp"
#include "commun/client_http.hpp"
#include "http/serveur.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace tavrin::http {
namespace {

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

TEST(RequeteHttp, JetonBearer) {
  const std::pair<const char*, const char*> cas[] = {
      {"Bearer abc", "abc"}, {"bearer abc ", "abc"}, {"BEARER abc", ""}, {"Basic abc", ""},
      {"Bearer", ""},        {"Bearer  abc", "abc"}, {"Bearerabc", ""},  {"", ""},
  };
  for (const auto& [valeur, attendu] : cas) EXPECT_EQ(jetonBearer(valeur), attendu) << valeur;
}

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
  EXPECT_EQ(requete->entetes.size(), 4u);
  EXPECT_FALSE(analyserEnTete("GET\r\nHost: x"));
  EXPECT_FALSE(analyserEnTete(""));
}

TEST(RequeteHttp, FinDeLEnTete) {
  EXPECT_EQ(finEnTete("GET / HTTP/1.1\r\n\r\ncorps"), 18u);
  EXPECT_EQ(finEnTete("GET / HTTP/1.1\r\n"), std::nullopt);
}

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

TEST(RequeteHttp, FormeFixeDeLaReponse) {
  EXPECT_EQ(ecrireReponse({204, "text/plain", "", {}}),
            "HTTP/1.1 204 No Content\r\nContent-Type: text/plain\r\nContent-Length: 0\r\n"
            "Cache-Control: no-store\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(ecrireReponse({429, "application/json; charset=utf-8", "{}", {}}).substr(0, 30),
            "HTTP/1.1 429 Too Many Requests");
  EXPECT_EQ(ecrireReponse({418, "text/plain", "x", {}}).substr(0, 34), "HTTP/1.1 418 Internal Server Error");
}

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
  EXPECT_EQ(signalees, (std::vector<std::string>{"GET /direct : index hors limites", "GET /travail : disque plein"}));
}

}  // namespace
}  // namespace tavrin::http
