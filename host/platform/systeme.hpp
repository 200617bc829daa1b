#pragma once
//! What the host asks of the operating system beyond files: opening a file or a link with its
//! default program, the machine identifier, the user's documents folder.

#include <filesystem>
#include <string>
#include <string_view>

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

}  // namespace tavrin
