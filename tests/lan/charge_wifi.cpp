// Load test of the LAN server on loopback: phones poll the copy every 4 s and send changes, while
// the principal pulls every 2 s, applies what it pulled and pushes a fresh copy. At the end every
// accepted change must have been handed over exactly once and no request may have failed.
// Usage: charge_wifi [seconds = 300] [phones = 50]

#include "actifs/table.hpp"
#include "commun/client_http.hpp"
#include "commun/environnement_fictif.hpp"
#include "lan/boutique.hpp"
#include "lan/serveur_wifi.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

using namespace tavrin;
using Horloge = std::chrono::steady_clock;

// Results shared by every phone thread; each write takes verrou, and the main thread reads them
// only after all threads are joined.
struct Bilan {
  std::mutex verrou;
  std::map<std::string, std::vector<double>> latences;  // route → ms
  std::set<std::string> acceptees;
  std::vector<std::string> erreurs;
  std::size_t redemandees = 0;  //!< whole copies the principal asked to ask again (its bound on copies in flight)

  void noter(const std::string& route, double ms) {
    std::lock_guard v(verrou);
    latences[route].push_back(ms);
  }
  void erreur(const std::string& texte) {
    std::lock_guard v(verrou);
    erreurs.push_back(texte);
  }
};

// One phone's HTTP side: it builds a raw request, times it under a route label, and records its
// latency or its failure in the shared Bilan.
struct Client {
  std::uint16_t port;
  Bilan& bilan;

  test::ReponseLue envoyer(const std::string& route, const std::string& methode, const std::string& chemin,
                           const std::string& corps, const std::string& jeton, bool plusTardPermis = false) {
    std::string requete = methode + " " + chemin + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (!jeton.empty()) requete += "Authorization: Bearer " + jeton + "\r\n";
    requete += "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps;
    const auto debut = Horloge::now();
    test::ReponseLue lue;
    // A socket or parse failure is recorded as an error and returns an empty ReponseLue, so the
    // caller's code checks see no 200.
    try {
      lue = test::lireReponse(test::envoyerBrut(port, requete));
    } catch (const std::exception& e) {
      bilan.erreur(route + " : " + e.what());
      return lue;
    }
    bilan.noter(route, std::chrono::duration<double, std::milli>(Horloge::now() - debut).count());
    // A 503 counts as an error unless the caller allows a later retry, as the snapshot poll does;
    // login and mutate pass false, so a 503 there is an error.
    if (lue.code == 503 && plusTardPermis) {
      std::lock_guard v(bilan.verrou);
      ++bilan.redemandees;
    } else if (lue.code != 200) {
      bilan.erreur(route + " " + std::to_string(lue.code) + " " + lue.corps.substr(0, 200));
    }
    return lue;
  }
};

