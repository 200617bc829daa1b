#pragma once
//! The program's error log: what failed unexpectedly, with its context, in a file of the data
//! folder that a support person can read. Never holds secrets: callers pass a context and the
//! system's error text, never a request's body.

#include "commun/environnement.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace tavrin {

class JournalErreurs {
 public:
  //! Most bytes the file holds; past it, the file becomes "{nom}.1" (the previous one dropped).
  static constexpr std::uintmax_t tailleMax = 1'048'576;

  //! `fichier`: none, nothing is written (the lines still go to standard error).
  JournalErreurs(std::optional<std::filesystem::path> fichier, Environnement& environnement)
      : fichier_(std::move(fichier)), environnement_(environnement) {}

  //! Appends "{instant} [{contexte}] {message}" as one line (control characters replaced by spaces).
  void noter(std::string_view contexte, std::string_view message);

  const std::optional<std::filesystem::path>& fichier() const { return fichier_; }

 private:
  std::optional<std::filesystem::path> fichier_;
  Environnement& environnement_;
  std::mutex verrou_;
};

}  // namespace tavrin
