// Writes the documentation of the core's operations, generated from the same table as the dispatcher.
// Usage: tavrin-doc-operations [fichier]  (standard output without a file)

#include "appel/appel.hpp"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  const std::string doc = tavrin::documentationDesOperations();
  if (argc < 2) {
    std::cout << doc;
    return 0;
  }
  std::ofstream sortie(argv[1], std::ios::binary);
  sortie << doc;
  return sortie ? 0 : 1;
}
