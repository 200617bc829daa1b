/*
 * Builds the SQL text of the whole database schema: fixed tables written out literally, plus
 * tables generated from a declared list. comptes, formation and each catalogue module become
 * JSON-record tables through sqlTableJson, with a text primary key, the record text, and one
 * virtual generated column and index for every other key path. tablesDuSchema builds that list
 * once and keeps it, and sqlDuSchema appends extra expression indexes spelled by
 * membreEnregistrement. Every statement uses IF NOT EXISTS, so the same text can run on a database
 * that already exists.
 */
#include "store/schema.hpp"
#include "catalogue/definition.hpp"
#include "commun/fabricant.hpp"

#include "store/sqlite.hpp"

#include <algorithm>

namespace tavrin {

namespace {

using fabricant::identifiantPaquet;

// Plain ASCII ranges: bytes of multibyte UTF-8 characters match none of them, so each of those
// bytes becomes "_".
bool estAlphanumerique(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void ajouterUnique(std::vector<std::string>& cles, std::string_view cle) {
  // Empty keys are dropped and repeats kept at their first place. For example, module columns
  // {"cree_le", "nom"} give id, cree_le, est_exemple, est_formation, nom.
  if (!cle.empty() && std::find(cles.begin(), cles.end(), cle) == cles.end()) cles.emplace_back(cle);
}

//! A table whose rows keep the whole record as JSON text; its key paths other than the primary key
//! are columns generated from that text, so that the record stays the only truth and the indexes
//! can never disagree with it.
std::string sqlTableJson(const TableDeclaree& table) {
  using sqlite::identifiant;
  const std::string nom = identifiant(table.nom);
  // cles.front() must exist: every declared table lists at least its primary key, and
  // clesDeTableModule always starts with id.
  std::string sql = "CREATE TABLE IF NOT EXISTS " + nom + " (\n  " + identifiant(table.cles.front()) +
                    " TEXT PRIMARY KEY NOT NULL, -- primary key, supplied by the writer\n"
                    "  enregistrement TEXT NOT NULL -- the whole record as JSON text, in its own key order\n";
  for (std::size_t i = 1; i < table.cles.size(); ++i) {
    const std::string& cle = table.cles[i];
    // ANY is needed because a STRICT table demands a declared type, and the JSON member may be
    // text, a number or null. VIRTUAL columns are computed on read and take no space.
    sql += "  , " + identifiant(cle) + " ANY GENERATED ALWAYS AS (json_extract(enregistrement, '$.\"" + cle +
           "\"')) VIRTUAL -- index key path\n";
  }
  // STRICT makes SQLite refuse values that do not fit the declared column types.
  sql += ") STRICT;\n";
  for (std::size_t i = 1; i < table.cles.size(); ++i) {
    // Each index is named table_key, such as comptes_role, one per key path after the primary key.
    sql += "CREATE INDEX IF NOT EXISTS " + identifiant(table.nom + "_" + table.cles[i]) + " ON " + nom + "(" +
           identifiant(table.cles[i]) + ");\n";
  }
  return sql;
}

constexpr std::string_view sqlTablesFixes = R"sql(
-- Key-value settings: `cle` names the setting, `valeur` is its JSON text.
CREATE TABLE IF NOT EXISTS parametres (
  cle TEXT PRIMARY KEY NOT NULL, -- setting name ("structure", ...)
  valeur TEXT NOT NULL           -- any JSON value
) STRICT;

-- Key-value bookkeeping, same shape. The tombstone list ("tombstones_sync") lives in its own
-- table below and is read and written through this key like any other.
CREATE TABLE IF NOT EXISTS meta (
  cle TEXT PRIMARY KEY NOT NULL, -- bookkeeping key ("invitations_equipe", ...)
  valeur TEXT NOT NULL           -- any JSON value
) STRICT;

-- The audit journal. Entries are chained in insertion order (`rang`): a clock set back or two
-- entries in one millisecond can never break or reorder the chain.
CREATE TABLE IF NOT EXISTS journal (
  rang INTEGER PRIMARY KEY,      -- insertion order, the order of the chain
  id TEXT NOT NULL UNIQUE,       -- random UUID v4
  horodatage TEXT NOT NULL,      -- ISO 8601 UTC instant with milliseconds
  utilisateur TEXT NOT NULL,     -- identifier of the account that acted
  action TEXT NOT NULL,          -- action code
  cible TEXT NOT NULL,           -- what the action concerns
  details TEXT NOT NULL,         -- short details
  hash_precedent TEXT NOT NULL,  -- hash_courant of the previous entry, 64 "0" for the first
  hash_courant TEXT NOT NULL     -- SHA-256 of the entry's text
) STRICT;
CREATE INDEX IF NOT EXISTS journal_horodatage ON journal(horodatage);
CREATE INDEX IF NOT EXISTS journal_action ON journal(action);
CREATE INDEX IF NOT EXISTS journal_cible ON journal(cible);

-- The tombstone list, at most 2 000 entries, one per (table, id) pair, in the order in which each
-- pair first entered the list.
CREATE TABLE IF NOT EXISTS tombstones (
  rang INTEGER PRIMARY KEY,      -- order of first entry; kept when a pair takes new content
  paire TEXT NOT NULL UNIQUE,    -- "{table}|{id}"
  tombstone TEXT NOT NULL        -- the tombstone object as JSON text, as received
) STRICT;
)sql";

//! Members read by day beyond a table's list columns: the day's close counts the tickets deposited
//! and handed over that day among a year of them.
constexpr std::pair<std::string_view, std::string_view> indexSupplementaires[] = {
    {"depots_tickets_linge", "date_depot"},
    {"depots_tickets_linge", "retire_le"},
};

}  // namespace

std::string membreEnregistrement(std::string_view cle) {
  // `cle` is always one of this program's own member names, never a text from outside.
  return "json_extract(enregistrement, '$.\"" + std::string(cle) + "\"')";
}

std::string nomBaseDeDonnees() {
  std::string nom = "tavrin_ ";
  // Every character of the package identifier is kept or replaced one for one: an identifier
  // "a.b-c" would give "tavrin_ a_b_c".
  for (char c : identifiantPaquet) nom += estAlphanumerique(c) ? c : '_';
  return nom;
}

std::string nomFichierBase() { return nomBaseDeDonnees() + ".sqlite3"; }

std::vector<std::string> clesDeTableModule(const Module& module) {
  std::vector<std::string> cles;
  for (std::string_view fixe : {"id", "cree_le", "est_exemple", "est_formation"}) ajouterUnique(cles, fixe);
  // At most four list columns are indexed, so a module table has at most eight key paths.
  for (std::size_t i = 0; i < module.colonnes.size() && i < 4; ++i) ajouterUnique(cles, module.colonnes[i]);
  return cles;
}

const std::vector<TableDeclaree>& tablesDuSchema() {
  // Built once, on the first call, so the list holds the catalogue as it was then.
  static const std::vector<TableDeclaree> tables = [] {
    std::vector<TableDeclaree> liste = {
        {"comptes", {"id", "identifiant", "role", "actif"}},        {"parametres", {"cle"}},
        {"journal", {"id", "horodatage", "action", "cible"}},       {"meta", {"cle"}},
        {"formation", {"id", "apprenant_id", "module_id", "etat"}},
    };
    // estModule marks these tables for creation by sqlTableJson in sqlDuSchema.
    for (const Module& m : catalogue()) liste.push_back({std::string(m.table), clesDeTableModule(m), true});
    return liste;
  }();
  return tables;
}

std::string sqlDuSchema() {
  std::string sql(sqlTablesFixes);
  for (const TableDeclaree& table : tablesDuSchema()) {
    // parametres, meta and journal have their own shapes in sqlTablesFixes, so only these tables
    // are generated here.
    if (table.nom == "comptes" || table.nom == "formation" || table.estModule) sql += sqlTableJson(table);
  }
  // SQLite uses an expression index only for a query that writes the same expression, which is why
  // these indexes and the queries both go through membreEnregistrement.
  for (const auto& [table, cle] : indexSupplementaires) {
    // Named apart from the list columns' indexes, so that neither ever stands for the other.
    sql += "CREATE INDEX IF NOT EXISTS " + sqlite::identifiant(std::string(table) + "_" + std::string(cle) + "_json") +
           " ON " + sqlite::identifiant(table) + "(" + membreEnregistrement(cle) + ");\n";
  }
  return sql;
}

}  // namespace tavrin
