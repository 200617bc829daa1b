#pragma once
//! What the lists of the core's operations share and nobody else sees: the module or the field type
//! an argument names, the refusal when it names none, and a date check as an operation's result.

#include "appel/appel.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/formats.hpp"

#include <optional>
#include <string_view>

namespace tavrin::interne {

//! The module named by an `id` ("module1") or a `table`; nullptr when none is.
const Module* moduleNomme(std::string_view nom);
json::object moduleInconnu(std::string_view nom);

//! The field type of a name as `nomType` writes it.
std::optional<TypeChamp> typeNomme(std::string_view nom);
json::object typeInconnu(std::string_view type);

//! {ok, valide, iso?, message?}: a date check as the date operations answer it.
json::object verificationEnJson(const VerificationDate& v);

//! The documentation's words for an argument that names a module.
inline constexpr std::string_view roleModule = "`id` (\"module1\") ou `table` du module";

}  // namespace tavrin::interne
