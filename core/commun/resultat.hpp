#pragma once
//! The outcome of an operation that can fail for an expected reason: a value, or the French text
//! that the screen shows. Exceptions stay for faults, never for what a user can cause.

#include <string>
#include <utility>
#include <variant>

namespace tavrin {

struct Erreur {
  std::string message;
  //! A machine-readable reason, for a caller that acts on the kind of refusal and not on its text.
  std::string code = {};
};

template <class T>
class Resultat {
 public:
  Resultat(T valeur) : contenu_(std::move(valeur)) {}  // NOLINT: implicit on purpose, like expected
  Resultat(Erreur erreur) : contenu_(std::move(erreur)) {}

  bool ok() const { return std::holds_alternative<T>(contenu_); }
  explicit operator bool() const { return ok(); }
  const T& valeur() const& { return std::get<T>(contenu_); }
  T& valeur() & { return std::get<T>(contenu_); }
  T&& valeur() && { return std::get<T>(std::move(contenu_)); }
  const T& operator*() const& { return valeur(); }
  const T* operator->() const { return &valeur(); }
  const std::string& erreur() const { return std::get<Erreur>(contenu_).message; }
  const std::string& codeErreur() const { return std::get<Erreur>(contenu_).code; }

 private:
  std::variant<T, Erreur> contenu_;
};

}  // namespace tavrin
