/*
 * Reads and writes numbers as a browser script does with Number() and String(), independent of
 * locale. nombreDepuisTexte splits the text into decimal digits and an exponent and hands them to
 * valeurDecimale; nombreDe applies the same rules to each JSON kind. texteNombre writes a double
 * in the script's layout, taking its shortest digits from chiffresLesPlusCourts, which tries more
 * and more precision until valeurDecimale reads the same double back.
 */
#include "commun/nombres.hpp"

#include "commun/texte.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>

namespace tavrin {

namespace {

bool estChiffre(char c) { return c >= '0' && c <= '9'; }

// Each power up to 10^22 is an exact double, which the fast path of valeurDecimale needs.
constexpr std::array<double, 23> puissancesDeDix = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

//! The value of the decimal digits × 10^exposant, correctly rounded. Small cases are exact in
//! double arithmetic; the others go through the JSON parser, which reads numbers the same way on
//! every platform and in every locale.
double valeurDecimale(std::string_view chiffres, long exposant) {
  while (chiffres.size() > 1 && chiffres.front() == '0') chiffres.remove_prefix(1);
  if (chiffres == "0") return 0.0;
  // With at most 15 digits the mantissa is an exact integer, and a single multiplication or
  // division by an exact power rounds only once: "125" with -2 gives 1.25.
  if (chiffres.size() <= 15 && exposant >= -22 && exposant <= 22) {
    double mantisse = 0.0;
    for (char c : chiffres) mantisse = mantisse * 10.0 + (c - '0');
    return exposant >= 0 ? mantisse * puissancesDeDix[static_cast<std::size_t>(exposant)]
                         : mantisse / puissancesDeDix[static_cast<std::size_t>(-exposant)];
  }
  // Otherwise the number is written as digits, "e" and the exponent, such as "1234567890123456e5",
  // for the JSON parser; a failed parse gives NaN.
  std::string canonique(chiffres);
  canonique += 'e';
  canonique += std::to_string(exposant);
  json::error_code erreur;
  const json::value v = json::parse(canonique, erreur);
  if (erreur) return std::numeric_limits<double>::quiet_NaN();
  return v.is_double() ? v.get_double() : v.to_number<double>();
}

std::optional<double> entierEnBase(std::string_view chiffres, int base) {
  if (chiffres.empty()) return std::nullopt;
  double valeur = 0.0;
  for (char c : chiffres) {
    int chiffre = -1;
    if (estChiffre(c))
      chiffre = c - '0';
    else if (c >= 'a' && c <= 'f')
      chiffre = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      chiffre = c - 'A' + 10;
    if (chiffre < 0 || chiffre >= base) return std::nullopt;
    // Accumulates in a double: "0x1f" gives 1 × 16 + 15 = 31.
    valeur = valeur * base + chiffre;
  }
  return valeur;
}

//! Shortest decimal digits of a finite positive number and the exponent of its first digit.
void chiffresLesPlusCourts(double nombre, std::string& chiffres, int& exposant) {
  // Tries 1 to 17 significant digits; 17 digits always read back to the same double, so the last
  // precision is taken without checking.
  for (int precision = 1; precision <= 17; ++precision) {
    std::array<char, 64> tampon{};
    std::snprintf(tampon.data(), tampon.size(), "%.*e", precision - 1, nombre);
    // "d.ddde±xx": take the digits and the exponent, whatever the decimal separator is.
    std::string lus;
    const char* p = tampon.data();
    for (; *p != '\0' && *p != 'e'; ++p) {
      if (estChiffre(*p)) lus.push_back(*p);
    }
    const int exp = std::atoi(p + 1);
    // The exponent passed is that of the last digit: for 0.1, lus is "1" and exp is -1, giving 1 ×
    // 10^-1.
    if (precision == 17 || valeurDecimale(lus, exp - static_cast<int>(lus.size()) + 1) == nombre) {
      while (lus.size() > 1 && lus.back() == '0') lus.pop_back();
      chiffres = lus;
      exposant = exp;
      return;
    }
  }
}

}  // namespace

std::optional<double> nombreDepuisTexte(std::string_view texte) {
  texte = rogner(texte);
  // Blank text counts as 0, as Number("") does.
  if (texte.empty()) return 0.0;
  // The prefixes are tested before the sign, so "-0x10" is read as decimal and fails at its "x".
  if (texte.size() > 2 && texte[0] == '0') {
    const char prefixe = static_cast<char>(texte[1] | 0x20);
    if (prefixe == 'x') return entierEnBase(texte.substr(2), 16);
    if (prefixe == 'o') return entierEnBase(texte.substr(2), 8);
    if (prefixe == 'b') return entierEnBase(texte.substr(2), 2);
  }
  double signe = 1.0;
  if (texte[0] == '+' || texte[0] == '-') {
    if (texte[0] == '-') signe = -1.0;
    texte.remove_prefix(1);
  }
  if (texte == "Infinity") return signe * std::numeric_limits<double>::infinity();

  std::string chiffres;
  long exposant = 0;
  std::size_t i = 0;
  std::size_t nbChiffres = 0;
  // Integer and fraction digits go into one string, and each fraction digit lowers the exponent:
  // "12.5" gives "125" and -1.
  for (; i < texte.size() && estChiffre(texte[i]); ++i, ++nbChiffres) chiffres.push_back(texte[i]);
  if (i < texte.size() && texte[i] == '.') {
    for (++i; i < texte.size() && estChiffre(texte[i]); ++i, ++nbChiffres) {
      chiffres.push_back(texte[i]);
      --exposant;
    }
  }
  // At least one digit is needed on one side of the dot: ".5" and "5." pass, "." does not.
  if (nbChiffres == 0) return std::nullopt;
  if (i < texte.size() && (texte[i] == 'e' || texte[i] == 'E')) {
    ++i;
    long signeExposant = 1;
    if (i < texte.size() && (texte[i] == '+' || texte[i] == '-')) {
      if (texte[i] == '-') signeExposant = -1;
      ++i;
    }
    if (i == texte.size()) return std::nullopt;
    long valeurExposant = 0;
    for (; i < texte.size() && estChiffre(texte[i]); ++i) {
      // Beyond a million the number is zero or infinite anyway.
      if (valeurExposant < 1'000'000) valeurExposant = valeurExposant * 10 + (texte[i] - '0');
    }
    exposant += signeExposant * valeurExposant;
  }
  if (i != texte.size()) return std::nullopt;
  if (chiffres.empty()) chiffres = "0";
  return signe * valeurDecimale(chiffres, exposant);
}

std::optional<double> nombreDe(const json::value& valeur) {
  switch (valeur.kind()) {
    case json::kind::int64: return static_cast<double>(valeur.get_int64());
    case json::kind::uint64: return static_cast<double>(valeur.get_uint64());
    case json::kind::double_: return valeur.get_double();
    case json::kind::string: return nombreDepuisTexte(valeur.get_string());
    case json::kind::bool_: return valeur.get_bool() ? 1.0 : 0.0;
    case json::kind::null: return 0.0;
    case json::kind::array: {
      // Number([]) is 0 and Number([x]) is Number(x): the script engine reads the joined text.
      const auto& liste = valeur.get_array();
      if (liste.empty()) return 0.0;
      if (liste.size() == 1 && !liste[0].is_object() && !liste[0].is_array()) {
        return nombreDepuisTexte(texteDe(liste[0]));
      }
      return std::nullopt;
    }
    case json::kind::object: return std::nullopt;
  }
  return std::nullopt;
}

double nombreOuZero(const json::value* valeur) {
  if (valeur == nullptr) return 0.0;
  const std::optional<double> nombre = nombreDe(*valeur);
  return nombre && std::isfinite(*nombre) ? *nombre : 0.0;
}

std::string chiffresEntier(double entier) {
  entier = std::fabs(entier);
  // Below 9e15 the value fits a long long exactly; larger integers go through %.0f, which prints
  // the double's exact integer value.
  if (entier < 9.0e15) return std::to_string(static_cast<long long>(entier));
  std::array<char, 400> tampon{};
  std::snprintf(tampon.data(), tampon.size(), "%.0f", entier);
  return tampon.data();
}

std::string texteNombre(double nombre) {
  if (std::isnan(nombre)) return "NaN";
  if (std::isinf(nombre)) return nombre > 0 ? "Infinity" : "-Infinity";
  if (nombre == 0.0) return "0";
  std::string signe = nombre < 0 ? "-" : "";
  const double absolu = std::fabs(nombre);
  // Integers below 10^21 are written in full: 1e20 gives 100000000000000000000.
  if (absolu < 1e21 && std::trunc(absolu) == absolu) return signe + chiffresEntier(absolu);

  std::string chiffres;
  int exposant = 0;
  chiffresLesPlusCourts(absolu, chiffres, exposant);
  const int k = static_cast<int>(chiffres.size());
  const int n = exposant + 1;  // position of the decimal point after the first n digits
  if (k <= n && n <= 21) return signe + chiffres + std::string(static_cast<std::size_t>(n - k), '0');
  // 12.5 has digits "125" and n of 2, written "12.5".
  if (0 < n && n <= 21) {
    return signe + chiffres.substr(0, static_cast<std::size_t>(n)) + "." + chiffres.substr(static_cast<std::size_t>(n));
  }
  // 0.00125 has digits "125" and n of -2, written with two zeros after "0.".
  if (-6 < n && n <= 0) return signe + "0." + std::string(static_cast<std::size_t>(-n), '0') + chiffres;
  std::string mantisse = chiffres.substr(0, 1);
  if (k > 1) mantisse += "." + chiffres.substr(1);
  // Exponent form for the rest: 1e-7 gives "1e-7" and 1.5e21 gives "1.5e+21".
  return signe + mantisse + "e" + (n - 1 >= 0 ? "+" : "-") + std::to_string(std::abs(n - 1));
}

}  // namespace tavrin
