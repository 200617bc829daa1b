// A child process saves and deletes in a loop and is killed with SIGKILL at moments drawn from a
// seeded generator. After each kill the database opens, its integrity check passes, its journal
// verifies, every save the child had reported as returned is there with its version, and every
// ticket's payment has its cash-book movement and every movement its payment. Up to a
// thousand kills, as many as fit in the test's time budget; the outcome never depends on the count.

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

namespace tavrin {
namespace {

//! Reads what the child writes until it has reported `rapports` returned operations, kills it at
//! once (it is then anywhere in its next operation), and reads the rest. Counting reports instead of
//! waiting a time keeps the test the same on a slow machine and under sanitizers.
std::string lireJusquAuMeurtre(pid_t pid, int lecture, int rapports) {
  std::string recu;
  char tampon[4096];
  const auto fin = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  const auto rapportsRecus = [&] {
    int n = 0;
    for (std::size_t p = 0; (p = recu.find('\n', p)) != std::string::npos; ++p) {
      if (p + 1 < recu.size() && (recu[p + 1] == 'S' || recu[p + 1] == 'D')) ++n;
    }
    return n + (recu.rfind("S ", 0) == 0 || recu.rfind("D ", 0) == 0 ? 1 : 0);
  };
  while (std::chrono::steady_clock::now() < fin && rapportsRecus() < rapports) {
    pollfd attente{lecture, POLLIN, 0};
    if (poll(&attente, 1, 100) <= 0) continue;
    const ssize_t n = read(lecture, tampon, sizeof tampon);
    if (n <= 0) break;
    recu.append(tampon, static_cast<std::size_t>(n));
  }
  kill(pid, SIGKILL);
  int statut = 0;
  waitpid(pid, &statut, 0);
  for (ssize_t n; (n = read(lecture, tampon, sizeof tampon)) > 0;) recu.append(tampon, static_cast<std::size_t>(n));
  close(lecture);
  return recu;
}

TEST(ArretBrutal, MilleMeurtresNePerdentAucuneSauvegardeRendue) {
  constexpr int toursMax = 1'000;
  constexpr int toursMin = 50;
  const auto finBudget = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  test::DossierTemporaire dossier;
  std::map<std::string, std::int64_t> versions;  // id → version reported as returned; absent = deleted
  std::mt19937 hasard(20261213);
  int rapportees = 0;
  int demandes = 0;
  int tour = 0;
  for (; tour < toursMax && (tour < toursMin || std::chrono::steady_clock::now() < finBudget); ++tour) {
    SCOPED_TRACE("tour " + std::to_string(tour));
    const auto [pid, lecture] =
        test::lancerEnfant(test::programmeVoisin("ecrivain_enfant"),
                           {dossier.chemin().string(), "t" + std::to_string(tour), std::to_string(hasard())});
    const int rapports = 1 + static_cast<int>(hasard() % 12);
    demandes += rapports;
    const std::string recu = lireJusquAuMeurtre(pid, lecture, rapports);

    std::string enCours;  // the operation under way when the child died, if any
    std::istringstream lignes(recu);
    for (std::string ligne; std::getline(lignes, ligne);) {
      if (lignes.eof()) break;  // a line cut by the kill is not a report
      std::istringstream mots(ligne);
      std::string sorte, id;
      mots >> sorte >> id;
      if (sorte == "I") {
        enCours = id;
      } else if (sorte == "S") {
        mots >> versions[id];
        enCours.clear();
        ++rapportees;
      } else if (sorte == "D") {
        versions.erase(id);
        enCours.clear();
        ++rapportees;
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
    // One read of the whole table per round: what the child reported is there, nothing else of it.
    std::map<std::string, std::int64_t> stockees;
    const json::array fiches = magasin->lireFiches("depots_tickets_linge").valeur();
    for (const json::value& fiche : fiches) {
      stockees[std::string(fiche.at("id").as_string())] = fiche.at("version_enregistrement").as_int64();
    }
    // Money: each payment's movement is there, and each movement's payment.
    std::map<std::string, std::string> paiementsDesMouvements;  // movement id → payment id
    for (const json::value& fiche : fiches) {
      const json::value* paiements = fiche.as_object().if_contains("paiements");
      if (paiements == nullptr) continue;
      for (const json::value& paiement : paiements->as_array()) {
        paiementsDesMouvements[std::string(paiement.at("mouvement").as_string())] = paiement.at("id").as_string();
      }
    }
    const json::array mouvements = magasin->lireFiches("caisse_charges_atelier").valeur();
    ASSERT_EQ(mouvements.size(), paiementsDesMouvements.size());
    for (const json::value& mouvement : mouvements) {
      const auto paiement = paiementsDesMouvements.find(std::string(mouvement.at("id").as_string()));
      ASSERT_NE(paiement, paiementsDesMouvements.end()) << mouvement;
      EXPECT_EQ(mouvement.at("origine").at("paiement").as_string(), paiement->second);
    }
    for (const auto& [id, version] : versions) {
      const auto trouvee = stockees.find(id);
      if (id == enCours) {
        // The last operation may have committed without being reported: one version more, or deleted.
        if (trouvee != stockees.end()) {
          EXPECT_GE(trouvee->second, version);
        }
        continue;
      }
      ASSERT_NE(trouvee, stockees.end()) << id;
      EXPECT_EQ(trouvee->second, version) << id;
    }
    if (!enCours.empty()) {
      const auto trouvee = stockees.find(enCours);
      if (trouvee != stockees.end()) {
        versions[enCours] = trouvee->second;
      } else {
        versions.erase(enCours);
      }
    }
  }
  // Every kill came after the reports it waited for.
  EXPECT_GE(rapportees, demandes);
  std::cout << tour << " arrêts brutaux, " << rapportees << " opérations rapportées\n";
}

}  // namespace
}  // namespace tavrin
