// Backup and synchronisation at a busy workshop's size (100 000 tickets), each beside a baseline run
// on the same content in the same run:
// - export of the backup (content read from the store, encrypted, written in the file's layout)
//   against serialising the same content; restore (file read, decrypted, tables replaced in one
//   transaction) against parsing it. The key derivation, the same 600 000 iterations whatever the
//   size, is left out of both;
// - import of a package of the same 100 000 records, holding nothing new;
// - the same package into an empty store: the memory it takes at its peak, per byte of package;
// - a package's 20 000 deletions against writing the 20 000 records, with a save made meanwhile
//   every 10 ms: `attente_max_ms` is the longest such save, what a phone's change would wait.
// Read the ratios, not the absolute times.

#include "commun/crypto.hpp"
#include "commun/environnement.hpp"
#include "commun/environnement_banc.hpp"
#include "commun/memoire.hpp"
#include "commun/tickets.hpp"
#include "exchange/paquet.hpp"
#include "exchange/sauvegarde.hpp"
#include "store/magasin.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

using namespace tavrin;

using banc::EnvironnementBanc;

struct Banc {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-banc-echange";
  EnvironnementBanc environnement;
  std::unique_ptr<Magasin> magasin;
  std::string contenu;
  json::value contenuLu;
  std::string fichier;
  std::string paquet;
  const std::string sel = std::string(16, 's');
  const std::string iv = std::string(12, 'i');
  CleSauvegarde cle{};

