#pragma once
//! Where the program keeps its data and writes the user's documents, on Windows and on Linux.

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

//! A path from UTF-8 text and back: the interface speaks UTF-8, Windows paths are UTF-16.
std::filesystem::path cheminDepuisUtf8(std::string_view texte);
std::string utf8DepuisChemin(const std::filesystem::path& chemin);

//! Windows: %LOCALAPPDATA%\TAVRIN\com.tavrin.blanvello; Linux: $XDG_DATA_HOME/TAVRIN/com.tavrin.blanvello
//! (~/.local/share/… without it). Not created here.
std::filesystem::path dossierDonnees();

//! The folder under which LOCALAPPDATA-based files go: %LOCALAPPDATA% on Windows, the XDG data
//! base on Linux.
std::filesystem::path baseDonneesLocales();

}  // namespace tavrin
