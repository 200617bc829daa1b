#pragma once
//! The month grid of the date field's calendar: weeks start on Monday, years 1920 to 2050.

#include "catalogue/formats.hpp"

#include <array>
#include <string_view>

namespace tavrin {

inline constexpr int premiereAnneeCalendrier = 1920;
inline constexpr int derniereAnneeCalendrier = 2050;

struct GrilleMois {
  int annee = 0;
  int mois = 0;   //!< 1 to 12
  int vides = 0;  //!< empty cells before day 1 (0 when it is a Monday, 6 when a Sunday)
  int jours = 0;  //!< days in the month
};

//! The grid of a month; the year is kept within 1920–2050.
GrilleMois grilleCalendrier(int annee, int mois);

//! Ten years back or on ("-10a", "+10a"), never outside 1920–2050.
int anneeDecalee(int annee, int pas);

//! "Janvier" … "Décembre".
std::string_view nomDuMois(int mois);

//! "Lu", "Ma", "Me", "Je", "Ve", "Sa", "Di".
const std::array<std::string_view, 7>& entetesSemaine();

struct MoisCalendrier {
  int annee = 0;
  int mois = 0;
};

//! The month the calendar opens on: that of the field's date when it is valid, else the given month
//! (the current one, which the caller knows); kept within 1920–2050 like every grid.
MoisCalendrier moisAOuvrir(std::string_view valeurChamp, int anneeCourante, int moisCourant);

//! The day of the grid's month that holds the field's date; 0 when the date is invalid or elsewhere.
int jourChoisi(const GrilleMois& grille, std::string_view valeurChamp);

//! The check made when the box is left: an empty box is refused only when the date is required,
//! a filled one gets the complete check.
VerificationDate validerDateQuittee(std::string_view texte, bool obligatoire);

}  // namespace tavrin
