// CSV out and in at the size of a busy workshop's years. Export of 100 000 tickets beside the
// baseline of serialising the same records to JSON; import of 10 000 lines (read, then saved by
// batches in one transaction each) beside the same number of plain saves of one record each.

#include "commun/crypto.hpp"
#include "commun/environnement.hpp"
#include "commun/environnement_banc.hpp"
#include "commun/tickets.hpp"
#include "documents/csv.hpp"
#include "store/magasin.hpp"

#include <algorithm>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace tavrin;
constexpr std::string_view table = "depots_tickets_linge";
// 10 000 imported lines make exactly 20 batches of this size.
constexpr std::size_t lotImport = 500;  // as the page sends them

using banc::EnvironnementBanc;

struct Tickets {
  std::vector<json::object> fiches;
  std::vector<const json::object*> pointeurs;
  explicit Tickets(int nombre) {
    // pointeurs hold addresses into fiches, so a copy of Tickets would still point into the
    // original's vector.
    fiches.reserve(static_cast<std::size_t>(nombre));
    for (int n = 0; n < nombre; ++n) fiches.push_back(banc::ticket(n));
    for (const json::object& f : fiches) pointeurs.push_back(&f);
  }
};

const Tickets& centMille() {
  // Built on first call and kept for the run. The reference takes it outside its timed loop, while
  // the export calls it inside, so when the export runs alone its first iteration includes
  // building 100 000 tickets.
  static const Tickets t(100'000);
  return t;
}

void Reference_JsonDeCentMilleTickets(benchmark::State& s) {
  json::array tableau;
  // The array is copied once, outside the loop, so only serialisation is timed.
  for (const json::object& f : centMille().fiches) tableau.emplace_back(f);
  std::size_t octets = 0;
  for (auto _ : s) octets = json::serialize(tableau).size();
  s.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(Reference_JsonDeCentMilleTickets)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExportCsvDeCentMilleTickets(benchmark::State& s) {
  const Module& depots = *moduleParId("module1");
  std::size_t octets = 0;
  for (auto _ : s) octets = ecrireCsv(depots, centMille().pointeurs).size();
  s.counters["octets"] = static_cast<double>(octets);
}
BENCHMARK(ExportCsvDeCentMilleTickets)->Unit(benchmark::kMillisecond)->UseRealTime();

//! A fresh store in a temporary folder for each run.
struct Magasin_ {
  // A fixed folder, emptied before opening and after closing, so leftovers from an interrupted run
  // don't reach a new store.
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-banc-csv";
  EnvironnementBanc environnement;
  std::unique_ptr<Magasin> magasin;
  Magasin_() {
    std::filesystem::remove_all(dossier);
    magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
  }
  ~Magasin_() {
    magasin.reset();
    std::filesystem::remove_all(dossier);
  }
};

// The export's own output, so the import reads exactly the layout ecrireCsv writes.
std::string fichierDixMille() {
  const Tickets t(10'000);
  return ecrireCsv(*moduleParId("module1"), t.pointeurs);
}

void Reference_DixMilleEnregistrementsUnParUn(benchmark::State& s) {
  // Parsed once before timing: the reference times only the saves, whereas the batch import times
  // its parsing too.
  const LectureCsv lue = lireCsv(*moduleParId("module1"), fichierDixMille(), "13/12/2026");
  for (auto _ : s) {
    s.PauseTiming();
    // Opening the empty store is left out of the timing, but m is destroyed at the end of each
    // iteration with timing resumed, so closing the store and removing its folder are timed.
    Magasin_ m;
    s.ResumeTiming();
    for (const json::object& f : lue.fiches) {
      // A refused save marks the run as failed, but the remaining records are still saved.
      if (!m.magasin->enregistrerFiche(table, f, "proprietaire")) s.SkipWithError("enregistrement refusé");
    }
  }
}
BENCHMARK(Reference_DixMilleEnregistrementsUnParUn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void ImportDixMilleLignesParLots(benchmark::State& s) {
  const std::string texte = fichierDixMille();
  for (auto _ : s) {
    s.PauseTiming();
    Magasin_ m;
    s.ResumeTiming();
    const LectureCsv lue = lireCsv(*moduleParId("module1"), texte, "13/12/2026");
    for (std::size_t debut = 0; debut < lue.fiches.size(); debut += lotImport) {
      json::array lot;
      // std::min bounds a last, shorter batch; with 10 000 lines there is none.
      for (std::size_t i = debut; i < std::min(lue.fiches.size(), debut + lotImport); ++i)
        lot.emplace_back(lue.fiches[i]);
      if (!m.magasin->enregistrerLot(table, lot, Signataire("proprietaire", true))) s.SkipWithError("lot refusé");
    }
  }
}
BENCHMARK(ImportDixMilleLignesParLots)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
