/*
 * Reads and rewrites the device preferences file. ecrire calls lireSansVerrou under the lock it
 * already holds, so a read error, or a damaged file that could not be set aside, stops the write
 * before anything is replaced.
 */
#include "pont/preferences.hpp"

#include "commun/fichier_atomique.hpp"

#include <fstream>
#include <sstream>

namespace tavrin {

Resultat<json::object> Preferences::lire() {
  std::lock_guard verrou(verrou_);
  return lireSansVerrou();
}

// Both callers hold verrou_, and std::mutex is not recursive, so calling lire from here would
// deadlock.
Resultat<json::object> Preferences::lireSansVerrou() {
  std::error_code erreur;
  // A missing file counts as no preferences yet, and so does an exists() failure reported through
  // erreur.
  if (!std::filesystem::exists(fichier_, erreur)) return json::object();
  std::ifstream entree(fichier_, std::ios::binary);
  std::ostringstream texte;
  if (entree) texte << entree.rdbuf();
  if (!entree || entree.bad()) {
    // Not read is not damaged: the file stays where it is, untouched, and nothing is written over it.
    erreurs_.noter("préférences", "Lecture impossible de " + fichier_.string());
    return Erreur{"Lecture des préférences de l'appareil impossible."};
  }
  std::optional<json::value> lu = lireJson(texte.str());
  if (lu && lu->is_object()) return std::move(lu->get_object());
  // No handle stays open on the file while it is moved aside.
  entree.close();
  const std::optional<std::filesystem::path> cote = mettreDeCote(fichier_, environnement_.maintenantMs());
  if (!cote) {
    erreurs_.noter("préférences", "Fichier illisible " + fichier_.string() + " : impossible de le mettre de côté");
    return Erreur{"Préférences de l'appareil illisibles : le fichier " + fichier_.string() +
                  " est endommagé et n'a pas pu être mis de côté."};
  }
  erreurs_.noter("préférences", "Fichier illisible " + fichier_.string() + " : mis de côté sous " + cote->string());
  // The damaged content is dropped, so the next ecrire writes a fresh file from this empty object.
  return json::object();
}

Resultat<bool> Preferences::ecrire(std::string_view cle, const json::value* valeur) {
  // Checked before the lock, so a key such as "theme" is refused without reading the file.
  if (cle.rfind("tavrin-", 0) != 0) return Erreur{"Une préférence de l'appareil commence par « tavrin- »."};
  std::lock_guard verrou(verrou_);
  Resultat<json::object> lues = lireSansVerrou();
  if (!lues) return Erreur{lues.erreur()};
  json::object preferences = std::move(lues).valeur();
  if (valeur == nullptr || valeur->is_null()) {
    const auto trouvee = preferences.find(cle);
    // Removing an absent key is no error, and the file is still rewritten.
    if (trouvee != preferences.end()) preferences.stable_erase(trouvee);
  } else {
    preferences[cle] = *valeur;
  }
  if (!remplacerFichier(fichier_, json::serialize(preferences))) {
    erreurs_.noter("préférences", "Écriture impossible de " + fichier_.string());
    return Erreur{"Écriture des préférences impossible."};
  }
  return true;
}

}  // namespace tavrin
