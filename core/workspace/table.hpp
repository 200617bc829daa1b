#pragma once
//! The layout of a module's list table: alignment and padding of each header and cell, defaults
//! derived from the fields, overrides kept on the device under "tavrin-table-align-v1".

#include "catalogue/definition.hpp"
#include "commun/json.hpp"

#include <string>
#include <string_view>

namespace tavrin {

//! "left", "center" or "right" for a column without settings.
std::string_view alignementParDefaut(std::string_view cle, TypeChamp type);

//! A module's layout read from the stored object of every module: unknown values dropped, an
//! unreadable object or a missing module giving the default (density "normal", no settings).
json::object lireDispositionTable(const json::value* stocke, std::string_view moduleId);

struct DispositionCellule {
  std::string h;
  std::string v;
  std::string pad;
  std::string_view marge;  //!< CSS padding of `pad` on screen
};

//! The effective layout of one cell (record id "__header__" for the header).
DispositionCellule dispositionCellule(const json::object& disposition, std::string_view idFiche, std::string_view cle,
                                      TypeChamp type);

//! Cell settings + column settings + 1 when the density is not "normal".
int nombreReglages(const json::object& disposition);

}  // namespace tavrin
