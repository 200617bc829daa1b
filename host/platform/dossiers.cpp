/*
 * Resolves the per-user folders the program stores data under from environment variables, falling
 * back to the temporary folder, and converts paths to and from UTF-8 text. variable turns an unset
 * or empty variable into an empty path, which baseDonneesLocales treats as absent. dossierDonnees
 * appends the product's folders to that base but does not create them.
 */
#include "platform/dossiers.hpp"
#include "commun/fabricant.hpp"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tavrin {

namespace {

#ifdef _WIN32
std::filesystem::path variable(const wchar_t* nom) {
  const wchar_t* valeur = _wgetenv(nom);
  return valeur != nullptr && *valeur != L'\0' ? std::filesystem::path(valeur) : std::filesystem::path();
}
#else
std::filesystem::path variable(const char* nom) {
  const char* valeur = std::getenv(nom);
  return valeur != nullptr && *valeur != '\0' ? std::filesystem::path(valeur) : std::filesystem::path();
}
#endif

}  // namespace

std::filesystem::path baseDonneesLocales() {
#ifdef _WIN32
  std::filesystem::path base = variable(L"LOCALAPPDATA");
  return base.empty() ? std::filesystem::temp_directory_path() : base;
#else
  std::filesystem::path base = variable("XDG_DATA_HOME");
  if (!base.empty()) return base;
  const std::filesystem::path maison = variable("HOME");
  return maison.empty() ? std::filesystem::temp_directory_path() : maison / ".local" / "share";
#endif
}

std::filesystem::path cheminDepuisUtf8(std::string_view texte) {
  // Building from a u8string makes the path read the bytes as UTF-8 rather than in the native
  // narrow encoding, which on Windows is the ANSI code page.
  return std::filesystem::path(std::u8string(texte.begin(), texte.end()));
}

std::string utf8DepuisChemin(const std::filesystem::path& chemin) {
  const std::u8string texte = chemin.u8string();
  return std::string(texte.begin(), texte.end());
}

std::filesystem::path dossierDonnees() {
  return baseDonneesLocales() / "TAVRIN" / std::string(fabricant::identifiantPaquet);
}

}  // namespace tavrin
