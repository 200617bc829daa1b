#pragma once
//! Numbers as the interface reads and writes them: the script engine's Number() conversion and
//! its shortest number text, without depending on the process locale.

#include "commun/json.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

//! Number(texte): white space trimmed, the empty text is 0, decimal, exponent, "Infinity" and
//! 0x/0o/0b forms; nullopt where the script would give NaN.
std::optional<double> nombreDepuisTexte(std::string_view texte);

//! The number-or-zero reading of a value: numbers as they are, texts through nombreDepuisTexte,
//! true as 1; anything empty, missing, non-numeric or non-finite counts as 0.
double nombreOuZero(const json::value* valeur);

//! Number(valeur) for a JSON value; nullopt for NaN (objects, non-numeric texts).
std::optional<double> nombreDe(const json::value& valeur);

//! String(nombre) of the script engine: shortest digits that read back to the same number,
//! plain notation from 1e-7 to 1e21, exponent notation outside.
std::string texteNombre(double nombre);

//! The digits of a whole number written in full ("1000000000000000000000" for 1e21).
std::string chiffresEntier(double entier);

}  // namespace tavrin
