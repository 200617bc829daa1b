#pragma once
//! Which layout a form takes at a window width: weighted rows from 768 pixels, every field on the
//! whole width from 640 to 767, pairs of half-width boxes up to 639.

#include "catalogue/definition.hpp"

#include <string_view>
#include <vector>

namespace tavrin {

struct PlaceAffichee {
  std::string_view cle;
  int pourcentage = 100;  //!< of the form's width
};

//! The share of the width each shown field takes in a window `largeurFenetre` pixels wide.
std::vector<PlaceAffichee> placesFormulaire(const std::vector<const Champ*>& champs, std::string_view devise,
                                            int largeurFenetre);

}  // namespace tavrin
