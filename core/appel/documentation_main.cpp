// Writes the files generated from the core's table of operations: their documentation and the
// interface's clients (the host's client from the command table that `tavrin --table-commandes`
// prints, the phones' from the LAN server's route table). A file is rewritten only when its text
// changes, so that nothing rebuilds for nothing.
// Usage:
//   tavrin-doc-operations [fichier]                          documentation (standard output without a file)
//   tavrin-doc-operations --client-coeur fichier|-
//   tavrin-doc-operations --client-hote table.json|- fichier|-
//   tavrin-doc-operations --client-wifi table.json|- fichier|-   (from `tavrin --table-routes-wifi`)

#include "appel/appel.hpp"
#include "appel/clients.hpp"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

std::string lireTout(std::istream& entree) {
  std::ostringstream texte;
  texte << entree.rdbuf();
  return texte.str();
}

//! "-" is the standard output; a file keeps its date when its text is already this one.
int ecrire(const std::string& chemin, const std::string& texte) {
  if (chemin == "-") {
    std::cout << texte;
    return std::cout ? 0 : 1;
  }
  {
    std::ifstream existant(chemin, std::ios::binary);
    if (existant && lireTout(existant) == texte) return 0;
  }
  std::ofstream sortie(chemin, std::ios::binary);
  sortie << texte;
  return sortie ? 0 : 1;
}

int ecrireResultat(const tavrin::Resultat<std::string>& texte, const std::string& chemin) {
  if (!texte) {
    std::cerr << texte.erreur() << "\n";
    return 1;
  }
  return ecrire(chemin, texte.valeur());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string option = argc > 1 ? argv[1] : "";
  if (option == "--client-coeur" && argc == 3) return ecrireResultat(tavrin::clientDuCoeur(), argv[2]);
  if ((option == "--client-hote" || option == "--client-wifi") && argc == 4) {
    const std::string source = argv[2];
    std::string table;
    if (source == "-") {
      table = lireTout(std::cin);
    } else {
      std::ifstream entree(source, std::ios::binary);
      if (!entree) {
        std::cerr << "Table illisible : " << source << "\n";
        return 1;
      }
      table = lireTout(entree);
    }
    return ecrireResultat(option == "--client-hote" ? tavrin::clientDeLHote(table) : tavrin::clientWifi(table),
                          argv[3]);
  }
  if (option.rfind("--", 0) == 0) {
    std::cerr << "Usage : tavrin-doc-operations [fichier] | --client-coeur fichier | --client-hote table fichier | "
                 "--client-wifi table fichier\n";
    return 2;
  }
  const std::string doc = tavrin::documentationDesOperations();
  return argc < 2 ? ecrire("-", doc) : ecrire(argv[1], doc);
}
