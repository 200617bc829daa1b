// A child process for the crash test: a principal over the given folder, its store equipped with
// the shop's accounts, sharing on; prints the LAN port and serves until it is killed.
// Usage: partage_enfant <dossier>

#include "lan/banc_partage.hpp"

#include <unistd.h>

#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path dossier(argv[1]);
  tavrin::EnvironnementSysteme environnement;
  auto magasin = tavrin::Magasin::ouvrir(dossier / "donnees", environnement);
  if (!magasin) return 1;
  tavrin::test::equiperBoutique(**magasin);
  tavrin::Pont pont(**magasin, environnement,
                    tavrin::OptionsPont{dossier / "donnees", dossier / "Documents", 0, {}, dossier, {}});
  const auto etat = pont.relais().demarrer(0);
  if (!etat) return 1;
  std::cout << "PORT " << etat->at("port").as_int64() << std::endl;
  for (;;) pause();
}
