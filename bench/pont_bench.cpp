// Unlocking by PIN through the bridge, beside the raw PBKDF2 derivation it is made of (the
// baseline): the ratio says what the command adds around the 600 000 iterations.

#include "commun/client_http.hpp"
#include "commun/crypto.hpp"
#include "pont/pont.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace tavrin;

// Fresh store and bridge in a temporary folder. The owner account "awa" with PIN 123456 is created
// through the bridge's own command before anything is timed.
struct Banc {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-banc-pont";
  EnvironnementSysteme environnement;
  std::unique_ptr<Magasin> magasin;
  std::unique_ptr<Pont> pont;
  Banc() {
    std::filesystem::remove_all(dossier);
    magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
    pont = std::make_unique<Pont>(*magasin, environnement, OptionsPont{dossier, dossier, 0, {}, {}, {}});
    // The command's result is ignored. A failed creation shows up later as a refused unlock,
    // reported by SkipWithError.
    pont->executer("creer_proprietaire", R"({"identifiant": "awa", "pin": "123456", "structure": {}})");
  }
  ~Banc() {
    // The bridge goes before the store it was given, and the folder is removed last.
    pont.reset();
    magasin.reset();
    std::filesystem::remove_all(dossier);
  }
};

Banc& banc() {
  static Banc instance;
  return instance;
}

// The baseline derives the same PIN once per iteration with a salt drawn once before the loop.
void Reference_Pbkdf2Brut(benchmark::State& etat) {
  const std::string sel = nouveauSel();
  for (auto _ : etat) benchmark::DoNotOptimize(hacherSecret("123456", sel));
}
BENCHMARK(Reference_Pbkdf2Brut)->Unit(benchmark::kMillisecond)->Iterations(10);

void Deverrouiller_ParLePontHttp(benchmark::State& etat) {
  const std::string corps = R"({"identifiant": "awa", "pin": "123456"})";
  // The raw request, with the bridge's port in Host and its token header, is built once outside
  // the loop. Each iteration only sends it and reads the answer.
  const std::string requete =
      "POST /hote/deverrouiller HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc().pont->port()) +
      "\r\nX-Tavrin-Jeton: " + banc().pont->jeton() + "\r\nContent-Length: " + std::to_string(corps.size()) +
      "\r\n\r\n" + corps;
  for (auto _ : etat) {
    const auto reponse = test::lireReponse(test::envoyerBrut(banc().pont->port(), requete));
    if (reponse.code != 200) etat.SkipWithError("déverrouillage refusé");
  }
}
BENCHMARK(Deverrouiller_ParLePontHttp)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
