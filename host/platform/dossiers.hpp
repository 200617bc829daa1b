#pragma once
//! Where the program keeps its data and writes the user's documents, on Windows and on Linux.

#include <filesystem>

namespace tavrin {

//! Windows: %LOCALAPPDATA%\TAVRIN\com.tavrin.blanvello; Linux: $XDG_DATA_HOME/TAVRIN/com.tavrin.blanvello
//! (~/.local/share/… without it). Not created here.
std::filesystem::path dossierDonnees();

//! The folder under which LOCALAPPDATA-based files go: %LOCALAPPDATA% on Windows, the XDG data
//! base on Linux.
std::filesystem::path baseDonneesLocales();

}  // namespace tavrin
