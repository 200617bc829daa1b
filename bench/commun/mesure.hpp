#pragma once
// Timing one operation at a time, for the figures a person feels (a save, a phone's change):
// percentiles come out as counters p50_ms and p99_ms.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace tavrin::banc {

inline void rapporterPercentiles(benchmark::State& etat, std::vector<double>& durees) {
  if (durees.empty()) return;
  std::sort(durees.begin(), durees.end());
  etat.counters["p50_ms"] = durees[durees.size() / 2];
  etat.counters["p99_ms"] = durees[durees.size() * 99 / 100];
}

//! Runs `fonction(i)` for i from 0 to nombre - 1, each one timed alone.
template <class Fonction>
void mesurerUneParUne(benchmark::State& etat, int nombre, Fonction&& fonction) {
  std::vector<double> durees;
  for (auto _ : etat) {
    for (int i = 0; i < nombre; ++i) {
      const auto debut = std::chrono::steady_clock::now();
      fonction(i);
      durees.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
    }
  }
  rapporterPercentiles(etat, durees);
}

}  // namespace tavrin::banc
