#include "platform/systeme.hpp"

#include "platform/dossiers.hpp"

#include <cstdlib>
#include <fstream>
#include <thread>

#ifdef _WIN32
#include <shellapi.h>
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>
extern char** environ;
#endif

namespace tavrin {

namespace {

[[maybe_unused]] std::string rognerLigne(std::string texte) {
  while (!texte.empty() && (texte.back() == '\n' || texte.back() == '\r' || texte.back() == ' ')) texte.pop_back();
  return texte;
}

#ifdef _WIN32
std::wstring largeDepuisUtf8(std::string_view texte) {
  if (texte.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring large(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), large.data(), n);
  return large;
}
#endif

}  // namespace

std::string ouvrirAvecLeProgrammeParDefaut(std::string_view cible) {
#ifdef _WIN32
  // ShellExecuteW hands the target to its registered program; no command interpreter reads it.
  const std::wstring large = largeDepuisUtf8(cible);
  const auto code =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", large.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return code > 32 ? std::string() : "code " + std::to_string(code);
#else
  const std::string argument(cible);
  char programme[] = "xdg-open";
  char* arguments[] = {programme, const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  const int code = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, arguments, environ);
  if (code != 0) return std::strerror(code);
  // Reap it in the background so that it leaves no zombie; its outcome is not ours to wait for.
  std::thread([pid] {
    int statut = 0;
    waitpid(pid, &statut, 0);
  }).detach();
  return {};
#endif
}

std::string identifiantMachine() {
#ifdef _WIN32
  wchar_t valeur[256];
  DWORD taille = sizeof valeur;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, valeur, &taille) != ERROR_SUCCESS) {
    return {};
  }
  const int n = WideCharToMultiByte(CP_UTF8, 0, valeur, -1, nullptr, 0, nullptr, nullptr);
  std::string texte(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, valeur, -1, texte.data(), n, nullptr, nullptr);
  return texte;
#else
  for (const char* fichier : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream entree(fichier);
    std::string ligne;
    if (entree && std::getline(entree, ligne) && !rognerLigne(ligne).empty()) return rognerLigne(ligne);
  }
  return {};
#endif
}

std::filesystem::path dossierDocuments() {
#ifdef _WIN32
  if (const wchar_t* profil = _wgetenv(L"USERPROFILE"); profil != nullptr && *profil != L'\0') {
    return std::filesystem::path(profil) / "Documents";
  }
  if (const wchar_t* local = _wgetenv(L"LOCALAPPDATA"); local != nullptr && *local != L'\0') return local;
  return std::filesystem::temp_directory_path();
#else
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents != nullptr && *documents != '\0') {
    return documents;
  }
  if (const char* maison = std::getenv("HOME"); maison != nullptr && *maison != '\0') {
    return std::filesystem::path(maison) / "Documents";
  }
  return baseDonneesLocales();
#endif
}

void releverLimiteDescripteurs() {
#ifndef _WIN32
  rlimit limite{};
  if (getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
    limite.rlim_cur = limite.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limite);
  }
#endif
}

}  // namespace tavrin
