#include "commun/fichier_atomique.hpp"

#include "commun/instants.hpp"

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavrin {

namespace {

bool viderSurDisque(std::FILE* flux) {
  if (std::fflush(flux) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(flux)) == 0;
#else
  return fsync(fileno(flux)) == 0;
#endif
}

}  // namespace

bool remplacerFichier(const std::filesystem::path& fichier, std::string_view contenu) {
  std::error_code erreur;
  std::filesystem::create_directories(fichier.parent_path(), erreur);
  std::filesystem::path provisoire = fichier;
  provisoire += ".provisoire";
#ifdef _WIN32
  std::FILE* flux = _wfopen(provisoire.c_str(), L"wb");
#else
  std::FILE* flux = std::fopen(provisoire.c_str(), "wb");
#endif
  if (flux == nullptr) return false;
  const bool ecrit = std::fwrite(contenu.data(), 1, contenu.size(), flux) == contenu.size() && viderSurDisque(flux);
  if (std::fclose(flux) != 0 || !ecrit) {
    std::filesystem::remove(provisoire, erreur);
    return false;
  }
  std::filesystem::rename(provisoire, fichier, erreur);
  return !erreur;
}

std::optional<std::filesystem::path> mettreDeCote(const std::filesystem::path& fichier, std::int64_t maintenantMs) {
  // "2026-12-13T18:32:26.000Z" → "20261213-183226"
  std::string date;
  for (char c : isoDepuisMs(maintenantMs).substr(0, 19)) {
    if (c == 'T')
      date += '-';
    else if (c != '-' && c != ':')
      date += c;
  }
  std::filesystem::path cible = fichier;
  cible += ".illisible-" + date;
  std::error_code erreur;
  for (int n = 2; std::filesystem::exists(cible, erreur); ++n) {
    cible = fichier;
    cible += ".illisible-" + date + "-" + std::to_string(n);
  }
  std::filesystem::rename(fichier, cible, erreur);
  if (erreur) return std::nullopt;
  return cible;
}

}  // namespace tavrin
