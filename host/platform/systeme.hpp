#pragma once
//! What the host asks of the operating system beyond files: opening a file or a link with its
//! default program, the machine identifier, the user's documents folder.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! Opens a file path or a link with the user's default program, without any shell: ShellExecuteW
//! on Windows, xdg-open with an argument vector on Linux. Does not wait. Empty on success, else the
//! system's description of the failure.
std::string ouvrirAvecLeProgrammeParDefaut(std::string_view cible);

//! The machine identifier (MachineGuid on Windows, /etc/machine-id on Linux); empty when unreadable.
std::string identifiantMachine();

//! Windows: %USERPROFILE%\Documents, else %LOCALAPPDATA%, else the temporary folder. Linux:
//! $XDG_DOCUMENTS_DIR, else ~/Documents, else the XDG data base, else the temporary folder.
std::filesystem::path dossierDocuments();

//! Raises the process's soft limit of open descriptors to its hard limit (Linux; nothing to do on
//! Windows), so that the servers' connection caps, not the system's default, bound what clients hold.
void releverLimiteDescripteurs();

//! One command line from its arguments, each quoted the way Windows programs split them again
//! (CommandLineToArgvW): spaces, tabs and quotes inside an argument, and backslashes before them.
std::string ligneDeCommandeWindows(const std::vector<std::string>& arguments);

//! Tells the person a result: a message box on Windows (a windowed program has no console), the
//! standard output or error on Linux.
void informer(const std::string& texte, bool erreur);

//! A windowed program started from a console writes its --help and --version there (Windows;
//! nothing to do on Linux, or when its output already goes to a file or a pipe).
void rattacherConsole();

//! The LAN server's ports, as the firewall rule opens them.
inline constexpr std::string_view portsPartage = "47820-47829";
//! The arguments of netsh that add (or remove) the firewall rule letting the team's phones reach
//! the LAN server: inbound TCP on its ports, for this program only, from the local subnet of a
//! private or domain network.
std::vector<std::string> argumentsPareFeu(bool retirer, const std::filesystem::path& programme);
//! Runs netsh with those arguments as administrator (Windows asks for consent). Empty on success,
//! else why not, in French.
std::string autoriserPartageDansLePareFeu(bool retirer);

#ifdef _WIN32
std::wstring largeDepuisUtf8(std::string_view texte);
#endif

}  // namespace tavrin
