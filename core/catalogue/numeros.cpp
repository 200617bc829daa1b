/*
 * Builds, reads and hands out reference codes made of a prefix, a two-digit year, a device code of
 * capitals and a zero-padded counter. lireNumero reads back what ecrireNumero writes when the
 * prefix is capitals, the device code is one to three capitals and the counter has at most six
 * digits. codeAppareil maps a rank to one to three letters, which codeLibre walks in order and
 * codeLibreAuHasard walks from a drawn offset among three-letter codes only. cleCompteur gives the
 * prefix-and-year key under which callers store what compteurSuivant returns, so the device code
 * never enters that key.
 */
#include "catalogue/numeros.hpp"

#include "catalogue/formats.hpp"

#include <array>
#include <charconv>
#include <cstdio>

namespace tavrin {

namespace {

constexpr std::size_t lettres = 26;
constexpr std::size_t longueurAppareilMax = 3;

bool estMajuscule(char c) { return c >= 'A' && c <= 'Z'; }
bool estChiffre(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string ecrireNumero(const NumeroReference& numero) {
  std::array<char, 40> tampon{};
  // ((annee % 100) + 100) % 100 keeps the year in 0..99 even when it is negative, since % keeps
  // the sign of the dividend: -1 gives -1, then 99.
  std::snprintf(tampon.data(), tampon.size(), "-%02d-", ((numero.annee % 100) + 100) % 100);
  std::array<char, 24> compteur{};
  // %04lld pads to four digits but lets longer counters through: 42 gives "0042", 12345 gives
  // "12345".
  std::snprintf(compteur.data(), compteur.size(), "%04lld", static_cast<long long>(numero.compteur));
  // Prefix "DEP", year 2026, device "A" and counter 42 give "DEP-26-A0042".
  return numero.prefixe + tampon.data() + numero.appareil + compteur.data();
}

std::optional<NumeroReference> lireNumero(std::string_view code) {
  // PREFIXE-AA-{lettres}{chiffres}
  const std::size_t tiret = code.find('-');
  // The first dash ends the prefix, so a prefix holds no dash and cannot be empty; requiring tiret
  // + 4 characters keeps the read at tiret + 3 in range.
  if (tiret == std::string_view::npos || tiret == 0 || code.size() < tiret + 4 || code[tiret + 3] != '-') {
    return std::nullopt;
  }
  NumeroReference numero;
  numero.prefixe = std::string(code.substr(0, tiret));
  for (char c : numero.prefixe) {
    if (!estMajuscule(c)) return std::nullopt;
  }
  const char d1 = code[tiret + 1];
  const char d2 = code[tiret + 2];
  if (!estChiffre(d1) || !estChiffre(d2)) return std::nullopt;
  numero.annee = (d1 - '0') * 10 + (d2 - '0');
  std::string_view reste = code.substr(tiret + 4);
  std::size_t n = 0;
  while (n < reste.size() && estMajuscule(reste[n])) ++n;
  // n counts every leading capital, so a fourth capital makes n 4 and rejects the code rather than
  // splitting it.
  if (n == 0 || n > longueurAppareilMax) return std::nullopt;
  numero.appareil = std::string(reste.substr(0, n));
  const std::string_view chiffres = reste.substr(n);
  // Four to six digits: fewer is not what ecrireNumero writes, more would pass compteurMax.
  if (chiffres.size() < 4 || chiffres.size() > 6) return std::nullopt;
  for (char c : chiffres) {
    if (!estChiffre(c)) return std::nullopt;
  }
  // The digits are checked and at most six, so the value fits compteur.
  std::from_chars(chiffres.data(), chiffres.data() + chiffres.size(), numero.compteur);
  return numero;
}

std::string codeAppareil(std::size_t rang) {
  // Bijective base 26: A…Z, then AA…ZZ, then AAA…
  std::string code;
  // Starting from rang + 1 and decrementing before each letter gives digits with no zero: rang 26
  // gives n 27, then 26 for 'A' and n 1, then 0 for 'A', so "AA".
  std::size_t n = rang + 1;
  while (n > 0) {
    --n;
    code.insert(code.begin(), static_cast<char>('A' + n % lettres));
    n /= lettres;
  }
  return code;
}

std::optional<std::int64_t> compteurSuivant(double dernier) {
  // Negative values restart from 0 as well, giving 1.
  if (!(dernier >= 0)) dernier = 0;  // NaN too
  if (dernier >= static_cast<double>(compteurMax)) return std::nullopt;
  // The cast truncates, so 41.7 gives 42; the check above keeps large values from reaching it.
  return static_cast<std::int64_t>(dernier) + 1;
}

std::optional<std::string> codeLibre(const std::set<std::string, std::less<>>& pris) {
  // Ranks are walked in order, so one-letter codes come first and "A" is returned when nothing is
  // taken.
  for (std::size_t rang = 0; rang < nombreCodesAppareil; ++rang) {
    std::string code = codeAppareil(rang);
    if (!pris.contains(code)) return code;
  }
  return std::nullopt;
}

std::optional<std::string> codeLibreAuHasard(const std::set<std::string, std::less<>>& pris, std::uint32_t tirage) {
  // 702 is the rank of "AAA", the first three-letter code.
  constexpr std::size_t premierATroisLettres = 26 + 26 * 26;
  constexpr std::size_t aTroisLettres = 26 * 26 * 26;
  for (std::size_t k = 0; k < aTroisLettres; ++k) {
    // Offset plus k, wrapped, visits each three-letter code once from the drawn start: tirage
    // 17580 starts at offset 4, rank 706, "AAE".
    std::string code = codeAppareil(premierATroisLettres + (tirage % aTroisLettres + k) % aTroisLettres);
    if (!pris.contains(code)) return code;
  }
  return std::nullopt;
}

bool estCodeAppareil(std::string_view code) {
  if (code.empty() || code.size() > longueurAppareilMax) return false;
  for (char c : code) {
    if (!estMajuscule(c)) return false;
  }
  return true;
}

std::string cleCompteur(std::string_view prefixe, int annee) {
  std::array<char, 8> tampon{};
  // Same year folding as ecrireNumero, without the trailing dash: "DEP" and 2026 give "DEP-26".
  std::snprintf(tampon.data(), tampon.size(), "-%02d", ((annee % 100) + 100) % 100);
  return std::string(prefixe) + tampon.data();
}

std::optional<int> anneeDeNumero(std::string_view aujourdhui) {
  const std::optional<DateCivile> date = lireDateFr(aujourdhui);
  if (!date) return std::nullopt;
  // % 100 keeps the last two digits of the full year: 2026 gives 26.
  return date->annee % 100;
}

}  // namespace tavrin
