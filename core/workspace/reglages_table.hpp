#pragma once
//! What the "Alignement" tool writes: one setting on a cell, on a column or on the whole table of a
//! module, or the module's layout cleared, always as the new stored object of every module.

#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

//! The record id that names the header row in cell settings.
inline constexpr std::string_view idEnTete = "__header__";

//! The key of one cell's settings: "{record id}::{field key}".
std::string cleCellule(std::string_view idFiche, std::string_view cleChamp);

//! The cell the tool points at; `fiche` is a record id or idEnTete.
struct CibleTable {
  std::string fiche;
  std::string cle;
};

enum class PorteeReglage { cellule, colonne };

//! The stored object after setting `propriete` ("h", "v" or "pad") to `valeur` on the target, or on
//! its whole column. Without a target only "pad" does something: it sets the table's density. The
//! module's entry is rewritten as read (unknown values dropped), the other modules' are kept as
//! they are; an unreadable stored object counts as empty. An unknown setting or value is refused.
Resultat<json::object> reglerDispositionTable(const json::value* stocke, std::string_view moduleId,
                                              const std::optional<CibleTable>& cible, PorteeReglage portee,
                                              std::string_view propriete, std::string_view valeur);

//! The stored object without the module's layout ("Réinitialiser"), the other modules' kept.
json::object retablirDispositionTable(const json::value* stocke, std::string_view moduleId);

}  // namespace tavrin
