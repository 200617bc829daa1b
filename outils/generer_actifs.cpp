// Build tool: compresses the interface's files with Brotli into a C++ source holding the asset
// table that the host serves. Usage:
//   generer_actifs <sortie.cpp> <chemin-de-page>=<fichier> …
// The output is rewritten only when it changes, so that an unchanged interface relinks nothing.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One asset as given on the command line: the page path it is served under and its uncompressed
// bytes, whose size is written into the table beside the compressed data.
struct Entree {
  std::string chemin;
  std::string octets;
};

std::string lire(const std::string& fichier) {
  std::ifstream entree(fichier, std::ios::binary);
  if (!entree) throw std::runtime_error("lecture impossible : " + fichier);
  return {std::istreambuf_iterator<char>(entree), std::istreambuf_iterator<char>()};
}

std::string compresser(const std::string& octets) {
  std::string sortie(BrotliEncoderMaxCompressedSize(octets.size()) + 16, '\0');
  std::size_t taille = sortie.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, octets.size(),
                             reinterpret_cast<const uint8_t*>(octets.data()), &taille,
                             reinterpret_cast<uint8_t*>(sortie.data()))) {
    throw std::runtime_error("compression Brotli impossible");
  }
  sortie.resize(taille);
  return sortie;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc < 2) throw std::runtime_error("usage : generer_actifs <sortie.cpp> <chemin>=<fichier>…");
    std::vector<Entree> entrees;
    // Each argument is split at its first '=', so the file path may itself contain '='; the page
    // path must begin with '/'.
    for (int i = 2; i < argc; ++i) {
      const std::string argument = argv[i];
      const std::size_t egal = argument.find('=');
      if (egal == std::string::npos || argument[0] != '/') throw std::runtime_error("argument invalide : " + argument);
      entrees.push_back({argument.substr(0, egal), lire(argument.substr(egal + 1))});
    }
    std::sort(entrees.begin(), entrees.end(), [](const Entree& a, const Entree& b) { return a.chemin < b.chemin; });

    std::ostringstream code;
    code << "// généré par outils/generer_actifs : ne pas modifier\n#include \"actifs/table.hpp\"\n\n"
         << "namespace tavrin::actifs {\nnamespace {\n";
    for (std::size_t i = 0; i < entrees.size(); ++i) {
      const std::string compresse = compresser(entrees[i].octets);
      code << "constexpr unsigned char donnees" << i << "[] = {";
      for (std::size_t k = 0; k < compresse.size(); ++k) {
        // The cast through unsigned char keeps bytes of 0x80 and above from printing negative:
        // 0xE9 is written 233, not -23.
        code << (k % 24 == 0 ? "\n" : "") << static_cast<unsigned>(static_cast<unsigned char>(compresse[k])) << ",";
      }
      code << "};\n";
    }
    code << "constexpr Entree entrees[] = {\n";
    for (std::size_t i = 0; i < entrees.size(); ++i) {
      // Each table entry holds the page path, the compressed array, its size in bytes and the
      // uncompressed size.
      code << "  {\"" << entrees[i].chemin << "\", donnees" << i << ", sizeof donnees" << i << ", "
           << entrees[i].octets.size() << "},\n";
    }
    code << "};\n}  // namespace\n\nstd::span<const Entree> table() { return entrees; }\n\n}  // namespace "
            "tavrin::actifs\n";

    const std::string texte = code.str();
    std::string ancien;
    try {
      ancien = lire(argv[1]);
    } catch (...) {
    }
    // An absent earlier output leaves ancien empty, so a first run always writes; otherwise
    // identical text leaves the file and its timestamp untouched.
    if (ancien != texte) {
      std::ofstream sortie(argv[1], std::ios::binary);
      sortie << texte;
      if (!sortie) throw std::runtime_error(std::string("écriture impossible : ") + argv[1]);
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "generer_actifs : " << e.what() << "\n";
    return 1;
  }
}
