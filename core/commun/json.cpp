/*
 * Helpers for Boost.JSON values: writing numbers, parsing without exceptions or non-finite
 * numbers, producing String()-like text, and comparing objects while ignoring some members.
 * lireJson rejects what contientNonFini finds, and texteDe hands doubles to texteNombre.
 */
#include "commun/json.hpp"

#include "commun/nombres.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin {

json::value valeurNombre(double nombre) {
  if (!std::isfinite(nombre)) return nullptr;
  // Every integer up to 2^53 is exact in a double, so the conversion to int64 loses nothing:
  // 15000.0 becomes the integer 15000, while 1.5 stays a double.
  constexpr double limiteExacte = 9007199254740992.0;  // 2^53
  if (std::trunc(nombre) == nombre && std::fabs(nombre) <= limiteExacte) {
    return static_cast<std::int64_t>(nombre);  // also turns -0 into 0
  }
  return nombre;
}

bool contientNonFini(const json::value& valeur) {
  switch (valeur.kind()) {
    case json::kind::double_: return !std::isfinite(valeur.get_double());
    case json::kind::array:
      for (const auto& element : valeur.get_array()) {
        if (contientNonFini(element)) return true;
      }
      return false;
    case json::kind::object:
      for (const auto& membre : valeur.get_object()) {
        if (contientNonFini(membre.value())) return true;
      }
      return false;
    default: return false;
  }
}

std::optional<json::value> lireJson(std::string_view texte) {
  json::error_code erreur;
  json::value valeur = json::parse(texte, erreur);
  // On either failure the parsed value is dropped, so callers get no value that holds an infinity.
  if (erreur || contientNonFini(valeur)) return std::nullopt;
  return valeur;
}

std::string texteDe(const json::value& valeur) {
  switch (valeur.kind()) {
    case json::kind::string: return std::string(valeur.get_string());
    case json::kind::int64: return std::to_string(valeur.get_int64());
    case json::kind::uint64: return std::to_string(valeur.get_uint64());
    case json::kind::double_: return texteNombre(valeur.get_double());
    case json::kind::bool_: return valeur.get_bool() ? "true" : "false";
    case json::kind::null: return "";
    case json::kind::array: {
      std::string joint;
      bool premier = true;
      for (const auto& element : valeur.get_array()) {
        if (!premier) joint += ',';
        premier = false;
        joint += texteDe(element);
      }
      return joint;
    }
    // An object, alone or inside an array, reads as the text a script's String() gives an object.
    case json::kind::object: return "[object Object]";
  }
  return "";
}

bool differentHors(const json::object& a, const json::object& b, std::initializer_list<std::string_view> ignores) {
  const auto ignoree = [&](std::string_view cle) {
    return std::find(ignores.begin(), ignores.end(), cle) != ignores.end();
  };
  for (const auto& membre : a) {
    if (ignoree(membre.key())) continue;
    const json::value* autre = b.if_contains(membre.key());
    // A member on both sides differs when its values compare unequal; the second loop only looks
    // for members of b that are missing from a.
    if (autre == nullptr || *autre != membre.value()) return true;
  }
  for (const auto& membre : b) {
    if (!ignoree(membre.key()) && !a.contains(membre.key())) return true;
  }
  return false;
}

}  // namespace tavrin
