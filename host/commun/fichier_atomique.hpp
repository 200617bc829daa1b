#pragma once
//! Whole-file replacement that a crash never leaves half done.

#include <filesystem>
#include <string_view>

namespace tavrin {

//! Creates the folder, writes the bytes beside the file, flushes them to the disk and renames them
//! over the file. False when any step fails; the old file then stays as it was.
bool remplacerFichier(const std::filesystem::path& fichier, std::string_view contenu);

}  // namespace tavrin
