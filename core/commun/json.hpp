#pragma once
//! JSON values as the core exchanges them: Boost.JSON objects keep their key order, which records
//! rely on (display keys, CSV columns, documents all follow the record's own order).

#include <boost/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

namespace json = boost::json;

//! The number a value holds for a JSON writer: integral values become integers (Boost.JSON would
//! print 15000.0 as 1.5E4), others stay doubles, and a non-finite value becomes null as a browser
//! writes it, so that the text stays valid JSON.
json::value valeurNombre(double nombre);

//! True when the value, or anything inside it, is a non-finite number (the parser lets 1e400 through
//! as infinity).
bool contientNonFini(const json::value& valeur);

//! Parses a JSON text without throwing; nullopt when the text is not JSON or holds a non-finite number.
std::optional<json::value> lireJson(std::string_view texte);

//! True when a member outside `ignores` differs between the two objects, or is present on one side
//! only; the order of the members never counts.
bool differentHors(const json::object& a, const json::object& b, std::initializer_list<std::string_view> ignores);

//! The text of a value as a script would write it with String(): texts as they are, numbers in
//! their shortest form, true/false, and the empty text for null.
std::string texteDe(const json::value& valeur);

}  // namespace tavrin
