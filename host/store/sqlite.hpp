#pragma once
//! A small RAII layer over SQLite: a connection, prepared statements with typed binds and reads,
//! and transactions that roll back unless committed. Failures throw ErreurSqlite; the store turns
//! them into results at its boundary.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrin::sqlite {

class ErreurSqlite : public std::runtime_error {
 public:
  ErreurSqlite(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

class Connexion;

//! A prepared statement. Binds are 1-based like SQLite's; columns are 0-based.
class Requete {
 public:
  Requete(Connexion& connexion, std::string_view sql);
  ~Requete();
  Requete(const Requete&) = delete;
  Requete& operator=(const Requete&) = delete;
  Requete(Requete&& autre) noexcept;

  Requete& lier(int position, std::string_view texte);
  Requete& lier(int position, std::int64_t entier);
  Requete& lierNul(int position);

  //! Steps once; true while a row is available.
  bool ligne();
  //! Steps to completion, for statements that return no rows.
  void executer();
  //! Back to the start, binds cleared, for the next use.
  void reinitialiser();

  std::string_view texte(int colonne) const;
  std::int64_t entier(int colonne) const;
  bool estNul(int colonne) const;

 private:
  Connexion* connexion_;
  sqlite3_stmt* instruction_ = nullptr;
};

class Connexion {
 public:
  //! Opens (and creates) the database file.
  explicit Connexion(const std::string& chemin);
  ~Connexion();
  Connexion(const Connexion&) = delete;
  Connexion& operator=(const Connexion&) = delete;

  //! Runs one or more statements without results.
  void executer(std::string_view sql);
  //! The single integer of a query such as PRAGMA user_version.
  std::int64_t entier(std::string_view sql);
  std::int64_t changements() const;

  sqlite3* brut() { return db_; }
  [[noreturn]] void echouer(int code, std::string_view contexte) const;

 private:
  sqlite3* db_ = nullptr;
};

//! BEGIN IMMEDIATE on construction (the write lock is taken at once, so two writers never meet
//! half-way), ROLLBACK on destruction unless valider() was called.
class Transaction {
 public:
  explicit Transaction(Connexion& connexion);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void valider();

 private:
  Connexion& connexion_;
  bool terminee_ = false;
};

//! SQL text of an identifier, double-quoted with inner quotes doubled.
std::string identifiant(std::string_view nom);

}  // namespace tavrin::sqlite
