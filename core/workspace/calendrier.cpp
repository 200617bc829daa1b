/*
 * Supplies the date field's calendar: month grids, month and weekday names, the month to open on,
 * the day to highlight, and the check made when the box is left. Every grid goes through
 * grilleCalendrier, which clamps year and month first. moisAOuvrir and jourChoisi both read the
 * field with lireDateFr, so a text that does not parse opens on the current month and highlights
 * no day.
 */
#include "workspace/calendrier.hpp"

#include "commun/texte.hpp"

#include <algorithm>

namespace tavrin {

namespace {

//! Day of the week, 0 for Monday, by Sakamoto's method on the Gregorian calendar.
int jourDeSemaine(int annee, int mois, int jour) {
  // Offsets per month; counting January and February in the previous year puts them after that
  // year's leap day. Example: for 1/1/2024 the year becomes 2023, and 2023+505-20+5+0+1 = 2514,
  // and 2514 % 7 = 1, which is Monday counted from Sunday.
  static constexpr int decalages[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (mois < 3) annee -= 1;
  const int dimancheZero = (annee + annee / 4 - annee / 100 + annee / 400 + decalages[mois - 1] + jour) % 7;
  // Moves Sunday from 0 to 6 and Monday from 1 to 0. This value is the grid's number of empty
  // cells before day 1.
  return (dimancheZero + 6) % 7;
}

}  // namespace

GrilleMois grilleCalendrier(int annee, int mois) {
  // The clamps keep decalages indexed within 1–12 and keep every grid in range. A request for 1900
  // gets the 1920 grid, and month 13 gets December.
  annee = std::clamp(annee, premiereAnneeCalendrier, derniereAnneeCalendrier);
  mois = std::clamp(mois, 1, 12);
  return {annee, mois, jourDeSemaine(annee, mois, 1), joursDansMois(annee, mois)};
}

int anneeDecalee(int annee, int pas) {
  return std::clamp(annee + pas, premiereAnneeCalendrier, derniereAnneeCalendrier);
}

std::string_view nomDuMois(int mois) {
  static constexpr std::array<std::string_view, 12> noms = {"Janvier",   "Février", "Mars",     "Avril",
                                                            "Mai",       "Juin",    "Juillet",  "Août",
                                                            "Septembre", "Octobre", "Novembre", "Décembre"};
  return noms[static_cast<std::size_t>(std::clamp(mois, 1, 12) - 1)];
}

const std::array<std::string_view, 7>& entetesSemaine() {
  static constexpr std::array<std::string_view, 7> entetes = {"Lu", "Ma", "Me", "Je", "Ve", "Sa", "Di"};
  return entetes;
}

MoisCalendrier moisAOuvrir(std::string_view valeurChamp, int anneeCourante, int moisCourant) {
  const std::optional<DateCivile> date = lireDateFr(valeurChamp);
  const GrilleMois grille =
      date ? grilleCalendrier(date->annee, date->mois) : grilleCalendrier(anneeCourante, moisCourant);
  return {grille.annee, grille.mois};
}

int jourChoisi(const GrilleMois& grille, std::string_view valeurChamp) {
  const std::optional<DateCivile> date = lireDateFr(valeurChamp);
  // A valid date in another month also gives 0. For example, "15/03/2024" on the April 2024 grid
  // highlights no day.
  return date && date->annee == grille.annee && date->mois == grille.mois ? date->jour : 0;
}

VerificationDate validerDateQuittee(std::string_view texte, bool obligatoire) {
  // An empty box means what it means while typing; a filled one must now be a whole date.
  const std::string_view rogne = rogner(texte);
  return rogne.empty() ? validerDateEnCours(rogne, obligatoire) : validerDateFr(rogne);
}

}  // namespace tavrin
