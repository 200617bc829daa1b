#pragma once
//! The logical schema of the principal device's database: its name, its tables and the key paths
//! of each (the primary key first, then the secondary indexes).

#include "catalogue/tables.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! `tavrin_` + one space + the package identifier with every non-alphanumeric character as "_".
std::string nomBaseDeDonnees();

//! File of that database in the data folder.
std::string nomFichierBase();

struct TableDeclaree {
  std::string nom;
  std::vector<std::string> cles;  //!< primary key, then indexes
  bool estModule = false;
};

//! Key paths of a module table: id, cree_le, est_exemple, est_formation, then its first four list
//! columns, empty entries removed and each key kept at its first place only.
std::vector<std::string> clesDeTableModule(const Module& module);

//! Every table of the schema, in creation order: comptes, parametres, journal, meta, formation,
//! then one per module in catalogue order.
const std::vector<TableDeclaree>& tablesDuSchema();

//! A member of a row's record as SQL, written exactly as the indexes on it are: a query that
//! writes it any other way reads the whole table.
std::string membreEnregistrement(std::string_view cle);

//! The SQL that creates the whole schema; every statement is idempotent.
std::string sqlDuSchema();

//! "TAVR", the application_id that marks our database files.
inline constexpr int identifiantApplication = 0x54415652;
inline constexpr int versionDuSchema = 1;

}  // namespace tavrin
