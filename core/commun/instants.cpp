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
  z += 719468;
  const std::int64_t ere = (z >= 0 ? z : z - 146096) / 146097;
  const auto jourDeLEre = static_cast<unsigned>(z - ere * 146097);
  const unsigned anneeDeLEre = (jourDeLEre - jourDeLEre / 1460 + jourDeLEre / 36524 - jourDeLEre / 146096) / 365;
  const unsigned jourDeLAnnee = jourDeLEre - (365 * anneeDeLEre + anneeDeLEre / 4 - anneeDeLEre / 100);
  const unsigned mp = (5 * jourDeLAnnee + 2) / 153;
  const unsigned jour = jourDeLAnnee - (153 * mp + 2) / 5 + 1;
  const unsigned mois = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(anneeDeLEre) + ere * 400 + (mois <= 2), mois, jour};
}

std::int64_t divisionPlancher(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string isoDepuisMs(std::int64_t ms) {
  const std::int64_t jours = divisionPlancher(ms, 86'400'000);
  const std::int64_t resteMs = ms - jours * 86'400'000;
  const Civil date = civilDepuisJours(jours);
  std::array<char, 64> tampon{};
  std::snprintf(tampon.data(), tampon.size(), "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ",
                static_cast<long long>(date.annee), date.mois, date.jour, static_cast<long long>(resteMs / 3'600'000),
                static_cast<long long>(resteMs / 60'000 % 60), static_cast<long long>(resteMs / 1000 % 60),
                static_cast<long long>(resteMs % 1000));
  return tampon.data();
}

}  // namespace tavrin
