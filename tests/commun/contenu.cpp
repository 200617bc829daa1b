/*
 * Shared test helpers locate the repository root and the folder of the running test binary, and
 * read files whole. They also compare two JSON trees by containment. The comparison walks only the
 * expected tree and returns the path and values of the first difference found, or an empty string.
 */
#include "commun/contenu.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tavrin::test {

// The root is compiled into this file alone, so that the other test files do not depend on where
// the clone lies and a compiler cache serves them to every clone of the machine.
std::filesystem::path racineDuDepot() { return TAVRIN_RACINE; }

// The /proc/self/exe link gives the running binary's path. The folder part is joined with the
// name, so the sibling program must be built beside the test.
std::filesystem::path programmeVoisin(const std::string& nom) {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / nom;
}

// Members present only in obtenu are ignored. Expected members are checked in their own order, and
// the first mismatch ends the walk. Paths build up as "$.key[2].sub".
std::string difference(const json::value& attendu, const json::value& obtenu, const std::string& chemin) {
  if (attendu.is_object()) {
    if (!obtenu.is_object()) return chemin + " : objet attendu, obtenu " + json::serialize(obtenu);
    for (const auto& membre : attendu.get_object()) {
      const json::value* valeur = obtenu.get_object().if_contains(membre.key());
      const std::string sous = chemin + "." + std::string(membre.key());
      if (valeur == nullptr) return sous + " : absent";
      std::string d = difference(membre.value(), *valeur, sous);
      if (!d.empty()) return d;
    }
    return {};
  }
  if (attendu.is_array()) {
    // Lists must match in length exactly; containment applies only inside their elements.
    if (!obtenu.is_array() || obtenu.get_array().size() != attendu.get_array().size()) {
      return chemin + " : liste de " + std::to_string(attendu.get_array().size()) + " attendue, obtenu " +
             json::serialize(obtenu);
    }
    for (std::size_t i = 0; i < attendu.get_array().size(); ++i) {
      std::string d = difference(attendu.get_array()[i], obtenu.get_array()[i], chemin + "[" + std::to_string(i) + "]");
      if (!d.empty()) return d;
    }
    return {};
  }
  // Two numbers are compared as doubles, so 2 and 2.0 are equal although their JSON kinds differ.
  // Any other pair uses plain JSON equality.
  const bool egaux = attendu.is_number() && obtenu.is_number()
                         ? attendu.to_number<double>() == obtenu.to_number<double>()
                         : attendu == obtenu;
  return egaux ? std::string()
               : chemin + " : " + json::serialize(attendu) + " attendu, obtenu " + json::serialize(obtenu);
}

// The path is relative to the repository root, and an unopenable file throws instead of returning
// empty.
std::string lireFichierDuDepot(const std::string& chemin) {
  std::ifstream fichier(racineDuDepot() / chemin, std::ios::binary);
  if (!fichier) throw std::runtime_error("fichier introuvable : " + chemin);
  std::ostringstream contenu;
  contenu << fichier.rdbuf();
  return contenu.str();
}

// A stream that failed to open yields no characters, so an unreadable file gives an empty string.
std::string lireTexte(const std::filesystem::path& fichier) {
  std::ifstream entree(fichier, std::ios::binary);
  return {std::istreambuf_iterator<char>(entree), {}};
}

}  // namespace tavrin::test