void telephone(int numero, std::uint16_t port, Horloge::time_point fin, Bilan& bilan) {
  Client client{port, bilan};
  // Seeded with the phone's number, so each phone makes the same choices from one run to the next.
  std::mt19937 hasard(static_cast<unsigned>(numero));
  const auto connexion =
      client.envoyer("login", "POST", "/api/wifi/login",
                     json::serialize(json::object{{"identifiant", "moussa"},
                                                  {"pin_hash_hex", test::pinMoussa},
                                                  {"device_label", "Téléphone " + std::to_string(numero)}}),
                     {});
  if (connexion.code != 200) return;
  const std::string jeton(json::parse(connexion.corps).at("token").as_string());
  std::map<std::string, std::int64_t> versions;  // own records → last version seen
  auto prochainInstantane = Horloge::now();
  for (int n = 0; Horloge::now() < fin; ++n) {
    if (Horloge::now() >= prochainInstantane) {
      // A phone asked to come back for its copy does so shortly, as the phone's page does.
      const bool plusTard = client.envoyer("snapshot", "GET", "/api/wifi/snapshot", {}, jeton, true).code == 503;
      prochainInstantane = Horloge::now() + (plusTard ? std::chrono::milliseconds(250) : std::chrono::seconds(4));
    }
    // op is unique per phone and per turn, for example p7-op3 for phone 7's fourth turn. ids
    // repeat among 20 per phone (p7-0 to p7-19), so later turns update or delete records this
    // phone made.
    const std::string op = "p" + std::to_string(numero) + "-op" + std::to_string(n);
    const std::string id = "p" + std::to_string(numero) + "-" + std::to_string(hasard() % 20);
    json::object corps{{"table", "depots_tickets_linge"}, {"op_uuid", op}};
    // Only a record this phone has seen accepted can be deleted, about one turn in five. An upsert
    // on a known record carries the last version seen, so it goes through the version check.
    const bool suppression = versions.count(id) != 0 && hasard() % 5 == 0;
    if (suppression) {
      corps["type"] = "delete";
      corps["id"] = id;
    } else {
      corps["type"] = "upsert";
      corps["record"] = {{"id", id}, {"designation", "Lot " + std::to_string(n)}, {"quantite", n}};
      if (versions.count(id) != 0) corps["base_version"] = versions[id];
    }
    const std::string texte = json::serialize(corps);
    const auto reponse = client.envoyer("mutate", "POST", "/api/wifi/mutate", texte, jeton);
    if (reponse.code == 200) {
      const json::object lu = json::parse(reponse.corps).as_object();
      // A fresh op_uuid answered as idempotent would mean the server matched it to another change.
      if (lu.contains("idempotent")) bilan.erreur("changement neuf vu comme déjà appliqué : " + op);
      {
        std::lock_guard v(bilan.verrou);
        bilan.acceptees.insert(op);
      }
      if (suppression) {
        versions.erase(id);
      } else {
        // The version the server returns becomes this id's next base_version.
        versions[id] = lu.at("record").at("version_enregistrement").as_int64();
      }
      // A retry of the same change, as a phone sends after a lost answer: answered, never applied twice.
      if (hasard() % 10 == 0) {
        const auto encore = client.envoyer("mutate", "POST", "/api/wifi/mutate", texte, jeton);
        if (encore.code == 200 && !json::parse(encore.corps).as_object().contains("idempotent")) {
          bilan.erreur("nouvel envoi appliqué deux fois : " + op);
        }
      }
    }
    // Waits between 500 and 1499 ms, so each phone sends roughly one change a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + hasard() % 1000));
  }
}

//! The principal: pulls, applies to its own tables, confirms, and pushes a fresh copy.
std::size_t tirerEtAppliquer(lan::WifiRuntime& runtime, std::map<std::string, int>& remises,
                             std::map<std::string, json::object>& fiches) {
  // Pull, apply, confirm, persist and push all run under the runtime's lock, the same one the
  // server's state is read under elsewhere.
  std::lock_guard verrou(runtime.verrou);
  const json::object tirage = lan::tirerMutations(runtime.etat, runtime.maintenantMs());
  std::vector<std::string> ops;
  for (const json::value& changement : tirage.at("mutations").as_array()) {
    const json::object& c = changement.as_object();
    ops.emplace_back(c.at("op_uuid").as_string());
    // remises counts how often each op is handed over; the final check wants exactly 1 for every
    // accepted op.
    ++remises[ops.back()];
    if (c.at("type") == "delete") {
      fiches.erase(std::string(c.at("id").as_string()));
    } else {
      fiches[std::string(c.at("record").at("id").as_string())] = c.at("record").as_object();
    }
  }
  // Only the ops just pulled are confirmed, and then the state is persisted, before the fresh copy
  // is pushed.
  lan::confirmerMutations(runtime.etat, ops);
  lan::persisterEtat(runtime);
  json::array table;
  for (const auto& [id, fiche] : fiches) table.emplace_back(fiche);
  // The pushed copy is rebuilt from fiches: the latest pulled version of each record, with deleted
  // ids already erased.
  lan::appliquerSnapshot(runtime.etat, {{"tables", {{"depots_tickets_linge", std::move(table)}}}});
  return ops.size();
}

