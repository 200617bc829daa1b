#pragma once
//! The rules of a module's list: search normalisation, filter and sort, header text, phone
//! columns with their short headers and total row, and the detail view of one record.

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct Champ;

//! Canonical decomposition, combining accents (U+0300–U+036F) removed, lower case, trimmed.
std::string normaliserRecherche(std::string_view texte);

//! Every property value of a record as text (numbers plain, flags true/false), joined by spaces,
//! normalised: what a search looks into.
std::string texteDeRecherche(const json::object& fiche);

struct Tri {
  std::string colonne = {};  //!< empty: no sort beyond the modification order
  bool descendant = false;
};

//! The sort asked by a JSON object {colonne, sens: "asc"|"desc"}; no sort when absent.
Tri lireTri(const json::value* tri);

//! French comparison of two texts: letters first without accents or case, then accents, then case.
int comparerFrancais(std::string_view a, std::string_view b);

//! The three levels of that comparison, computed once for a text that is compared many times.
struct CleFrancaise {
  std::u32string primaire;    //!< without accents, lower case
  std::u32string secondaire;  //!< lower case
  std::u32string tertiaire;   //!< as written
};
CleFrancaise cleFrancaise(std::string_view texte);
int comparerFrancais(const CleFrancaise& a, const CleFrancaise& b);

//! How a column sorts: amount fields and whole numbers as numbers (missing values as 0), dates as
//! AAAA-MM-JJ, every other column, and a key that is no field, as text in French collation.
enum class GenreTri { nombre, date, texte };
GenreTri genreTri(const Champ* champ);

//! The key by which a column sorts one record: the number for a numeric column, AAAA-MM-JJ for a
//! date, the text as it is otherwise.
struct CleTri {
  double nombre = 0;
  std::string texte;
};
CleTri cleTri(const Module& module, std::string_view colonne, const json::object& fiche);

//! "{n} éléments" or "{n} élément", " (exemples)" when every shown row is a sample, " · Lecture seule".
std::string texteEnTete(std::size_t nombre, bool tousExemples, bool peutEcrire);

struct ColonneTelephone {
  std::string_view cle;
  std::string entete;
  std::string_view alignement;
  bool montant = false;
};

//! The three phone columns of a module with their short headers.
std::vector<ColonneTelephone> colonnesTelephone(const Module& module);

//! Short header of a phone column from its label.
std::string enTeteCourt(std::string_view libelle);

//! The phone total row: "Total ({n})" and the sums of the money columns as amounts; empty when
//! there are no rows or no money column.
std::vector<std::string> ligneTotalTelephone(const Module& module, const std::vector<const json::object*>& fiches,
                                             std::string_view devise);

struct ChampFiche {
  std::string_view cle;
  std::string libelle;
  std::string valeur;
  bool pleineLargeur = false;
};

struct VueFiche {
  std::string titre;
  std::string version;
  std::string statut;  //!< empty without a status
  std::vector<ChampFiche> champs;
};

//! The detail view of a record.
VueFiche vueFiche(const Module& module, const json::object& fiche, std::string_view devise);

}  // namespace tavrin
