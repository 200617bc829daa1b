#pragma once
//! The declarative definition of a business register: one engine reads it to build the register's
//! table, list, form, samples and documents. Definitions are compiled in and never change at run time.

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <string_view>
#include <vector>

namespace tavrin {

//! The field kinds. `lignes` holds a list of objects (a ticket's lines, catalogue/lignes.hpp).
enum class TypeChamp { texte, textarea, date, select, statut, entier, montant, calcule, reference, lignes };

std::string_view nomType(TypeChamp type);

//! The two value generators of the catalogue.
enum class Generateur { aucun, codeReference, aujourdhui };

//! The values of a record, read by a computed field's formula.
using Valeurs = json::object;
using Formule = double (*)(const Valeurs&);

//! What one record brings to a key figure: a field's value, or 1 for a record that is counted;
//! 0 for a record that the figure's condition leaves out.
using TermeIndicateur = double (*)(const json::object& fiche);

//! True when a field is shown, sorted and totalled as an amount: kind `montant`, or a computed
//! field whose key names a sum of money (total, reste, valeur, montant, cout, recette). The one
//! answer for every screen, document and list engine that formats, sorts or totals amounts.
bool estChampMontant(std::string_view cle, TypeChamp type);

//! A cash movement is an entry when its type, in lower case, begins with "entr"; otherwise an exit.
bool estEntree(const json::object& mouvement);

struct Champ {
  std::string_view cle;
  std::string_view libelle;
  TypeChamp type = TypeChamp::texte;
  bool obligatoire = false;
  bool court = false;
  Generateur automatique = Generateur::aucun;
  std::vector<std::string_view> options = {};
  Formule calcule = nullptr;
  std::string_view reference = {};
  //! For an amount: the key of the field it may not exceed (an advance above the ticket's total is
  //! a typing slip, never a real payment).
  std::string_view plafond = {};
  //! For a status or a list: the option a new record starts with, when not the first one (a new
  //! ticket is received, not ready: a status forgotten at the counter must not tell a customer's
  //! file the linen is ready).
  std::string_view defaut = {};

  bool estMontant() const { return estChampMontant(cle, type); }
};

//! A key figure: the sum over the records of their `terme` (a conditional sum, or a count), minus,
//! for a balance, the sum of their `deduit`, subtracted once both sums are made. Every figure of
//! the catalogue has this shape, which lets a figure be built record by record: the host's list
//! engine keeps each record's terms and adds them up again at each keystroke (regles.hpp).
struct Indicateur {
  std::string_view libelle;
  bool estMontant = false;
  TermeIndicateur terme = nullptr;
  TermeIndicateur deduit = nullptr;
};

struct DocumentModule {
  std::string_view id;
  std::string_view nom;
  bool signable = false;
};

struct TriDefaut {
  std::string_view colonne;
  std::string_view sens;
};

struct Module {
  std::string_view id;
  std::string_view nom;
  std::string_view nomCourt;
  std::string_view icone;
  std::string_view table;
  std::string_view objetCentral;
  std::string_view prefixe;  //!< three letters of the reference codes
  std::vector<Champ> champs;
  std::vector<std::string_view> colonnes;
  TriDefaut triDefaut;
  std::vector<Indicateur> indicateurs;
  std::vector<DocumentModule> documents;
  json::array exemples;  //!< computed fields absent: they are computed at loading
  //! Sets the members that follow from others before the computed fields are (a ticket's lines
  //! give its quantity); none for most registers.
  void (*preparer)(json::object& valeurs) = nullptr;
  //! Fields that a record's lines fill or make needless: not required of a record that has lines.
  std::vector<std::string_view> remplisParLignes = {};
  //! False for a register the training course leaves out (its five modules are the shop's daily work).
  bool formation = true;
  //! True when changing its records is for the roles that may delete (the price list: an operator
  //! who lowers a price changes every ticket that follows).
  bool reserveAuxGestionnaires = false;
  //! True when its records are written only by their own actions (a day's close by "Clôturer la
  //! journée", changed only by "Rouvrir la journée"): no form, import, deletion or phone writes them.
  bool ecritParSesActions = false;
  //! The sync package format that first carried this register: a package holding its records says
  //! at least this format, which a program that reads formats but not this one refuses whole.
  int formatPaquet = 1;

  const Champ* champ(std::string_view cle) const;
};

//! The definitions, in the order of menus, counts, tables and sample loading.
const std::vector<Module>& catalogue();

}  // namespace tavrin
