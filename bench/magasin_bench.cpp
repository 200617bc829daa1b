// The store at a busy workshop's size, each figure beside a baseline run on the same file:
// - one save (record + tombstone clean-up + journal entry) on a table of 100 000 records, against a
//   bare SQLite insert-and-commit of the same row, and the save of a ticket of 50 lines beside it;
// - a new ticket saved with its advance (ticket, cash-book movement, two journal entries), beside
//   the same new ticket saved unpaid;
// - verifierJournal over 1 000 000 entries, against hashing the same texts without the database;
// - reading and parsing the 100 000 records of one table, against reading their texts only.
// Percentiles come out as counters (p50_ms, p99_ms); read the ratios, not the absolute times.

#include "commun/crypto.hpp"
#include "commun/environnement.hpp"
#include "commun/environnement_banc.hpp"
#include "commun/instants.hpp"
#include "commun/mesure.hpp"
#include "commun/tickets.hpp"
#include "store/magasin.hpp"
#include "store/sqlite.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

namespace {

using namespace tavrin;
constexpr std::string_view table = "depots_tickets_linge";

using banc::EnvironnementBanc;

//! A database with 100 000 tickets and 1 000 000 chained journal entries, filled once, in bulk.
struct Banc {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-banc-magasin";
  EnvironnementBanc environnement;
  std::unique_ptr<Magasin> magasin;

