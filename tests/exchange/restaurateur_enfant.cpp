// A child process for the crash test of restores and imports: restores, one after the other,
// backups whose every record carries the number of its generation, with a package import between
// them, until it is killed. It reports "R {generation} {records}" after each restore returned.
// Usage: restaurateur_enfant <dossier> <premiere generation> <graine>

#include "catalogue/tables.hpp"
#include "commun/environnement.hpp"
#include "exchange/paquet.hpp"
#include "store/magasin.hpp"

#include <unistd.h>

#include <random>
#include <string>

namespace {

void signaler(const std::string& ligne) {
  const std::string texte = ligne + "\n";
  std::size_t ecrit = 0;
  while (ecrit < texte.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, texte.data() + ecrit, texte.size() - ecrit);
    if (n <= 0) _exit(3);
    ecrit += static_cast<std::size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  tavrin::EnvironnementSysteme environnement;
  auto ouvert = tavrin::Magasin::ouvrir(argv[1], environnement);
  if (!ouvert) return 1;
  auto magasin = std::move(ouvert).valeur();
  std::mt19937 hasard(static_cast<unsigned>(std::stoul(argv[3])));
  for (long generation = std::stol(argv[2]);; ++generation) {
    const std::size_t nombre = 200 + hasard() % 400;
    tavrin::json::object contenu;
    for (std::string_view table : tavrin::tablesDesModules()) {
      tavrin::json::array fiches;
      for (std::size_t i = 0; i < nombre; ++i) {
        fiches.push_back(tavrin::json::object{{"id", "g-" + std::to_string(i)},
                                              {"version_enregistrement", 1},
                                              {"generation", generation},
                                              {"nombre", nombre}});
      }
      contenu[table] = std::move(fiches);
    }
    if (!magasin->restaurerSauvegarde(contenu, "enfant").ok()) return 4;
    signaler("R " + std::to_string(generation) + " " + std::to_string(nombre));
    // An import between restores: new records and deletions of the restored ones, each kept
    // or not by itself.
    const std::string paquet =
        R"({"tables": {"depots_tickets_linge": [{"id": "p-)" + std::to_string(generation) +
        R"(", "version_enregistrement": 1}]}, "tombstones": [{"table": "atelier_machines_repassage", "id": "g-0"}]})";
    if (!tavrin::importerPaquet(*magasin, paquet, "enfant").ok()) return 5;
  }
}
