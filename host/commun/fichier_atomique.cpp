/*
 * Writes a file's new bytes under a hidden, randomly suffixed name in the same folder, forces them
 * to the disk, then renames them over the target, so the target holds either all of the old
 * content or all of the new. remplacerFichier keeps only whether that worked. mettreDeCote renames
 * an unreadable file to a dated name that no existing file takes, so a later write cannot
 * overwrite it.
 */
#include "commun/fichier_atomique.hpp"

#include "commun/crypto.hpp"
#include "commun/instants.hpp"

#include <cerrno>
#include <system_error>

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavrin {

namespace {

// fflush only hands the stdio buffer to the system; _commit or fsync then pushes it to the device,
// so the rename below never lands before the data.
bool viderSurDisque(std::FILE* flux) {
  if (std::fflush(flux) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(flux)) == 0;
#else
  return fsync(fileno(flux)) == 0;
#endif
}

}  // namespace

Resultat<bool> ecrireFichierAtomique(const std::filesystem::path& fichier, std::string_view octets) {
  const auto raison = [](int numero) { return std::error_code(numero, std::generic_category()).message(); };
  std::error_code erreur;
  std::filesystem::create_directories(fichier.parent_path(), erreur);
  if (erreur) return Erreur{"Création dossier impossible : " + erreur.message()};
  // Hidden and unique: never shown beside the user's files, never shared by two writers.
  std::filesystem::path provisoire = fichier.parent_path();
  // The leading dot hides the file, e.g. "notes.json" becomes ".notes.json".
  provisoire /= std::filesystem::path(u8".") += fichier.filename();
  // Takes at most eight characters of the random token, e.g. ".notes.json.ab12cd34".
  provisoire += "." + jetonAleatoire().substr(0, 8);
#ifdef _WIN32
  std::FILE* flux = _wfopen(provisoire.c_str(), L"wb");
#else
  std::FILE* flux = std::fopen(provisoire.c_str(), "wb");
#endif
  if (flux == nullptr) return Erreur{"Écriture fichier impossible : " + raison(errno)};
  bool ecrit = std::fwrite(octets.data(), 1, octets.size(), flux) == octets.size() && viderSurDisque(flux);
  // errno is read at once, before fclose can change it.
  int numero = ecrit ? 0 : errno;
  // A close failure counts only when the write succeeded, so the message gives the first failure's
  // reason.
  if (std::fclose(flux) != 0 && ecrit) {
    ecrit = false;
    numero = errno;
  }
  if (!ecrit) {
    std::filesystem::remove(provisoire, erreur);
    return Erreur{"Écriture fichier impossible : " + raison(numero)};
  }
  std::filesystem::rename(provisoire, fichier, erreur);
  if (erreur) {
    // The message is built first because the remove below reuses and overwrites erreur.
    const std::string message = "Écriture fichier impossible : " + erreur.message();
    std::filesystem::remove(provisoire, erreur);
    return Erreur{message};
  }
  return true;
}

bool remplacerFichier(const std::filesystem::path& fichier, std::string_view contenu) {
  return ecrireFichierAtomique(fichier, contenu).ok();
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
  // Tries "-2", "-3" and so on until a name is free; if exists itself fails, it returns false and
  // the current name is used.
  for (int n = 2; std::filesystem::exists(cible, erreur); ++n) {
    cible = fichier;
    cible += ".illisible-" + date + "-" + std::to_string(n);
  }
  std::filesystem::rename(fichier, cible, erreur);
  if (erreur) return std::nullopt;
  return cible;
}

}  // namespace tavrin