  Banc() {
    std::filesystem::remove_all(dossier);
    magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
    banc::remplirTickets(*magasin, 100'000);
    sqlite::Connexion connexion(magasin->fichier().string());
    sqlite::Transaction transaction(connexion);
    sqlite::Requete journal(connexion,
                            "INSERT INTO journal (id, horodatage, utilisateur, action, cible, details, hash_precedent, "
                            "hash_courant) VALUES (?1, ?2, 'proprietaire', 'MODIFICATION', ?3, 'version=2', ?4, ?5)");
    CalculSha256 sha;
    std::string precedent(64, '0');
    for (int n = 0; n < 1'000'000; ++n) {
      const std::string horodatage = isoDepuisMs(1'797'000'000'000 + n);
      const std::string cible = "depots_tickets_linge:f-" + std::to_string(n % 100'000);
      std::string courant =
          sha.hex({precedent, "|", horodatage, "|", "proprietaire", "|", "MODIFICATION", "|", cible, "|", "version=2"});
      journal.lier(1, "j-" + std::to_string(n)).lier(2, horodatage).lier(3, cible).lier(4, precedent).lier(5, courant);
      journal.executer();
      precedent = std::move(courant);
    }
    transaction.valider();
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

void Reference_InsertionEtCommitSqlite(benchmark::State& etat) {
  sqlite::Connexion connexion(banc().magasin->fichier().string());
  connexion.executer("PRAGMA synchronous=FULL");
  sqlite::Requete insertion(connexion,
                            "INSERT OR REPLACE INTO depots_tickets_linge (id, enregistrement) VALUES (?1, ?2)");
  banc::mesurerUneParUne(etat, 500, [&](int i) {
    const json::object fiche = banc::ticket(200'000 + i);
    sqlite::Transaction transaction(connexion);
    insertion.lier(1, fiche.at("id").get_string()).lier(2, json::serialize(fiche));
    insertion.executer();
    transaction.valider();
  });
}
BENCHMARK(Reference_InsertionEtCommitSqlite)->Iterations(1)->Unit(benchmark::kMillisecond);

void EnregistrerFiche_Sur100000(benchmark::State& etat) {
  banc::mesurerUneParUne(etat, 500, [&](int i) {
    json::object fiche = banc::ticket(i * 97 % 100'000);
    fiche.erase("op_uuid");
    if (!banc().magasin->enregistrerFiche(table, fiche, "proprietaire")) etat.SkipWithError("enregistrement");
  });
}
BENCHMARK(EnregistrerFiche_Sur100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// A ticket of 50 lines, against the one-line save above: the lines' rule and the bigger record.
void EnregistrerFiche_CinquanteLignes_Sur100000(benchmark::State& etat) {
  banc::mesurerUneParUne(etat, 500, [&](int i) {
    json::object fiche = banc::avecLignes(banc::ticket(i * 89 % 100'000), 50);
    fiche.erase("op_uuid");
    if (!banc().magasin->enregistrerFiche(table, fiche, "proprietaire")) etat.SkipWithError("enregistrement");
  });
}
BENCHMARK(EnregistrerFiche_CinquanteLignes_Sur100000)->Iterations(1)->Unit(benchmark::kMillisecond);

//! A new ticket at the counter, unpaid, as the baseline of the one below.
json::object nouveauTicket(std::string_view prefixe, int i) {
  json::object fiche = banc::ticket(i);
  for (std::string_view cle : {"op_uuid", "version_enregistrement", "montant_verse", "reste_a_payer"}) fiche.erase(cle);
  fiche["id"] = std::string(prefixe) + std::to_string(i);
  fiche["statut"] = "Reçu — À trier";
  return fiche;
}

// The same ticket unpaid and with its advance (the payment settled, its cash-book movement and
// journal entry written in the same transaction), one after the other: the disk and the machine's
// other work weigh on both alike, and the ratio of their medians is the payment's own cost.
void EnregistrerNouveauTicket_SansPuisAvecPaiement_Sur100000(benchmark::State& etat) {
  std::vector<double> sans;
  std::vector<double> avec;
  const auto mesurer = [](std::vector<double>& durees, auto&& enregistrer) {
    const auto debut = std::chrono::steady_clock::now();
    const bool ok = enregistrer();
    durees.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
    return ok;
  };
  for (auto _ : etat) {
    for (int i = 0; i < 500; ++i) {
      json::object paye = nouveauTicket("avec-", i);
      paye["paiements"] =
          json::array{json::object{{"id", "p-" + std::to_string(i)}, {"montant", 250}, {"mode", "Espèces"}}};
      const bool ok =
          mesurer(sans, [&] { return banc().magasin->enregistrerFiche(table, nouveauTicket("sans-", i), "p").ok(); }) &&
          mesurer(avec, [&] { return banc().magasin->enregistrerFiche(table, paye, "p").ok(); });
      if (!ok) etat.SkipWithError("enregistrement");
    }
  }
  const auto mediane = [](std::vector<double>& d) {
    std::sort(d.begin(), d.end());
    return d[d.size() / 2];
  };
  etat.counters["p50_sans_ms"] = mediane(sans);
  etat.counters["p50_avec_ms"] = mediane(avec);
  etat.counters["rapport"] = mediane(avec) / mediane(sans);
}
BENCHMARK(EnregistrerNouveauTicket_SansPuisAvecPaiement_Sur100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void Reference_HachageDUnMillionDeTextes(benchmark::State& etat) {
  CalculSha256 sha;
  for (auto _ : etat) {
    std::string precedent(64, '0');
    for (int n = 0; n < 1'000'000; ++n) {
      precedent = sha.hex({precedent, "|", "2026-12-13T00:00:00.000Z", "|proprietaire|MODIFICATION|",
                           "depots_tickets_linge:f-12345", "|", "version=2"});
    }
    benchmark::DoNotOptimize(precedent);
  }
}
BENCHMARK(Reference_HachageDUnMillionDeTextes)->Iterations(1)->Unit(benchmark::kMillisecond);

void VerifierJournal_UnMillion(benchmark::State& etat) {
  for (auto _ : etat) {
    const VerificationJournal v = banc().magasin->verifierJournal().valeur();
    if (!v.intact || v.total < 1'000'000) etat.SkipWithError("journal");
  }
}
BENCHMARK(VerifierJournal_UnMillion)->Iterations(3)->Unit(benchmark::kMillisecond);

void Reference_LectureDesTextes100000(benchmark::State& etat) {
  sqlite::Connexion connexion(banc().magasin->fichier().string());
  for (auto _ : etat) {
    sqlite::Requete lecture(connexion, "SELECT enregistrement FROM depots_tickets_linge");
    std::size_t octets = 0;
    while (lecture.ligne()) octets += lecture.texte(0).size();
    benchmark::DoNotOptimize(octets);
  }
}
BENCHMARK(Reference_LectureDesTextes100000)->Iterations(3)->Unit(benchmark::kMillisecond);

void LireFiches_100000(benchmark::State& etat) {
  for (auto _ : etat) {
    auto fiches = banc().magasin->lireFiches(table);
    if (!fiches || fiches->size() < 100'000) etat.SkipWithError("lecture");
  }
}
BENCHMARK(LireFiches_100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
