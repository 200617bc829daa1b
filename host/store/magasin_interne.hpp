#pragma once
//! What the store's source files share and nobody else sees: cached statements, the guard that
//! turns a fault of the database into a French refusal, and the few helpers more than one file reads.

#include "commun/journal_erreurs.hpp"
#include "commun/json.hpp"
#include "commun/resultat.hpp"
#include "store/magasin.hpp"
#include "store/sqlite.hpp"

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavrin::interne {

//! Resets a cached statement once its user is done with it, so that no read stays open.
class Curseur {
 public:
  explicit Curseur(sqlite::Requete& requete) : requete_(requete) {}
  ~Curseur() { requete_.reinitialiser(); }
  Curseur(const Curseur&) = delete;
  Curseur& operator=(const Curseur&) = delete;
  sqlite::Requete* operator->() { return &requete_; }
  sqlite::Requete& operator*() { return requete_; }

 private:
  sqlite::Requete& requete_;
};

//! The key of `meta` under which the tombstone list is read and written whole.
inline constexpr std::string_view cleTombstones = "tombstones_sync";

inline Erreur erreurTableInconnue(std::string_view table) {
  return {"Table inconnue : « " + std::string(table) + " »."};
}

//! A stored row; one that is not a JSON object is damage, reported as such, never read as empty.
inline json::object lireObjet(std::string_view texte) {
  json::value valeur = json::parse(texte);
  if (!valeur.is_object()) throw std::runtime_error("enregistrement endommagé (pas un objet JSON)");
  return std::move(valeur.get_object());
}

//! Runs one operation of the store; a fault of the database becomes a French refusal for the
//! person, and its system text (English, technical) goes to the error log with what was under way.
template <class T, class Fonction>
Resultat<T> protege(JournalErreurs* erreurs, std::string_view quoi, Fonction&& fonction) {
  try {
    return fonction();
  } catch (const std::exception& e) {
    if (erreurs != nullptr) erreurs->noter("magasin", std::string(quoi) + " : " + e.what());
    return Erreur{std::string(quoi) +
                      " impossible : la base de données a refusé l'opération (le détail est noté dans le journal des "
                      "erreurs).",
                  std::string(codePanneBase)};
  }
}

}  // namespace tavrin::interne
