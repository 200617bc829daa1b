#pragma once
//! Helpers shared by the C++ test suites.

#include "commun/json.hpp"

#include <filesystem>
#include <string>

namespace tavrin::test {

//! Empty when `attendu` is contained in `obtenu` (every member of an expected object present and
//! contained, lists of the same length element by element, other values equal); else where it differs.
std::string difference(const json::value& attendu, const json::value& obtenu, const std::string& chemin = "$");

//! The repository's root folder.
std::filesystem::path racineDuDepot();

//! A program built beside the running test (a child process of a kill test).
std::filesystem::path programmeVoisin(const std::string& nom);

//! A file of the repository, read whole.
std::string lireFichierDuDepot(const std::string& chemin);

//! Any file, read whole; empty when it cannot be read.
std::string lireTexte(const std::filesystem::path& fichier);

}  // namespace tavrin::test
