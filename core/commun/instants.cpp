/*
 * Converts between milliseconds since 1970-01-01 UTC and the ISO 8601 text of the records, using
 * integer arithmetic only. isoDepuisMs splits the count into whole days and the milliseconds
 * within the day, turns the days into a civil date and formats both. msDepuisIso checks the fixed
 * layout, reads each field with chiffres and goes back through joursDepuisCivil.
 */
#include "commun/instants.hpp"

#include <array>
#include <cstdio>

namespace tavrin {

namespace {

struct Civil {
  std::int64_t annee;
  unsigned mois;
  unsigned jour;
};

// Days since 1970-01-01 to the proleptic Gregorian date (H. Hinnant's civil_from_days): no
// locale, no time zone database, the same in the browser and on the PC.
Civil civilDepuisJours(std::int64_t z) {
  // Years are counted from 1 March, so a leap day falls at the end of a year. An era is 400 years,
  // or 146097 days, and the division rounds down for negative counts.
  z += 719468;
  const std::int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const auto jourDeLEre = static_cast<unsigned>(z - ere * 146097);
  const unsigned anneeDeLEre = (jourDeLEre - jourDeLEre / 1460 + jourDeLEre / 36524 - jourDeLEre / 146096) / 365;
  const unsigned jourDeLAnnee = jourDeLEre - (365 * anneeDeLEre + anneeDeLEre / 4 - anneeDeLEre / 100);
  const unsigned mp = (5 * jourDeLAnnee + 2) / 153;
  const unsigned jour = jourDeLAnnee - (153 * mp + 2) / 5 + 1;
  // mp counts months from March: 0 is March, and 10 and 11 are January and February, which belong
  // to the next civil year, hence the added (mois <= 2).
  const unsigned mois = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(anneeDeLEre) + ere * 400 + (mois <= 2), mois, jour};
}

// The inverse: days since 1970-01-01 of a proleptic Gregorian date (days_from_civil).
std::int64_t joursDepuisCivil(std::int64_t annee, unsigned mois, unsigned jour) {
  // January and February count in the year before, matching civilDepuisJours.
  annee -= mois <= 2;
  const std::int64_t ere = (annee >= 0 ? annee : annee - 399) / 400;
  const auto anneeDeLEre = static_cast<unsigned>(annee - ere * 400);
  const unsigned jourDeLAnnee = (153 * (mois > 2 ? mois - 3 : mois + 9) + 2) / 5 + jour - 1;
  const unsigned jourDeLEre = anneeDeLEre * 365 + anneeDeLEre / 4 - anneeDeLEre / 100 + jourDeLAnnee;
  return ere * 146097 + static_cast<std::int64_t>(jourDeLEre) - 719468;
}

//! The digits of `texte` from `debut`, `taille` of them, as a number; nullopt when one is not a digit.
std::optional<int> chiffres(std::string_view texte, std::size_t debut, std::size_t taille) {
  if (debut + taille > texte.size()) return std::nullopt;
  int valeur = 0;
  for (std::size_t i = debut; i < debut + taille; ++i) {
    if (texte[i] < '0' || texte[i] > '9') return std::nullopt;
    valeur = valeur * 10 + (texte[i] - '0');
  }
  return valeur;
}

// Rounds toward minus infinity: -1 ms divided by 86'400'000 gives -1 day, where / alone gives 0.
std::int64_t divisionPlancher(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string isoDepuisMs(std::int64_t ms) {
  const std::int64_t jours = divisionPlancher(ms, 86'400'000);
  // resteMs always lies from 0 to 86'399'999, so -1 ms gives 1969-12-31T23:59:59.999Z.
  const std::int64_t resteMs = ms - jours * 86'400'000;
  const Civil date = civilDepuisJours(jours);
  std::array<char, 64> tampon{};
  std::snprintf(tampon.data(), tampon.size(), "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(date.annee), date.mois, date.jour, static_cast<long long>(resteMs / 3'600'000),
                static_cast<long long>(resteMs / 60'000 % 60), static_cast<long long>(resteMs / 1000 % 60),
                static_cast<long long>(resteMs % 1000));
  return tampon.data();
}

std::optional<std::int64_t> msDepuisIso(std::string_view iso) {
  // "2026-12-13T09:54:31Z" or with ".123" before the "Z".
  if (iso.size() != 20 && iso.size() != 24) return std::nullopt;
  if (iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' || iso[16] != ':' || iso.back() != 'Z') {
    return std::nullopt;
  }
  const auto annee = chiffres(iso, 0, 4), mois = chiffres(iso, 5, 2), jour = chiffres(iso, 8, 2);
  const auto heure = chiffres(iso, 11, 2), minute = chiffres(iso, 14, 2), seconde = chiffres(iso, 17, 2);
  std::optional<int> milli = 0;
  // A 24-character text must have the dot at position 19 and three digits after it; a 20-character
  // text carries no milliseconds.
  if (iso.size() == 24) milli = iso[19] == '.' ? chiffres(iso, 20, 3) : std::nullopt;
  if (!annee || !mois || !jour || !heure || !minute || !seconde || !milli) return std::nullopt;
  if (*mois < 1 || *mois > 12 || *jour < 1 || *jour > 31 || *heure > 23 || *minute > 59 || *seconde > 59) {
    return std::nullopt;
  }
  const std::int64_t jours = joursDepuisCivil(*annee, static_cast<unsigned>(*mois), static_cast<unsigned>(*jour));
  // "1970-01-02T00:00:01Z" gives one day, 86'400'000, plus 1000.
  return ((jours * 24 + *heure) * 60 + *minute) * 60'000 + *seconde * 1000 + *milli;
}

}  // namespace tavrin
