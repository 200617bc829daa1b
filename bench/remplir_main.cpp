// Fills a data folder with realistic deposit tickets, for the interface's large-list checks:
//   remplir-tickets <data folder> <count>
// The folder is the one the program uses under XDG_DATA_HOME (…/TAVRIN/com.tavrin.blanvello).

#include "commun/tickets.hpp"
#include "store/magasin.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class EnvironnementFixe final : public tavrin::Environnement {
 public:
  std::int64_t maintenantMs() override { return 1'797'120'000'000; }
  std::string nouvelUuid() override { return "00000000-0000-4000-8000-000000000000"; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage : remplir-tickets <dossier de données> <nombre>\n");
    return 2;
  }
  EnvironnementFixe environnement;
  auto magasin = tavrin::Magasin::ouvrir(argv[1], environnement);
  if (!magasin) {
    std::fprintf(stderr, "%s\n", magasin.erreur().c_str());
    return 1;
  }
  tavrin::banc::remplirTickets(*magasin.valeur(), std::atoi(argv[2]));
  return 0;
}
