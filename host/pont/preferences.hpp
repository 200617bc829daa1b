#pragma once
//! The device's key-value preferences ("tavrin-…" keys) in preferences.json of the data folder:
//! never in the database, never backed up or synced. Every change is one read-modify-write under
//! one lock, written aside and renamed into place.

#include "commun/environnement.hpp"
#include "commun/journal_erreurs.hpp"
#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <filesystem>
#include <mutex>
#include <string_view>

namespace tavrin {

class Preferences {
 public:
  Preferences(std::filesystem::path fichier, Environnement& environnement, JournalErreurs& erreurs)
      : fichier_(std::move(fichier)), environnement_(environnement), erreurs_(erreurs) {}

  //! Every preference; {} when the file does not exist yet. A file that cannot be read is moved
  //! aside under a dated name and logged, so that the next write never overwrites it.
  Resultat<json::object> lire();
  //! Sets a key, or removes it when `valeur` is null or absent.
  Resultat<bool> ecrire(std::string_view cle, const json::value* valeur);

 private:
  Resultat<json::object> lireSansVerrou();

  std::filesystem::path fichier_;
  Environnement& environnement_;
  JournalErreurs& erreurs_;
  std::mutex verrou_;
};

}  // namespace tavrin
