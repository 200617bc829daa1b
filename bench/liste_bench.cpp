// The list of a register of 100 000 tickets, as the owner works it: first opening, a search
// keystroke, a status filter change and a sort change, each beside a plain scan of the same rows
// (the baseline, in the same run); and the keystroke again on a register where three tickets in ten
// have lines. Percentiles come out as counters; read the ratios.

#include "commun/tickets.hpp"
#include "store/magasin.hpp"
#include "workspace/listes_magasin.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

namespace {

using namespace tavrin;

// Returns a fixed instant and the same UUID on every call, so the store built on it has no clock
// or identifier that varies from run to run.
class EnvironnementBanc final : public Environnement {
 public:
  std::int64_t maintenantMs() override { return 1'797'120'000'000; }
  std::string nouvelUuid() override { return "00000000-0000-4000-8000-000000000000"; }
};

// Starts from an empty folder, opens the store, writes 100 000 tickets, and only then builds the
// list engine on that store. Teardown releases the engine before the store it refers to, and both
// before the folder is removed.
struct Banc {
  std::filesystem::path dossier;
  EnvironnementBanc environnement;
  std::unique_ptr<Magasin> magasin;
  std::unique_ptr<ListesMagasin> moteur;
  explicit Banc(bool lignes = false)
      : dossier(std::filesystem::temp_directory_path() / (lignes ? "tavrin-banc-liste-lignes" : "tavrin-banc-liste")) {
    std::filesystem::remove_all(dossier);
    magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
    banc::remplirTickets(*magasin, 100'000, lignes);
    moteur = std::make_unique<ListesMagasin>(*magasin);
  }
  ~Banc() {
    moteur.reset();
    magasin.reset();
    std::filesystem::remove_all(dossier);
  }
};

// The register is filled on the first call. Every benchmark calls this before mesurer starts its
// clock, so the fill is never timed.
Banc& banc() {
  static Banc instance;
  return instance;
}

//! The same register with lines in three tickets in ten.
Banc& bancAvecLignes() {
  static Banc instance(true);
  return instance;
}

// Each benchmark copies this request of the list as first shown and changes only the field it
// studies.
RequeteListe ouverture() { return RequeteListe{"module1", "", "TOUS", {"date_depot", true}, false, 0, 50}; }

// Times each call on its own, `fois` calls per benchmark iteration. With Iterations(1) that is
// `fois` samples. p50 is the sorted element at size/2: with 20 samples, index 10.
template <class Fonction>
void mesurer(benchmark::State& etat, int fois, Fonction&& fonction) {
  std::vector<double> durees;
  for (auto _ : etat) {
    for (int i = 0; i < fois; ++i) {
      const auto debut = std::chrono::steady_clock::now();
      fonction(i);
      durees.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
    }
  }
  std::sort(durees.begin(), durees.end());
  etat.counters["p50_ms"] = durees[durees.size() / 2];
  etat.counters["max_ms"] = durees.back();
}

// The baseline serialises every record once, outside timing. Each of the 20 samples then counts
// the texts containing "client0" through "client19".
void Reference_ParcoursDesTextes(benchmark::State& etat) {
  const json::array fiches = *banc().magasin->lireFiches("depots_tickets_linge");
  std::vector<std::string> textes;
  for (const json::value& f : fiches) textes.push_back(json::serialize(f));
  mesurer(etat, 20, [&](int i) {
    std::size_t trouves = 0;
    const std::string cherche = "client" + std::to_string(i);
    for (const std::string& t : textes) trouves += t.find(cherche) != std::string::npos;
    benchmark::DoNotOptimize(trouves);
  });
}
BENCHMARK(Reference_ParcoursDesTextes)->Iterations(1)->Unit(benchmark::kMillisecond);

void PremiereOuverture_100000(benchmark::State& etat) {
  Magasin& magasin = *banc().magasin;  // the register is written before the clock starts
  mesurer(etat, 5, [&](int) {
    // A new engine for each sample, so nothing a previous view built is reused.
    ListesMagasin neuf(magasin);
    benchmark::DoNotOptimize(neuf.vue(ouverture()));
  });
}
BENCHMARK(PremiereOuverture_100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void frappeDeRecherche(benchmark::State& etat, ListesMagasin& moteur) {
  moteur.vue({"module1", "x", "TOUS", {"date_depot", true}, false, 0, 50});  // search texts made once
  const std::string texte = "hotel residence etoile 42";
  // One sample per prefix. The text has 25 characters, so samples run from "h" up to the whole
  // text, keystroke by keystroke.
  mesurer(etat, static_cast<int>(texte.size()), [&](int i) {
    RequeteListe r = ouverture();
    r.recherche = texte.substr(0, static_cast<std::size_t>(i) + 1);
    benchmark::DoNotOptimize(moteur.vue(r));
  });
}
void FrappeDeRecherche_100000(benchmark::State& etat) { frappeDeRecherche(etat, *banc().moteur); }
BENCHMARK(FrappeDeRecherche_100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same keystrokes as above on the register with lines; the ratio of the two is the lines'
// cost.
void FrappeDeRecherche_100000_TrenteSurCentAvecLignes(benchmark::State& etat) {
  frappeDeRecherche(etat, *bancAvecLignes().moteur);
}
BENCHMARK(FrappeDeRecherche_100000_TrenteSurCentAvecLignes)->Iterations(1)->Unit(benchmark::kMillisecond);

void ChangementDeFiltre_100000(benchmark::State& etat) {
  ListesMagasin& moteur = *banc().moteur;
  // Ten samples over five filters give each filter twice, passing through TOUS between the others.
  const char* filtres[] = {"Prêt pour retrait", "En lavage machine", "TOUS", "Annulée", "Retiré & Soldé"};
  mesurer(etat, 10, [&](int i) {
    RequeteListe r = ouverture();
    r.filtre = filtres[i % 5];
    benchmark::DoNotOptimize(moteur.vue(r));
  });
}
BENCHMARK(ChangementDeFiltre_100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void ChangementDeTri_100000(benchmark::State& etat) {
  ListesMagasin& moteur = *banc().moteur;
  const char* colonnes[] = {"client_nom", "montant_total", "date_retrait_prevue", "numero_ticket", "statut"};
  mesurer(etat, 20, [&](int i) {
    RequeteListe r = ouverture();
    // Column i % 5 and direction i % 2. Since 5 is odd, each column gets both directions:
    // client_nom is true at i = 0 and false at i = 5.
    r.tri = {colonnes[i % 5], i % 2 == 0};
    benchmark::DoNotOptimize(moteur.vue(r));
  });
}
BENCHMARK(ChangementDeTri_100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
