/*
 * Chooses a form layout by window width. At 768 pixels and up it reuses the weighted percentages
 * of agencementFormulaire. From 640 to 767 every field gets 100. At 639 or less, the pairs from
 * agencementTelephone become 50 and the other fields 100.
 */
#include "workspace/places_formulaire.hpp"

#include "workspace/presentation.hpp"

namespace tavrin {

namespace {

// Both bounds are inclusive: a window of exactly 768 gets weighted rows, and one of exactly 639
// gets the phone pairs.
constexpr int largeurRangsPonderes = 768;
constexpr int largeurMaxTelephone = 639;

}  // namespace

std::vector<PlaceAffichee> placesFormulaire(const std::vector<const Champ*>& champs, std::string_view devise,
                                            int largeurFenetre) {
  std::vector<PlaceAffichee> places;
  if (largeurFenetre >= largeurRangsPonderes) {
    for (const PlaceChamp& p : agencementFormulaire(champs)) places.push_back({p.cle, p.pourcentage});
  } else if (largeurFenetre > largeurMaxTelephone) {
    for (const Champ* c : champs) places.push_back({c->cle, 100});
  } else {
    const std::vector<bool> demi = agencementTelephone(champs, devise);
    for (std::size_t i = 0; i < champs.size(); ++i) places.push_back({champs[i]->cle, demi[i] ? 50 : 100});
  }
  return places;
}

}  // namespace tavrin
