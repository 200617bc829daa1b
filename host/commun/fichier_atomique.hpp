#pragma once
//! Whole-file replacement that a crash never leaves half done.

#include "commun/resultat.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tavrin {

//! Creates the folder, writes the bytes as they are under a hidden name drawn at random beside the
//! file, flushes them to the disk and renames them over the file. On any failure the hidden file is
//! removed, the old file stays as it was, and the error gives the system's reason.
Resultat<bool> ecrireFichierAtomique(const std::filesystem::path& fichier, std::string_view octets);

//! ecrireFichierAtomique, for callers with nothing to say of the reason.
bool remplacerFichier(const std::filesystem::path& fichier, std::string_view contenu);

//! Moves a file that could not be read to "{nom}.illisible-{AAAAMMJJ-HHMMSS}" beside it, so that
//! the next write never overwrites what it held; the new path, or nullopt when it could not move.
std::optional<std::filesystem::path> mettreDeCote(const std::filesystem::path& fichier, std::int64_t maintenantMs);

}  // namespace tavrin
