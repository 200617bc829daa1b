#pragma once
//! Reading the members of the JSON the phones and the principal send: a member counts only when it
//! has the expected JSON type, otherwise its default stands.

#include "commun/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::lan {

inline std::string texteOu(const json::object& objet, std::string_view cle, std::string_view defaut = {}) {
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_string() ? std::string(valeur->get_string()) : std::string(defaut);
}

inline bool estVrai(const json::object& objet, std::string_view cle) {
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_bool() && valeur->get_bool();
}

//! A non-negative JSON integer, else nullopt.
inline std::optional<std::int64_t> entierPositif(const json::value* valeur) {
  if (valeur == nullptr) return std::nullopt;
  if (valeur->is_int64() && valeur->get_int64() >= 0) return valeur->get_int64();
  if (valeur->is_uint64()) return INT64_MAX;  // beyond any instant or version this system reaches
  return std::nullopt;
}

}  // namespace tavrin::lan
