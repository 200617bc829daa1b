// A child process for the crash test: a LAN server over the given folder, which prints its port and
// serves until it is killed.
// Usage: serveur_wifi_enfant <dossier>

#include "actifs/table.hpp"
#include "lan/boutique.hpp"
#include "lan/serveur_wifi.hpp"

#include <unistd.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  tavrin::EnvironnementSysteme environnement;
  auto runtime = std::make_shared<tavrin::lan::WifiRuntime>(environnement, std::filesystem::path(argv[1]));
  tavrin::lan::ServeurWifi serveur(runtime, {});
  const auto etat =
      serveur.demarrer(0, tavrin::json::serialize(tavrin::test::snapshotBoutique(environnement.maintenantMs())));
  if (!etat) return 1;
  std::cout << "PORT " << etat->at("port").as_int64() << std::endl;
  for (;;) pause();
}
