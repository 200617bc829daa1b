/*
 * Implements the thin RAII wrapper over SQLite. Connexion owns the database handle, Requete owns
 * one prepared statement tied to a connection, and Transaction brackets work between BEGIN
 * IMMEDIATE and COMMIT. Every failing call becomes an ErreurSqlite that carries the SQLite code
 * and, through echouer, the connection's message. A Requete holds a pointer to its Connexion, so
 * the statement must be destroyed before the connection.
 */
#include "store/sqlite.hpp"

#include <sqlite3.h>

namespace tavrin::sqlite {

Connexion::Connexion(const std::string& chemin) {
  const int code =
      sqlite3_open_v2(chemin.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (code != SQLITE_OK) {
    // A failed open may still allocate a handle, so its message is read before that handle is
    // closed.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw ErreurSqlite("ouverture de " + chemin + " : " + message, code);
  }
  // Extended codes let ErreurSqlite carry a precise code such as a unique-constraint failure
  // rather than a generic constraint error.
  sqlite3_extended_result_codes(db_, 1);
  // A locked database is retried for up to 5000 ms before SQLITE_BUSY is returned.
  sqlite3_busy_timeout(db_, 5000);
}

Connexion::~Connexion() { sqlite3_close_v2(db_); }

void Connexion::echouer(int code, std::string_view contexte) const {
  throw ErreurSqlite(std::string(contexte) + " : " + sqlite3_errmsg(db_), code);
}

void Connexion::executer(std::string_view sql) {
  char* message = nullptr;
  // sqlite3_exec runs the statements in order and stops at the first error, leaving the earlier
  // ones applied.
  const int code = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    const std::string texte = message != nullptr ? message : sqlite3_errstr(code);
    sqlite3_free(message);
    throw ErreurSqlite(texte, code);
  }
}

std::int64_t Connexion::entier(std::string_view sql) {
  Requete requete(*this, sql);
  // A query that returns no row gives 0, the same as a real 0.
  return requete.ligne() ? requete.entier(0) : 0;
}

std::int64_t Connexion::changements() const { return sqlite3_changes64(db_); }

Requete::Requete(Connexion& connexion, std::string_view sql) : connexion_(&connexion) {
  const int code = sqlite3_prepare_v3(connexion.brut(), sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &instruction_, nullptr);
  if (code != SQLITE_OK) connexion.echouer(code, "préparation");
}

Requete::~Requete() { sqlite3_finalize(instruction_); }

Requete::Requete(Requete&& autre) noexcept : connexion_(autre.connexion_), instruction_(autre.instruction_) {
  autre.instruction_ = nullptr;
}

Requete& Requete::lier(int position, std::string_view texte) {
  const int code =
      sqlite3_bind_text64(instruction_, position, texte.data(), texte.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) connexion_->echouer(code, "liaison");
  return *this;
}

Requete& Requete::lier(int position, std::int64_t entier) {
  const int code = sqlite3_bind_int64(instruction_, position, entier);
  if (code != SQLITE_OK) connexion_->echouer(code, "liaison");
  return *this;
}

Requete& Requete::lierNul(int position) {
  const int code = sqlite3_bind_null(instruction_, position);
  if (code != SQLITE_OK) connexion_->echouer(code, "liaison");
  return *this;
}

bool Requete::ligne() {
  const int code = sqlite3_step(instruction_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // echouer never returns, so this path needs no return value.
  connexion_->echouer(code, "exécution");
}

void Requete::executer() {
  while (ligne()) {
  }
  // Rows are ignored, and the reset lets the same statement be used again.
  reinitialiser();
}

void Requete::reinitialiser() {
  sqlite3_reset(instruction_);
  // A reset alone keeps the previous binds; clear_bindings sets them all back to NULL.
  sqlite3_clear_bindings(instruction_);
}

std::string_view Requete::texte(int colonne) const {
  // The view points into SQLite's memory and lasts only until the next step, reset or finalize. A
  // NULL column and empty text both give an empty view, so use estNul to tell them apart.
  const auto* octets = reinterpret_cast<const char*>(sqlite3_column_text(instruction_, colonne));
  const int taille = sqlite3_column_bytes(instruction_, colonne);
  return octets == nullptr ? std::string_view() : std::string_view(octets, static_cast<std::size_t>(taille));
}

std::int64_t Requete::entier(int colonne) const { return sqlite3_column_int64(instruction_, colonne); }

bool Requete::estNul(int colonne) const { return sqlite3_column_type(instruction_, colonne) == SQLITE_NULL; }

Transaction::Transaction(Connexion& connexion) : connexion_(connexion) { connexion_.executer("BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  if (!terminee_) {
    try {
      // The destructor must not throw, so a failed ROLLBACK is swallowed.
      connexion_.executer("ROLLBACK");
    } catch (...) {
      // The transaction may already have been rolled back by SQLite itself (disk full, I/O error).
    }
  }
}

void Transaction::valider() {
  connexion_.executer("COMMIT");
  // terminee_ is set only after COMMIT succeeds, so a commit that throws is still rolled back by
  // the destructor.
  terminee_ = true;
}

std::string identifiant(std::string_view nom) {
  // Each double quote is doubled inside the quotes: a"b becomes "a""b".
  std::string sql = "\"";
  for (char c : nom) {
    sql += c;
    if (c == '"') sql += '"';
  }
  return sql + "\"";
}

}  // namespace tavrin::sqlite
