/*
 * Builds one line from the clock, the context and the message, always writes it to standard error
 * and, when a file is set, appends it there. When the line would push the file past tailleMax, the
 * file is first renamed to its ".1" name.
 */
#include "commun/journal_erreurs.hpp"

#include "commun/instants.hpp"

#include <fstream>
#include <iostream>
#include <string>

namespace tavrin {

void JournalErreurs::noter(std::string_view contexte, std::string_view message) {
  // A context can hold a phone's path: no control character reaches the file, so one line stays one entry.
  const auto ajouter = [](std::string& ligne, std::string_view texte) {
    // Bytes below 0x20 and DEL become spaces; bytes from 0x80 up are kept, so UTF-8 text stays
    // intact.
    for (char c : texte) ligne += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? ' ' : c;
  };
  std::string ligne = isoDepuisMs(environnement_.maintenantMs()) + " [";
  ajouter(ligne, contexte);
  ligne += "] ";
  ajouter(ligne, message);
  ligne += '\n';
  // Held through the standard error write, the rotation and the append, so lines from two threads
  // never interleave.
  std::lock_guard verrou(verrou_);
  std::cerr << ligne;
  if (!fichier_) return;
  std::error_code erreur;
  std::filesystem::create_directories(fichier_->parent_path(), erreur);
  // When the file does not exist yet, file_size fails and no rotation is tried.
  const std::uintmax_t taille = std::filesystem::file_size(*fichier_, erreur);
  if (!erreur && taille + ligne.size() > tailleMax) {
    std::filesystem::path ancien = *fichier_;
    ancien += ".1";
    std::filesystem::rename(*fichier_, ancien, erreur);
  }
  std::ofstream sortie(*fichier_, std::ios::binary | std::ios::app);
  sortie << ligne;
}

}  // namespace tavrin