  Banc() {
    std::filesystem::remove_all(dossier);
    magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
    banc::remplirTickets(*magasin, 100'000);
    cle = deriverCle("phrase du banc", sel, iterationsSauvegarde).valeur();
    contenu = contenuSauvegarde(*magasin, environnement.maintenantMs()).valeur();
    contenuLu = json::parse(contenu);
    fichier = chiffrerAvecCle(contenu, cle, sel, iv).valeur();
    paquet = textePaquet(*magasin, "BLV-BANC0001", environnement.maintenantMs()).valeur().texte;
  }
  ~Banc() {
    magasin.reset();
    std::filesystem::remove_all(dossier);
  }
};

Banc& banc() {
  static Banc instance;
  return instance;
}

void Reference_SerialiserLeContenu(benchmark::State& etat) {
  Banc& b = banc();
  for (auto _ : etat) benchmark::DoNotOptimize(json::serialize(b.contenuLu));
  etat.counters["Mo"] = static_cast<double>(b.contenu.size()) / 1e6;
}
BENCHMARK(Reference_SerialiserLeContenu)->Iterations(3)->Unit(benchmark::kMillisecond);

void ExporterSauvegarde_100000(benchmark::State& etat) {
  Banc& b = banc();
  for (auto _ : etat) {
    const std::string contenu = contenuSauvegarde(*b.magasin, b.environnement.maintenantMs()).valeur();
    benchmark::DoNotOptimize(chiffrerAvecCle(contenu, b.cle, b.sel, b.iv).valeur());
  }
  etat.counters["Mo_fichier"] = static_cast<double>(b.fichier.size()) / 1e6;
}
BENCHMARK(ExporterSauvegarde_100000)->Iterations(3)->Unit(benchmark::kMillisecond);

void Reference_LireLeContenu(benchmark::State& etat) {
  Banc& b = banc();
  for (auto _ : etat) benchmark::DoNotOptimize(json::parse(b.contenu));
}
BENCHMARK(Reference_LireLeContenu)->Iterations(3)->Unit(benchmark::kMillisecond);

void RestaurerSauvegarde_100000(benchmark::State& etat) {
  Banc& b = banc();
  for (auto _ : etat) {
    const FichierSauvegarde fichier = lireFichierSauvegarde(b.fichier).valeur();
    const json::object contenu = dechiffrerAvecCle(fichier, b.cle).valeur();
    benchmark::DoNotOptimize(b.magasin->restaurerSauvegarde(contenu, "banc").valeur());
  }
}
BENCHMARK(RestaurerSauvegarde_100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The two halves of a restore, to see where its time goes.
void Restauration_LectureDuFichierEtDechiffrement(benchmark::State& etat) {
  Banc& b = banc();
  for (auto _ : etat) {
    const FichierSauvegarde fichier = lireFichierSauvegarde(b.fichier).valeur();
    benchmark::DoNotOptimize(dechiffrerAvecCle(fichier, b.cle).valeur());
  }
}
BENCHMARK(Restauration_LectureDuFichierEtDechiffrement)->Iterations(3)->Unit(benchmark::kMillisecond);

void Restauration_RemplacementDesTables(benchmark::State& etat) {
  Banc& b = banc();
  for (auto _ : etat)
    benchmark::DoNotOptimize(b.magasin->restaurerSauvegarde(b.contenuLu.as_object(), "banc").valeur());
}
BENCHMARK(Restauration_RemplacementDesTables)->Iterations(3)->Unit(benchmark::kMillisecond);

void ImporterPaquet_100000SansNouveau(benchmark::State& etat) {
  Banc& b = banc();
  for (auto _ : etat) {
    const BilanImport bilan = importerPaquet(*b.magasin, b.paquet, "banc").valeur();
    if (bilan.ajoutes + bilan.misAJour + bilan.supprimes != 0 || !bilan.conflits.empty()) {
      etat.SkipWithError("le paquet du magasin lui-même a changé quelque chose");
    }
  }
}
BENCHMARK(ImporterPaquet_100000SansNouveau)->Iterations(3)->Unit(benchmark::kMillisecond);

//! A value of /proc/self/status in Kio (Linux).
std::int64_t memoireKio(std::string_view nom) {
  std::ifstream statut("/proc/self/status");
  std::string ligne;
  while (std::getline(statut, ligne)) {
    if (ligne.rfind(nom, 0) == 0) return std::stoll(ligne.substr(nom.size() + 1));
  }
  return 0;
}

//! The same package into an empty store: 100 000 records added. `pic_par_octet` is the memory of
//! its own (anonymous: the store's file mapped in memory left out) the import took at its peak,
//! sampled every 2 ms, for each byte of the package; `reste_par_octet`, what it still holds after.
void ImporterPaquet_100000DansUnMagasinVide_Memoire(benchmark::State& etat) {
  Banc& b = banc();
  double pic = 0;
  double reste = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    const std::filesystem::path dossier = b.dossier.string() + "-vide";
    std::filesystem::remove_all(dossier);
    auto vide = std::move(Magasin::ouvrir(dossier, b.environnement)).valeur();
    const std::int64_t avant = memoireKio("RssAnon:");
    std::atomic<bool> fini = false;
    std::atomic<std::int64_t> plusHaut = avant;
    std::thread releve([&] {
      while (!fini) {
        plusHaut = std::max<std::int64_t>(plusHaut, memoireKio("RssAnon:"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    etat.ResumeTiming();
    const BilanImport bilan = importerPaquet(*vide, b.paquet, "banc").valeur();
    rendreMemoireLibre();  // as the command does once the package is applied
    etat.PauseTiming();
    fini = true;
    releve.join();
    if (bilan.ajoutes != 100'000) etat.SkipWithError("le paquet n'a pas tout ajouté");
    const double octets = static_cast<double>(b.paquet.size());
    pic = static_cast<double>(plusHaut - avant) * 1024 / octets;
    reste = static_cast<double>(memoireKio("RssAnon:") - avant) * 1024 / octets;
    vide.reset();
    std::filesystem::remove_all(dossier);
    etat.ResumeTiming();
  }
  etat.counters["Mo"] = static_cast<double>(b.paquet.size()) / 1e6;
  etat.counters["pic_par_octet"] = pic;
  etat.counters["reste_par_octet"] = reste;
}
BENCHMARK(ImporterPaquet_100000DansUnMagasinVide_Memoire)->Iterations(1)->Unit(benchmark::kMillisecond);

//! A store of 20 000 tickets in its own folder, and the tombstones that delete them all.
struct BancSuppressions {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-banc-suppressions";
  EnvironnementBanc environnement;
  std::unique_ptr<Magasin> magasin;
  json::array tombstones;
  static constexpr int nombre = 20'000;

  BancSuppressions() {
    std::filesystem::remove_all(dossier);
    magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
    banc::remplirTickets(*magasin, nombre);
    for (int n = 0; n < nombre; ++n) {
      tombstones.push_back(json::object{{"table", "depots_tickets_linge"},
                                        {"id", "f-" + std::to_string(n)},
                                        {"deleted_at", "2026-12-01T00:00:00.000Z"},
                                        {"deleted_by", "banc"}});
    }
  }
  ~BancSuppressions() {
    magasin.reset();
    std::filesystem::remove_all(dossier);
  }
};

void Reference_EcrireLes20000Fiches(benchmark::State& etat) {
  for (auto _ : etat) {
    etat.PauseTiming();
    std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-banc-ecriture";
    std::filesystem::remove_all(dossier);
    EnvironnementBanc environnement;
    auto magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
    etat.ResumeTiming();
    banc::remplirTickets(*magasin, BancSuppressions::nombre);
    etat.PauseTiming();
    magasin.reset();
    std::filesystem::remove_all(dossier);
    etat.ResumeTiming();
  }
}
BENCHMARK(Reference_EcrireLes20000Fiches)->Iterations(3)->Unit(benchmark::kMillisecond);

void AppliquerTombstones_20000AvecUneSauvegardeToutesLes10ms(benchmark::State& etat) {
  double attenteMax = 0;
  for (auto _ : etat) {
    etat.PauseTiming();
    auto b = std::make_unique<BancSuppressions>();
    etat.ResumeTiming();
    std::atomic<bool> fini = false;
    std::thread sauvegardes([&] {
      while (!fini) {
        const auto debut = std::chrono::steady_clock::now();
        b->magasin->enregistrerFiche("caisse_charges_atelier", json::object{{"tiers_nom", "Pendant"}}, "banc");
        attenteMax = std::max(
            attenteMax, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
    const std::int64_t supprimees = b->magasin->appliquerTombstones(b->tombstones, "banc").valeur();
    fini = true;
    sauvegardes.join();
    if (supprimees != BancSuppressions::nombre) etat.SkipWithError("des fiches sont restées");
    etat.PauseTiming();
    b.reset();
    etat.ResumeTiming();
  }
  etat.counters["attente_max_ms"] = attenteMax;
}
BENCHMARK(AppliquerTombstones_20000AvecUneSauvegardeToutesLes10ms)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
