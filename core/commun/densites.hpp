#pragma once
//! The three paddings of a table's cells, shared by the list on screen and the print page so that
//! a density chosen with the "Alignement" tool looks the same in both.

#include <array>
#include <string_view>

namespace tavrin {

struct Densite {
  std::string_view nom;
  std::string_view marge;  //!< CSS padding, vertical then horizontal
};

inline constexpr std::array<Densite, 3> densites = {{
    {"compact", "6px 9px"},
    {"normal", "10px 12px"},
    {"confort", "14px 16px"},
}};

//! True for "compact", "normal" and "confort".
constexpr bool estDensite(std::string_view nom) {
  for (const Densite& d : densites) {
    if (d.nom == nom) return true;
  }
  return false;
}

//! The CSS padding of a density; an unknown one pads as "normal".
constexpr std::string_view margeDensite(std::string_view nom) {
  for (const Densite& d : densites) {
    if (d.nom == nom) return d.marge;
  }
  return densites[1].marge;
}

}  // namespace tavrin
