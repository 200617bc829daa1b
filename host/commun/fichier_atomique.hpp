#pragma once
//! Whole-file replacement that a crash never leaves half done.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tavrin {

//! Creates the folder, writes the bytes beside the file, flushes them to the disk and renames them
//! over the file. False when any step fails; the old file then stays as it was.
bool remplacerFichier(const std::filesystem::path& fichier, std::string_view contenu);

//! Moves a file that could not be read to "{nom}.illisible-{AAAAMMJJ-HHMMSS}" beside it, so that
//! the next write never overwrites what it held; the new path, or nullopt when it could not move.
std::optional<std::filesystem::path> mettreDeCote(const std::filesystem::path& fichier, std::int64_t maintenantMs);

}  // namespace tavrin
