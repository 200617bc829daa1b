/*
 * Wraps the operating-system calls the host needs: opening targets with their default program,
 * reading the machine identifier, finding the documents folder, raising the descriptor limit,
 * telling the user a result, and reaching a parent console. Each function picks Windows or POSIX
 * code at compile time. The firewall path builds the netsh arguments, joins them with Windows
 * quoting, widens the line to UTF-16, and runs an elevated netsh, waiting for its exit code.
 */
#include "platform/systeme.hpp"
#include "commun/fabricant.hpp"

#include "platform/dossiers.hpp"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#ifdef _WIN32
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <cstdio>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <cerrno>
#include <cstring>
// POSIX leaves this declaration to the program; posix_spawnp passes it on so xdg-open inherits the
// same environment.
extern char** environ;
#endif

namespace tavrin {

namespace {

[[maybe_unused]] std::string rognerLigne(std::string texte) {
  while (!texte.empty() && (texte.back() == '\n' || texte.back() == '\r' || texte.back() == ' ')) texte.pop_back();
  return texte;
}

}  // namespace

#ifdef _WIN32
std::wstring largeDepuisUtf8(std::string_view texte) {
  if (texte.empty()) return {};
  // The first call, with a null buffer, returns the needed length in wide characters. The second
  // call fills a string of exactly that size. No terminator is counted because the input length is
  // given.
  const int n = MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), nullptr, 0);
  std::wstring large(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, texte.data(), static_cast<int>(texte.size()), large.data(), n);
  return large;
}
#endif

std::string ouvrirAvecLeProgrammeParDefaut(std::string_view cible) {
#ifdef _WIN32
  // ShellExecuteW hands the target to its registered program; no command interpreter reads it.
  const std::wstring large = largeDepuisUtf8(cible);
  const auto code =
      reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", large.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success with a value above 32; 32 or less is an error code, returned as
  // text.
  return code > 32 ? std::string() : "code " + std::to_string(code);
#else
  const std::string argument(cible);
  char programme[] = "xdg-open";
  // argv needs mutable char*, hence the local array for the program name. The target travels as
  // one argument, so spaces or quotes in it need no escaping.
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
  // RegGetValueW expects the size in bytes, not characters: 512 here for 256 wide characters.
  DWORD taille = sizeof valeur;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                   RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, valeur, &taille) != ERROR_SUCCESS) {
    return {};
  }
  const int n = WideCharToMultiByte(CP_UTF8, 0, valeur, -1, nullptr, 0, nullptr, nullptr);
  // With -1 as the input length, n counts the terminating null, so the string is sized n − 1
  // characters.
  std::string texte(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, valeur, -1, texte.data(), n, nullptr, nullptr);
  return texte;
#else
  for (const char* fichier : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream entree(fichier);
    std::string ligne;
    // Each file is tried in order; the first whose first line is not blank after trimming gives
    // the identifier.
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
  // The limit is raised only when the soft limit is below the hard one; the result of setrlimit is
  // not checked.
  if (getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur < limite.rlim_max) {
    limite.rlim_cur = limite.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limite);
  }
#endif
}

std::string ligneDeCommandeWindows(const std::vector<std::string>& arguments) {
  std::string ligne;
  for (const std::string& argument : arguments) {
    if (!ligne.empty()) ligne += ' ';
    // An argument with no space, tab or quote goes in bare. An empty one is still quoted, or it
    // would vanish from the line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
      ligne += argument;
      continue;
    }
    ligne += '"';
    std::size_t barres = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++barres;
        continue;
      }
      // Backslashes count only before a quote: there each is doubled, and the quote escaped.
      ligne.append(c == '"' ? 2 * barres + 1 : barres, '\\');
      barres = 0;
      ligne += c;
    }
    ligne.append(2 * barres, '\\');  // before the closing quote
    ligne += '"';
  }
  return ligne;
}

namespace {
constexpr std::string_view nomRegle = "TAVRIN Blanvello Pro - partage Wi-Fi";
}

