#pragma once
//! Reading the members of JSON that comes from elsewhere (a page, a phone, a stored preference): a
//! member counts only when it has the expected JSON type, otherwise the default stands.

#include "commun/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

inline std::string texteOu(const json::object& objet, std::string_view cle, std::string_view defaut = {}) {
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_string() ? std::string(valeur->get_string()) : std::string(defaut);
}

//! The member's text as a view into the object (valid while the object lives), or empty.
inline std::string_view texteDe(const json::object& objet, std::string_view cle) {
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_string() ? std::string_view(valeur->get_string()) : std::string_view();
}

inline bool estVrai(const json::object& objet, std::string_view cle) {
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_bool() && valeur->get_bool();
}

inline double nombreOu(const json::object& objet, std::string_view cle, double defaut = 0) {
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_number() ? valeur->to_number<double>() : defaut;
}

//! The member's array, or an empty one.
inline const json::array& listeOu(const json::object& objet, std::string_view cle) {
  static const json::array vide;
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_array() ? valeur->get_array() : vide;
}

//! The member's object, or an empty one.
inline const json::object& objetOu(const json::object& objet, std::string_view cle) {
  static const json::object vide;
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_object() ? valeur->get_object() : vide;
}

//! A non-negative JSON integer, else nullopt.
inline std::optional<std::int64_t> entierPositif(const json::value* valeur) {
  if (valeur == nullptr) return std::nullopt;
  if (valeur->is_int64() && valeur->get_int64() >= 0) return valeur->get_int64();
  if (valeur->is_uint64()) return INT64_MAX;  // beyond any instant or version this system reaches
  return std::nullopt;
}

}  // namespace tavrin
