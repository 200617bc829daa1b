// A child process restores backups and imports packages in a loop and is killed with SIGKILL at
// moments drawn from a seeded generator. After each kill the database opens, its integrity check
// passes, its journal verifies, and every restore is either wholly there or not at all: the
// records of each module table all come from one generation, and there are as many as it wrote.

#include "catalogue/tables.hpp"
#include "commun/contenu.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/enfant.hpp"
#include "commun/environnement_fictif.hpp"
#include "store/magasin.hpp"
#include "store/sqlite.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

namespace tavrin {
namespace {

//! Waits for `rapports` reported restores, then a drawn number of microseconds more so that the
//! kill falls anywhere in what follows, and kills the child. Its output.
std::string lireJusquAuMeurtre(pid_t pid, int lecture, int rapports, int attenteUs) {
  std::string recu;
  char tampon[4096];
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < fin &&
         std::count(recu.begin(), recu.end(), '\n') < static_cast<std::ptrdiff_t>(rapports)) {
    pollfd attente{lecture, POLLIN, 0};
    if (poll(&attente, 1, 100) <= 0) continue;
    const ssize_t n = read(lecture, tampon, sizeof tampon);
    if (n <= 0) break;
    recu.append(tampon, static_cast<std::size_t>(n));
  }
  std::this_thread::sleep_for(std::chrono::microseconds(attenteUs));
  kill(pid, SIGKILL);
  int statut = 0;
  waitpid(pid, &statut, 0);
  for (ssize_t n; (n = read(lecture, tampon, sizeof tampon)) > 0;) recu.append(tampon, static_cast<std::size_t>(n));
  close(lecture);
  return recu;
}

TEST(ArretBrutal, UneRestaurationInterrompueEstToutEntiereOuAbsente) {
  constexpr int toursMax = 400;
  constexpr int toursMin = 100;
  const auto finBudget = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  const auto debut = std::chrono::steady_clock::now();
  test::DossierTemporaire dossier;
  std::mt19937 hasard(20261214);
  long derniere = 0;  // last generation reported as restored
  int tour = 0;
  for (; tour < toursMax && (tour < toursMin || std::chrono::steady_clock::now() < finBudget); ++tour) {
    SCOPED_TRACE("tour " + std::to_string(tour));
    const long premiere = (tour + 1) * 1000L;
    const auto [pid, lecture] =
        test::lancerEnfant(test::programmeVoisin("restaurateur_enfant"),
                           {dossier.chemin().string(), std::to_string(premiere), std::to_string(hasard())});
    const std::string recu =
        lireJusquAuMeurtre(pid, lecture, static_cast<int>(hasard() % 3), static_cast<int>(hasard() % 40'000));
    std::map<long, long> nombres;  // generation → records per table, as the child reported
    std::istringstream lignes(recu);
    for (std::string ligne; std::getline(lignes, ligne);) {
      if (lignes.eof()) break;
      std::istringstream mots(ligne);
      std::string sorte;
      long generation = 0, nombre = 0;
      mots >> sorte >> generation >> nombre;
      if (sorte == "R") {
        nombres[generation] = nombre;
        derniere = generation;
      }
    }

    test::EnvironnementFictif environnement;
    auto ouvert = Magasin::ouvrir(dossier.chemin(), environnement);
    ASSERT_TRUE(ouvert.ok()) << ouvert.erreur();
    auto magasin = std::move(ouvert).valeur();
    {
      sqlite::Connexion connexion(magasin->fichier().string());
      sqlite::Requete controle(connexion, "PRAGMA integrity_check");
      ASSERT_TRUE(controle.ligne());
      ASSERT_EQ(controle.texte(0), "ok");
    }
    const VerificationJournal verification = magasin->verifierJournal().valeur();
    ASSERT_TRUE(verification.intact) << "anomalie à " << verification.anomalieIndex.value_or(-1);
    // Every table holds one generation, whole: the reported one, or the one under way when killed.
    long vue = -1;
    for (std::string_view table : tablesDesModules()) {
      const json::array fiches = magasin->lireFiches(table).valeur();
      long generation = -1, nombre = 0, restaurees = 0;
      for (const json::value& fiche : fiches) {
        const json::value* g = fiche.as_object().if_contains("generation");
        if (g == nullptr) continue;  // a record the imports add
        if (generation == -1) {
          generation = g->as_int64();
          nombre = fiche.at("nombre").as_int64();
        }
        ASSERT_EQ(g->as_int64(), generation) << table;
        ++restaurees;
      }
      if (generation == -1) {
        ASSERT_EQ(derniere, 0) << "table vide après une restauration rapportée : " << table;
        continue;
      }
      // The import between restores may have deleted one restored record of the second table.
      EXPECT_GE(restaurees, nombre - (table == "atelier_machines_repassage" ? 1 : 0)) << table;
      EXPECT_LE(restaurees, nombre) << table;
      if (vue == -1) vue = generation;
      ASSERT_EQ(generation, vue) << "deux restaurations mêlées";
      if (const auto rapportee = nombres.find(generation); rapportee != nombres.end()) {
        EXPECT_EQ(nombre, rapportee->second);
      }
      ASSERT_GE(generation, derniere) << "une restauration rapportée a disparu";
    }
    if (vue != -1) derniere = vue;
  }
  const auto duree = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - debut);
  std::cout << tour << " arrêts brutaux en " << duree.count() << " s\n";
  EXPECT_GE(tour, toursMin);
}

}  // namespace
}  // namespace tavrin
