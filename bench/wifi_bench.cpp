// The LAN server under the phones' requests, on loopback. Baselines in the same run: an OPTIONS
// round trip (connection, parsing, answer, nothing else) and the serialisation of the same tables
// without a server. Snapshot throughput with the 15 sample-sized records and with 100 000 tickets;
// a mutation end to end (session check, versioning, state file on disk, answer); a phone's refresh
// when nothing changed and the copy gzip-compressed; a change after 6 000 sign-ins of one account,
// and a change while 16 phones take the whole copy.

#include "commun/client_http.hpp"
#include "commun/environnement_fictif.hpp"
#include "commun/tickets.hpp"
#include "lan/boutique.hpp"
#include "lan/serveur_wifi.hpp"
#include "store/magasin.hpp"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace tavrin;

struct Banc {
  std::filesystem::path dossier;
  test::EnvironnementFictif horloge;
  std::shared_ptr<lan::WifiRuntime> runtime;
  std::unique_ptr<lan::ServeurWifi> serveur;
  std::uint16_t port = 0;
  std::string jeton;

  explicit Banc(int tickets, std::string_view nom = "tavrin-banc-wifi")
      : dossier(std::filesystem::temp_directory_path() / nom) {
    std::filesystem::remove_all(dossier);
    json::object snapshot = test::snapshotBoutique(horloge.maintenantMs());
    json::array fiches;
    for (int n = 0; n < tickets; ++n) fiches.emplace_back(banc::ticket(n));
    snapshot["tables"] = {{"depots_tickets_linge", std::move(fiches)}};
    runtime = std::make_shared<lan::WifiRuntime>(horloge, dossier);
    serveur = std::make_unique<lan::ServeurWifi>(runtime, lan::FichiersInterface{});
    port = static_cast<std::uint16_t>(serveur->demarrer(0, json::serialize(snapshot))->at("port").as_int64());
    const std::string corps = R"({"identifiant":"moussa","pin_hash_hex":")" + test::pinMoussa + "\"}";
    jeton = json::parse(envoyer("POST", "/api/wifi/login", corps).corps).at("token").as_string().c_str();
  }
  ~Banc() {
    serveur.reset();
    std::filesystem::remove_all(dossier);
  }

  test::ReponseLue envoyer(const std::string& methode, const std::string& chemin, const std::string& corps = {},
                           const std::string& entetes = {}) {
    return test::lireReponse(
        test::envoyerBrut(port, methode + " " + chemin + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                    "\r\nAuthorization: Bearer " + jeton + "\r\n" + entetes +
                                    "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps));
  }
};

Banc& instance(int tickets) {
  static Banc petit(15);
  if (tickets == 15) return petit;
  static Banc grand(100'000);
  return grand;
}

void Reference_AllerRetourOptions(benchmark::State& etat) {
  for (auto _ : etat) {
    if (instance(15).envoyer("OPTIONS", "/api/wifi/mutate").code != 204) etat.SkipWithError("OPTIONS refusé");
  }
  etat.SetItemsProcessed(etat.iterations());
}
BENCHMARK(Reference_AllerRetourOptions)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Reference_SerialiserLesTables(benchmark::State& etat) {
  Banc& b = instance(static_cast<int>(etat.range(0)));
  for (auto _ : etat) {
    std::lock_guard verrou(b.runtime->verrou);
    benchmark::DoNotOptimize(json::serialize(b.runtime->etat.tables.at("depots_tickets_linge")));
  }
  etat.SetItemsProcessed(etat.iterations());
}
BENCHMARK(Reference_SerialiserLesTables)->Arg(15)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void Snapshot(benchmark::State& etat) {
  Banc& b = instance(static_cast<int>(etat.range(0)));
  std::size_t octets = 0;
  for (auto _ : etat) {
    const auto reponse = b.envoyer("GET", "/api/wifi/snapshot");
    if (reponse.code != 200) etat.SkipWithError("copie refusée");
    octets = reponse.corps.size();
  }
  etat.SetItemsProcessed(etat.iterations());
  etat.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(Snapshot)->Arg(15)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

//! The whole copy as a phone that accepts gzip takes it; `octets` beside Snapshot's.
void Snapshot_Gzip(benchmark::State& etat) {
  Banc& b = instance(static_cast<int>(etat.range(0)));
  std::size_t octets = 0;
  for (auto _ : etat) {
    const auto reponse = b.envoyer("GET", "/api/wifi/snapshot", {}, "Accept-Encoding: gzip, deflate\r\n");
    if (reponse.code != 200) etat.SkipWithError("copie refusée");
    octets = reponse.corps.size();
  }
  etat.SetItemsProcessed(etat.iterations());
  etat.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(Snapshot_Gzip)->Arg(100'000)->Unit(benchmark::kMillisecond)->UseRealTime();

//! The 4-second refresh of a phone when nothing changed: `octets_recus` counts the whole answer,
//! status line and headers included; compare its time with Reference_AllerRetourOptions.
void Rafraichissement_Inchange(benchmark::State& etat) {
  Banc& b = instance(static_cast<int>(etat.range(0)));
  std::uint64_t revision = 0;
  std::string epoque;
  {
    std::lock_guard verrou(b.runtime->verrou);
    revision = b.runtime->etat.revision;
    epoque = lan::epoqueDe(b.runtime->etat);
  }
  const std::string chemin = "/api/wifi/snapshot?depuis=" + std::to_string(revision) + "&epoque=" + epoque;
  std::size_t octets = 0;
  for (auto _ : etat) {
    const auto reponse = b.envoyer("GET", chemin, {}, "Accept-Encoding: gzip, deflate\r\n");
    if (reponse.code != 200 || reponse.corps.find("inchange") == std::string::npos) etat.SkipWithError("pas inchangé");
    octets = reponse.entetes.size() + 4 + reponse.corps.size();
  }
  etat.SetItemsProcessed(etat.iterations());
  etat.counters["octets_recus"] = static_cast<double>(octets);
}
BENCHMARK(Rafraichissement_Inchange)->Arg(100'000)->Unit(benchmark::kMicrosecond)->UseRealTime();

//! One phone's change (`n`-th of the run, on 50 records in turn); every 200, the principal pulls
//! and confirms, as it does every 2 s, so that the queue stays short.
void changerUneFiche(Banc& b, benchmark::State& etat, const std::string& prefixe, int n) {
  const std::string corps = R"({"type":"upsert","table":"depots_tickets_linge","op_uuid":")" + prefixe + "-" +
                            std::to_string(n) + R"(","record":{"id":")" + prefixe + std::to_string(n % 50) +
                            R"(","designation":"Nappes","quantite":3}})";
  if (b.envoyer("POST", "/api/wifi/mutate", corps).code != 200) etat.SkipWithError("changement refusé");
  if ((n + 1) % 200 != 0) return;
  std::lock_guard verrou(b.runtime->verrou);
  const json::object tirage = lan::tirerMutations(b.runtime->etat, 0);
  std::vector<std::string> ops;
  for (const json::value& c : tirage.at("mutations").as_array()) ops.emplace_back(c.at("op_uuid").as_string());
  lan::confirmerMutations(b.runtime->etat, ops);
}

void Mutation_DeBoutEnBout(benchmark::State& etat) {
  Banc& b = instance(15);
  int n = 0;
  for (auto _ : etat) changerUneFiche(b, etat, "banc", n++);
  etat.SetItemsProcessed(etat.iterations());
}
BENCHMARK(Mutation_DeBoutEnBout)->Unit(benchmark::kMicrosecond)->UseRealTime();

//! A change once one account has signed in 6 000 times: the state file written with each change
//! keeps the account's last 64 sessions only. `fichier_etat_octets` is its size.
void Mutation_Apres6000Connexions(benchmark::State& etat) {
  static Banc b(15, "tavrin-banc-wifi-connexions");
  static const bool connectes = [] {
    const std::string corps = R"({"identifiant":"moussa","pin_hash_hex":")" + test::pinMoussa + "\"}";
    for (int i = 0; i < 6'000; ++i) b.envoyer("POST", "/api/wifi/login", corps);
    b.jeton = json::parse(b.envoyer("POST", "/api/wifi/login", corps).corps).at("token").as_string().c_str();
    return true;
  }();
  (void)connectes;
  int n = 0;
  for (auto _ : etat) changerUneFiche(b, etat, "apres", n++);
  std::error_code erreur;
  const std::optional<std::filesystem::path> fichier = b.runtime->fichierEtat();
  etat.counters["fichier_etat_octets"] =
      fichier ? static_cast<double>(std::filesystem::file_size(*fichier, erreur)) : 0.0;
}
BENCHMARK(Mutation_Apres6000Connexions)->Unit(benchmark::kMicrosecond)->UseRealTime();

//! A phone's change while 16 phones take the whole copy of 100 000 tickets again and again: the
//! change waits for the state, which the copies hold only while the records are written, once per
//! revision. `plus_longue_ms` is the longest change; compare with Mutation_DeBoutEnBout.
void Mutation_Pendant16Copies(benchmark::State& etat) {
  Banc& b = instance(100'000);
  std::atomic<bool> fini = false;
  std::vector<std::thread> telephones;
  for (int i = 0; i < 16; ++i) {
    telephones.emplace_back([&] {
      while (!fini) b.envoyer("GET", "/api/wifi/snapshot");
    });
  }
  double plusLongue = 0;
  int n = 0;
  for (auto _ : etat) {
    const std::string corps = R"({"type":"upsert","table":"depots_tickets_linge","op_uuid":"pendant-)" +
                              std::to_string(n) + R"(","record":{"id":"p)" + std::to_string(n) +
                              R"(","designation":"Nappes","quantite":3}})";
    ++n;
    const auto debut = std::chrono::steady_clock::now();
    if (b.envoyer("POST", "/api/wifi/mutate", corps).code != 200) etat.SkipWithError("changement refusé");
    plusLongue = std::max(plusLongue,
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
  }
  fini = true;
  for (std::thread& t : telephones) t.join();
  etat.counters["plus_longue_ms"] = plusLongue;
}
BENCHMARK(Mutation_Pendant16Copies)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