double quantile(std::vector<double> valeurs, double q) {
  if (valeurs.empty()) return 0;
  std::sort(valeurs.begin(), valeurs.end());
  return valeurs[std::min(valeurs.size() - 1, static_cast<std::size_t>(q * static_cast<double>(valeurs.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  // With no arguments the run lasts 300 seconds with 50 phones.
  const int secondes = argc > 1 ? std::stoi(argv[1]) : 300;
  const int telephones = argc > 2 ? std::stoi(argv[2]) : 50;
  const std::filesystem::path dossier = std::filesystem::temp_directory_path() / "tavrin-charge-wifi";
  // Emptying the folder first keeps the runtime from loading a state file left by an earlier run.
  std::filesystem::remove_all(dossier);
  test::EnvironnementFictif horloge;  // sessions never idle out: the test is about the queue
  auto runtime = std::make_shared<lan::WifiRuntime>(horloge, dossier);
  // An empty FichiersInterface is passed because only the /api/wifi routes are exercised.
  lan::ServeurWifi serveur(runtime, {});
  const auto etat = serveur.demarrer(0, json::serialize(test::snapshotBoutique(horloge.maintenantMs())));
  if (!etat) {
    std::fprintf(stderr, "%s\n", etat.erreur().c_str());
    return 1;
  }
  const auto port = static_cast<std::uint16_t>(etat->at("port").as_int64());
  std::printf("Charge : %d téléphones pendant %d s sur le port %u\n", telephones, secondes, port);

  Bilan bilan;
  const auto fin = Horloge::now() + std::chrono::seconds(secondes);
  std::vector<std::thread> fils;
  // Each thread gets its number, the shared port and deadline, and Bilan by reference.
  for (int i = 0; i < telephones; ++i) fils.emplace_back(telephone, i, port, fin, std::ref(bilan));
  std::map<std::string, int> remises;
  std::map<std::string, json::object> fiches;
  std::vector<double> tirages;
  // The main thread plays the principal: it pulls every 2 s and times each pull.
  while (Horloge::now() < fin) {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto debut = Horloge::now();
    tirerEtAppliquer(*runtime, remises, fiches);
    tirages.push_back(std::chrono::duration<double, std::milli>(Horloge::now() - debut).count());
  }
  for (std::thread& fil : fils) fil.join();
  // One last pull after every phone has stopped collects changes accepted since the previous tick,
  // so they are not counted as lost.
  tirerEtAppliquer(*runtime, remises, fiches);
  serveur.arreter();
  std::filesystem::remove_all(dossier);

  std::size_t manquantes = 0;
  std::size_t doubles = 0;
  // manquantes counts changes accepted but never handed over, and doubles counts changes handed
  // over more than once; inconnues below counts changes handed over that no phone saw accepted.
  for (const std::string& op : bilan.acceptees) {
    const auto trouvee = remises.find(op);
    if (trouvee == remises.end())
      ++manquantes;
    else if (trouvee->second != 1)
      ++doubles;
  }
  const std::size_t inconnues =
      std::count_if(remises.begin(), remises.end(), [&](const auto& r) { return bilan.acceptees.count(r.first) == 0; });
  for (const auto& [route, latences] : bilan.latences) {
    std::printf("%-9s %7zu requêtes  p50 %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", route.c_str(), latences.size(),
                quantile(latences, 0.5), quantile(latences, 0.99), quantile(latences, 1.0));
  }
  std::printf("tirage    %7zu fois      p50 %7.2f ms  p99 %7.2f ms\n", tirages.size(), quantile(tirages, 0.5),
              quantile(tirages, 0.99));
  std::printf(
      "changements acceptés %zu, remis %zu ; perdus %zu, remis deux fois %zu, inconnus %zu ; erreurs %zu ; copies "
      "redemandées %zu\n",
      bilan.acceptees.size(), remises.size(), manquantes, doubles, inconnues, bilan.erreurs.size(), bilan.redemandees);
  for (std::size_t i = 0; i < std::min<std::size_t>(bilan.erreurs.size(), 10); ++i) {
    std::printf("  %s\n", bilan.erreurs[i].c_str());
  }
  // Success also needs at least one accepted change, so a run where every login failed does not
  // pass.
  return manquantes == 0 && doubles == 0 && inconnues == 0 && bilan.erreurs.empty() && !bilan.acceptees.empty() ? 0 : 1;
}
