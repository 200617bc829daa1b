// The day's close at a busy workshop's size: a year of 100 000 cash-book movements (500 a day over
// 200 days) beside 100 000 tickets. Each figure stands beside the baseline of reading that day's
// 500 movement texts through the date index, in the same process:
// - preparing the close of one day (its movements parsed and summed by mode, the tickets deposited
//   and handed over that day counted);
// - closing one day (the same reading, the close record numbered and written with its journal entry);
// - saving a movement of an open day, now that every such save asks whether its day is closed.
// Percentiles come out as counters (p50_ms, p99_ms); read the ratios, not the absolute times.

#include "caisse/paiements.hpp"
#include "catalogue/formats.hpp"
#include "commun/environnement_banc.hpp"
#include "commun/mesure.hpp"
#include "commun/tickets.hpp"
#include "store/magasin.hpp"
#include "store/sqlite.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace tavrin;

constexpr int joursDuBanc = 200;
constexpr int mouvementsParJour = 500;
const char* const modes[] = {"Espèces", "MTN Mobile Money", "Airtel Money", "Wave"};

//! Day k of the bench, from 01/01/2026: "JJ/MM/AAAA".
std::string jour(int k) {
  int mois = 1;
  int j = k + 1;
  while (j > joursDansMois(2026, mois)) j -= joursDansMois(2026, mois++);
  return aujourdhuiFr(2026, mois, j);
}

json::object mouvement(int n) {
  const bool entree = n % 5 != 0;
  return {{"id", "m-" + std::to_string(n)},
          {"reference_mvt", "CAI-26-A" + std::to_string(n)},
          {"date_mvt", jour(n / mouvementsParJour)},
          {"type_mouvement",
           entree ? "Entrée — Encaissements comptoir particuliers" : "Sortie — Achats lessives, détachants & housses"},
          {"libelle_operation", "Acompte — ticket DEP-26-A" + std::to_string(n)},
          {"tiers_nom", "Client " + std::to_string(n % 997)},
          {"mode_paiement", modes[n % 4]},
          {"montant_mvt", 500 + (n % 40) * 250},
          {"statut", n % 50 == 0 ? "Annulée" : "Validé"},
          {"version_enregistrement", 1}};
}

struct Banc {
  std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-banc-cloture";
  banc::EnvironnementBanc environnement;
  std::unique_ptr<Magasin> magasin;

  Banc() {
    std::filesystem::remove_all(dossier);
    magasin = std::move(Magasin::ouvrir(dossier, environnement)).valeur();
    banc::remplirTickets(*magasin, 100'000);
    sqlite::Connexion connexion(magasin->fichier().string());
    sqlite::Transaction transaction(connexion);
    sqlite::Requete insertion(connexion, "INSERT INTO caisse_charges_atelier (id, enregistrement) VALUES (?1, ?2)");
    for (int n = 0; n < joursDuBanc * mouvementsParJour; ++n) {
      const json::object fiche = mouvement(n);
      insertion.lier(1, fiche.at("id").get_string()).lier(2, json::serialize(fiche));
      insertion.executer();
    }
    transaction.valider();
    // The store learns the codes in use at its first numbering, once per run: not the close's cost.
    if (!magasin->reserverNumero("clotures_caisse", "01/01/2026")) throw std::runtime_error("numérotation");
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

void Reference_LectureDesMouvementsDuJour(benchmark::State& etat) {
  sqlite::Connexion connexion(banc().magasin->fichier().string());
  sqlite::Requete lecture(connexion, "SELECT enregistrement FROM caisse_charges_atelier WHERE date_mvt = ?1");
  std::size_t octets = 0;
  banc::mesurerUneParUne(etat, 50, [&](int i) {
    lecture.lier(1, jour(i));
    while (lecture.ligne()) octets += lecture.texte(0).size();
    lecture.reinitialiser();
  });
  benchmark::DoNotOptimize(octets);
}
BENCHMARK(Reference_LectureDesMouvementsDuJour)->Iterations(1)->Unit(benchmark::kMillisecond);

void PreparerCloture_500Sur100000(benchmark::State& etat) {
  banc::mesurerUneParUne(etat, 50, [&](int i) {
    if (!banc().magasin->preparerCloture(jour(50 + i))) etat.SkipWithError("préparation");
  });
}
BENCHMARK(PreparerCloture_500Sur100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void CloturerJournee_500Sur100000(benchmark::State& etat) {
  const json::object saisie{{"comptes", {{"Espèces", 0}}}};
  banc::mesurerUneParUne(etat, 50, [&](int i) {
    if (!banc().magasin->cloturerJournee(jour(100 + i), saisie, "gerant")) etat.SkipWithError("clôture");
  });
}
BENCHMARK(CloturerJournee_500Sur100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void EnregistrerMouvementJourOuvert_Sur100000(benchmark::State& etat) {
  banc::mesurerUneParUne(etat, 200, [&](int i) {
    json::object fiche = mouvement(joursDuBanc * mouvementsParJour + i);
    fiche.erase("version_enregistrement");
    fiche["date_mvt"] = jour(150 + i % 40);
    if (!banc().magasin->enregistrerFiche(tableCaisse, fiche, "gerant")) etat.SkipWithError("enregistrement");
  });
}
BENCHMARK(EnregistrerMouvementJourOuvert_Sur100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
