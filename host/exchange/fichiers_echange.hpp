#pragma once
//! What the backup and the synchronisation package share: their text layout (two-space
//! indentation, every member and every array element on a line of its own, as the other devices of
//! the family write them) and their saving into the user's documents folder.

#include "commun/json.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrin {

//! Appends `valeur` indented by two spaces per level, starting at `niveau`: "{}" and "[]" when
//! empty, ": " after a key, numbers as texteNombre writes them, other scalars as the compact writer.
void ecrireIndente(const json::value& valeur, std::string& sortie, int niveau = 0);

//! Appends one member line of an indented object: "  \"cle\": " at the level of the members.
void ecrireCle(std::string_view cle, std::string& sortie, int niveau);

//! Where a save went: the full path and the message the screen shows, or the failure's message.
struct FichierEnregistre {
  bool ok = false;
  std::string chemin;
  std::string message;
};

//! Writes the text under {documents}/{produit}/{nom}: beside the file first, flushed to the disk,
//! then renamed over it, so that a crash never leaves half a file under the final name.
FichierEnregistre enregistrerDansDocuments(const std::filesystem::path& documents, std::string_view nom,
                                           std::string_view texte);

}  // namespace tavrin
