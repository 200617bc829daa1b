// Key figures over a large register, beside a plain scan of the same records (the baseline): the
// ratio of the two is what to read, not the absolute times. Also the cost of going through appeler
// (JSON in and out) against a direct call.

#include "appel/appel.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "commun/nombres.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace tavrin;

//! 100 000 deposit tickets with realistic values, a tenth of them cancelled.
const json::array& tickets() {
  static const json::array fiches = [] {
    const Module& depots = *moduleParId("module1");
    const char* statuts[] = {"Prêt pour retrait", "En lavage machine", "Retiré & Soldé", "Annulée"};
    json::array liste;
    for (int i = 0; i < 100'000; ++i) {
      json::object valeurs = depots.exemples[static_cast<std::size_t>(i % 3)].get_object();
      valeurs["quantite"] = 1 + i % 40;
      valeurs["prix_unitaire"] = 250 * (1 + i % 12);
      valeurs["montant_verse"] = (i % 7) * 1000;
      valeurs["statut"] = statuts[i % 10 == 0 ? 3 : i % 3];
      liste.emplace_back(calculerChamps(depots, valeurs));
    }
    return liste;
  }();
  return fiches;
}

std::vector<const json::object*> pointeurs() {
  std::vector<const json::object*> p;
  for (const json::value& v : tickets()) p.push_back(&v.get_object());
  return p;
}

void ParcoursSimple_Reference(benchmark::State& etat) {
  const auto fiches = pointeurs();
  for (auto _ : etat) {
    double somme = 0;
    for (const json::object* f : fiches) somme += nombreOuZero(f->if_contains("montant_total"));
    benchmark::DoNotOptimize(somme);
  }
  etat.SetItemsProcessed(etat.iterations() * static_cast<std::int64_t>(fiches.size()));
}
BENCHMARK(ParcoursSimple_Reference)->Unit(benchmark::kMillisecond);

void EvaluerIndicateurs_100000Tickets(benchmark::State& etat) {
  const auto fiches = pointeurs();
  const Module& depots = *moduleParId("module1");
  for (auto _ : etat) benchmark::DoNotOptimize(evaluerIndicateurs(depots, fiches));
  etat.SetItemsProcessed(etat.iterations() * static_cast<std::int64_t>(fiches.size()));
}
BENCHMARK(EvaluerIndicateurs_100000Tickets)->Unit(benchmark::kMillisecond);

void CalculerChamps_Direct(benchmark::State& etat) {
  const Module& depots = *moduleParId("module1");
  const json::object valeurs = depots.exemples[0].get_object();
  for (auto _ : etat) benchmark::DoNotOptimize(calculerChamps(depots, valeurs));
}
BENCHMARK(CalculerChamps_Direct);

void CalculerChamps_ParAppeler(benchmark::State& etat) {
  const std::string arguments =
      json::serialize(json::object{{"module", "module1"}, {"valeurs", moduleParId("module1")->exemples[0]}});
  for (auto _ : etat) benchmark::DoNotOptimize(appeler("calculerChamps", arguments));
}
BENCHMARK(CalculerChamps_ParAppeler);

}  // namespace
