// LAN sharing at a busy workshop's size (100 000 tickets), each figure beside a baseline run in the
// same process:
// - the owner's save with sharing off (baseline) and on: the copy the phones see follows each save;
// - a phone's change, from the request to the answer, which comes only once the store holds it.
// Percentiles come out as counters (p50_ms, p99_ms); read the ratios, not the absolute times.

#include "commun/crypto.hpp"
#include "commun/mesure.hpp"
#include "commun/tickets.hpp"
#include "lan/banc_partage.hpp"
#include "store/magasin.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using namespace tavrin;
constexpr std::string_view table = "depots_tickets_linge";

class EnvironnementBanc final : public Environnement {
 public:
  std::int64_t maintenantMs() override { return 1'797'120'000'000; }
  std::string nouvelUuid() override { return uuidAleatoire(); }
};

//! A principal whose store holds 100 000 tickets and the shop's accounts; sharing starts when asked.
struct Banc {
  test::DossierTemporaire dossier;
  EnvironnementBanc environnement;
  std::unique_ptr<Magasin> magasin;
  std::unique_ptr<Pont> pont;
  std::uint16_t port = 0;

  Banc() {
    magasin = std::move(Magasin::ouvrir(dossier.chemin() / "donnees", environnement)).valeur();
    banc::remplirTickets(*magasin, 100'000);
    test::equiperBoutique(*magasin);
    pont = std::make_unique<Pont>(
        *magasin, environnement,
        OptionsPont{dossier.chemin() / "donnees", dossier.chemin(), 0, {}, dossier.chemin(), {}});
  }
  void partager() {
    if (port != 0) return;
    const Resultat<json::object> etat = pont->relais().demarrer(0);
    port = static_cast<std::uint16_t>(etat.valeur().at("port").as_int64());
  }
};

Banc& banc() {
  static Banc instance;
  return instance;
}

void enregistrer(benchmark::State& etat, int i) {
  json::object fiche = banc::ticket(i * 97 % 100'000);
  fiche.erase("op_uuid");
  if (!banc().magasin->enregistrerFiche(table, fiche, "awa")) etat.SkipWithError("enregistrement refusé");
}

void Reference_EnregistrerSansPartage(benchmark::State& etat) {
  banc::mesurerUneParUne(etat, 300, [&](int i) { enregistrer(etat, i); });
}
BENCHMARK(Reference_EnregistrerSansPartage)->Iterations(1)->Unit(benchmark::kMillisecond);

void EnregistrerAvecPartage(benchmark::State& etat) {
  banc().partager();
  banc::mesurerUneParUne(etat, 300, [&](int i) { enregistrer(etat, 300 + i); });
}
BENCHMARK(EnregistrerAvecPartage)->Iterations(1)->Unit(benchmark::kMillisecond);

void ChangementDuTelephone_JusquAuMagasin(benchmark::State& etat) {
  Banc& b = banc();
  b.partager();
  test::BancPartage client;  // its phone side only, pointed at this principal
  client.port = b.port;
  const std::string jeton = client.connecter();
  banc::mesurerUneParUne(etat, 1'000, [&](int i) {
    json::object fiche = banc::ticket(i * 89 % 100'000);
    fiche.erase("op_uuid");
    fiche.erase("version_enregistrement");
    const json::object corps{
        {"type", "upsert"}, {"table", table}, {"op_uuid", "banc-" + std::to_string(i)}, {"record", fiche}};
    if (client.telephone("POST", "/api/wifi/mutate", corps, jeton).code != 200) etat.SkipWithError("changement refusé");
  });
}
BENCHMARK(ChangementDuTelephone_JusquAuMagasin)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