std::vector<std::string> argumentsPareFeu(bool retirer, const std::filesystem::path& programme) {
  std::vector<std::string> arguments{"advfirewall", "firewall", retirer ? "delete" : "add", "rule",
                                     "name=" + std::string(nomRegle)};
  if (!retirer) {
    arguments.insert(
        arguments.end(),
        {"dir=in", "action=allow", "protocol=TCP", "localport=" + std::string(portsPartage), "remoteip=localsubnet",
         "profile=private,domain", "program=" + utf8DepuisChemin(programme), "enable=yes"});
  }
  return arguments;
}

std::string autoriserPartageDansLePareFeu(bool retirer) {
#ifdef _WIN32
  wchar_t programme[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, programme, MAX_PATH);
  // A result of MAX_PATH means the path was cut off, so it is refused like a failure.
  if (n == 0 || n == MAX_PATH) return "Chemin du programme introuvable.";
  const std::wstring parametres = largeDepuisUtf8(ligneDeCommandeWindows(argumentsPareFeu(retirer, programme)));
  SHELLEXECUTEINFOW execution{};
  execution.cbSize = sizeof execution;
  execution.fMask = SEE_MASK_NOCLOSEPROCESS;
  execution.lpVerb = L"runas";  // the administrator's consent, asked by Windows itself
  // By its full path: the folder a shortcut starts in could hold another netsh.exe.
  wchar_t systeme[MAX_PATH];
  const UINT longueur = GetSystemDirectoryW(systeme, MAX_PATH);
  if (longueur == 0 || longueur >= MAX_PATH) return "Dossier système de Windows introuvable.";
  const std::wstring netsh = std::wstring(systeme) + L"\\netsh.exe";
  execution.lpFile = netsh.c_str();
  execution.lpParameters = parametres.c_str();
  execution.nShow = SW_HIDE;
  // A process handle comes back only with SEE_MASK_NOCLOSEPROCESS. A null handle leaves nothing to
  // wait on, so it is reported like a refusal.
  if (ShellExecuteExW(&execution) == 0 || execution.hProcess == nullptr) {
    return "Pare-feu non modifié : l'autorisation d'administrateur a été refusée ou n'a pas pu être demandée.";
  }
  WaitForSingleObject(execution.hProcess, INFINITE);
  // The code starts at 1 so that a failing GetExitCodeProcess reads as a failure, not as success.
  DWORD code = 1;
  GetExitCodeProcess(execution.hProcess, &code);
  CloseHandle(execution.hProcess);
  return code == 0 ? std::string() : "Pare-feu non modifié : netsh a échoué (code " + std::to_string(code) + ").";
#else
  (void)retirer;
  return "Le pare-feu à régler est celui de Windows : rien à faire sur ce système.";
#endif
}

void informer(const std::string& texte, bool erreur) {
#ifdef _WIN32
  MessageBoxW(nullptr, largeDepuisUtf8(texte).c_str(), largeDepuisUtf8(fabricant::produit).c_str(),
              MB_OK | (erreur ? MB_ICONWARNING : MB_ICONINFORMATION));
#else
  (erreur ? std::cerr : std::cout) << texte << std::endl;
#endif
}

void rattacherConsole() {
#ifdef _WIN32
  const HANDLE sortie = GetStdHandle(STD_OUTPUT_HANDLE);
  // Output that already has a known type (a console, a file or a pipe) is kept. Only a missing or
  // unknown handle leads to attaching the parent's console.
  if (sortie != nullptr && sortie != INVALID_HANDLE_VALUE && GetFileType(sortie) != FILE_TYPE_UNKNOWN) return;
  // With no parent console to attach to, stdout and stderr stay as they are.
  if (AttachConsole(ATTACH_PARENT_PROCESS) == 0) return;
  FILE* flux = nullptr;
  freopen_s(&flux, "CONOUT$", "w", stdout);
  freopen_s(&flux, "CONOUT$", "w", stderr);
#endif
}

}  // namespace tavrin
