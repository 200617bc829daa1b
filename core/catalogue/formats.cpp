/*
 * Turns the JJ/MM/AAAA text of date boxes into checked ISO YYYY-MM-DD text and back, and renders
 * amounts and number-box contents grouped by three. validerDateFr is the full check: lireDateFr
 * reads its ISO result back into numbers, and validerDateEnCours hands over to it once ten
 * characters are typed. masquerDateFr and isoVersFr reshape typed or pasted text without
 * validating it. afficherNombreSaisi and lireNombreSaisi clean text the same way before any parse:
 * every space is removed and the first comma becomes a point.
 */
#include "catalogue/formats.hpp"

#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <array>
#include <cmath>
#include <cstdio>

namespace tavrin {

namespace {

bool estChiffre(char c) { return c >= '0' && c <= '9'; }

// Callers pass only two or four characters already matched as digits, so no sign, separator or
// overflow can arise here.
int nombreA(std::string_view chiffres) {
  int valeur = 0;
  for (char c : chiffres) valeur = valeur * 10 + (c - '0');
  return valeur;
}

//! True when the text matches the given pattern, where '9' stands for an ASCII digit.
bool correspond(std::string_view texte, std::string_view motif) {
  // Lengths must agree first, so a day or month typed with one digit fails "99/99/9999" instead of
  // being padded.
  if (texte.size() != motif.size()) return false;
  for (std::size_t i = 0; i < motif.size(); ++i) {
    if (motif[i] == '9' ? !estChiffre(texte[i]) : texte[i] != motif[i]) return false;
  }
  return true;
}

// Only the first ten characters must match, so an ISO date followed by a time still counts as one.
bool commenceParIso(std::string_view texte) {
  return texte.size() >= 10 && correspond(texte.substr(0, 10), "9999-99-99");
}

VerificationDate invalide(std::string message) { return {false, {}, std::move(message)}; }

//! Removes every white-space character (ordinary, no-break and narrow no-break spaces included).
std::string sansEspaces(std::string_view texte) {
  std::string resultat;
  std::size_t longueur = 0;
  // estEspace reports in longueur the byte length of the character at i. Multi-byte spaces are
  // therefore dropped whole, and every other character is copied with its full length.
  for (std::size_t i = 0; i < texte.size(); i += longueur) {
    if (!estEspace(texte, i, longueur)) resultat.append(texte.substr(i, longueur));
  }
  return resultat;
}

// Only the first comma changes; any later comma stays as typed.
void premiereVirguleEnPoint(std::string& texte) {
  const auto virgule = texte.find(',');
  if (virgule != std::string::npos) texte[virgule] = '.';
}

}  // namespace

// mois must already be 1–12, because it indexes the table directly; callers check the month first.
// For February, 1900 is divisible by 100 but not by 400 and gets 28 days, while 2000 is divisible
// by 400 and gets 29.
int joursDansMois(int annee, int mois) {
  static constexpr int jours[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
  return mois == 2 && bissextile ? 29 : jours[mois - 1];
}

// The checks run month, then year, then day, because the day's upper bound needs both: 29/02
// passes only in a leap year. The ISO text reorders the substrings of the validated input; it is
// not rebuilt from the numbers.
VerificationDate validerDateFr(std::string_view texte) {
  texte = rogner(texte);
  if (!correspond(texte, "99/99/9999")) return invalide("Format attendu : JJ/MM/AAAA (ex. 20/11/2026).");
  const int jour = nombreA(texte.substr(0, 2));
  const int mois = nombreA(texte.substr(3, 2));
  const int annee = nombreA(texte.substr(6, 4));
  if (mois < 1 || mois > 12) return invalide("Le mois doit être compris entre 01 et 12.");
  if (annee < 1900 || annee > 2100) return invalide("L'année doit être comprise entre 1900 et 2100.");
  if (jour < 1 || jour > joursDansMois(annee, mois)) {
    return invalide("La date " + std::string(texte) + " n'existe pas dans le calendrier.");
  }
  std::string iso(texte.substr(6, 4));
  iso += '-';
  iso += texte.substr(3, 2);
  iso += '-';
  iso += texte.substr(0, 2);
  return {true, std::move(iso), {}};
}

// Reads the numbers back from the fixed positions of the ISO text the check produced, so any text
// the check refuses gives nullopt.
std::optional<DateCivile> lireDateFr(std::string_view texte) {
  const VerificationDate verification = validerDateFr(texte);
  if (!verification.valide) return std::nullopt;
  const std::string_view iso = verification.iso;
  return DateCivile{nombreA(iso.substr(0, 4)), nombreA(iso.substr(5, 2)), nombreA(iso.substr(8, 2))};
}

// Only the digits are collected, so slashes, or their absence, don't matter while typing. "31/1"
// gives "311": day 31 passes and the month waits for a fourth digit, while "32" fails at once. An
// empty box is valid unless obligatoire.
VerificationDate validerDateEnCours(std::string_view texte, bool obligatoire) {
  texte = rogner(texte);
  if (texte.empty()) {
    return obligatoire ? invalide("La date est obligatoire (format JJ/MM/AAAA).") : VerificationDate{true, {}, {}};
  }
  std::string chiffres;
  for (char c : texte) {
    if (estChiffre(c)) chiffres.push_back(c);
  }
  if (chiffres.size() >= 2) {
    const int jour = nombreA(std::string_view(chiffres).substr(0, 2));
    if (jour < 1 || jour > 31) return invalide("Le jour doit être compris entre 01 et 31.");
  }
  if (chiffres.size() >= 4) {
    const int mois = nombreA(std::string_view(chiffres).substr(2, 2));
    if (mois < 1 || mois > 12) return invalide("Le mois doit être compris entre 01 et 12.");
  }
  // Ten trimmed characters is the length of a complete JJ/MM/AAAA, so only then are the year range
  // and the day of the month checked.
  if (texte.size() == 10) return validerDateFr(texte);
  return {true, {}, {}};
}

// A trimmed text starting with an ISO date is converted whole. Otherwise at most eight digits of
// the untrimmed content are kept, with slashes after the second and fourth: "1234567" becomes
// "12/34/567".
std::string masquerDateFr(std::string_view contenu) {
  const std::string_view rogne = rogner(contenu);
  if (commenceParIso(rogne)) return isoVersFr(rogne);
  std::string chiffres;
  for (char c : contenu) {
    if (estChiffre(c) && chiffres.size() < 8) chiffres.push_back(c);
  }
  if (chiffres.size() <= 2) return chiffres;
  if (chiffres.size() <= 4) return chiffres.substr(0, 2) + "/" + chiffres.substr(2);
  return chiffres.substr(0, 2) + "/" + chiffres.substr(2, 2) + "/" + chiffres.substr(4);
}

// Positions up to 2 select the day (0–2), 3 to 5 the month (3–5), and anything later the year
// (6–10). Position 4 gives {3, 5}, and a negative position falls to the day.
Segment segmentDate(int position) {
  if (position <= 2) return {0, 2};
  if (position <= 5) return {3, 5};
  return {6, 10};
}

std::string isoVersFr(std::string_view texte) {
  const std::string_view rogne = rogner(texte);
  // The untrimmed original comes back when no ISO date starts it; otherwise anything after the
  // first ten characters is dropped.
  if (!commenceParIso(rogne)) return std::string(texte);
  std::string resultat(rogne.substr(8, 2));
  resultat += '/';
  resultat += rogne.substr(5, 2);
  resultat += '/';
  resultat += rogne.substr(0, 4);
  return resultat;
}

// The zero padding turns day 5 and month 3 into "05" and "03" and keeps the year at four digits;
// 32 bytes hold the ten characters and the terminator.
std::string aujourdhuiFr(int annee, int mois, int jour) {
  std::array<char, 32> tampon{};
  std::snprintf(tampon.data(), tampon.size(), "%02d/%02d/%04d", jour, mois, annee);
  return tampon.data();
}

// A missing, non-numeric or non-finite value shows as 0. Rounding takes the floor and adds one
// when the fraction reaches 0.5: 1724.5 has floor 1724 and fraction 0.5, so it gives 1725. A minus
// sign is written ahead of the grouped digits when the rounded value is negative.
std::string formaterMontant(const json::value& valeur, std::string_view devise) {
  const std::optional<double> lu = nombreDe(valeur);
  const double nombre = lu && std::isfinite(*lu) ? *lu : 0.0;
  // Halves go upwards, as Math.round does: -2500.5 gives -2500.
  double arrondi = std::floor(nombre);
  if (nombre - arrondi >= 0.5) arrondi += 1.0;
  std::string texte = arrondi < 0 ? "-" : "";
  texte += grouperParTrois(chiffresEntier(arrondi));
  texte += ' ';
  texte += devise;
  return texte;
}

std::string afficherNombreSaisi(const json::value& valeur, bool focus) {
  // A null value or a blank string shows nothing. While focused, the text is shown as it was
  // typed.
  if (valeur.is_null() || (valeur.is_string() && rogner(valeur.get_string()).empty())) return "";
  const std::string tel = texteDe(valeur);
  if (focus) return tel;
  std::string nettoye = sansEspaces(tel);
  premiereVirguleEnPoint(nettoye);
  // Strings are parsed from the cleaned text and numbers are read directly. Anything unparseable
  // is shown as typed; the rest is truncated toward zero, so 1234.9 shows 1 234 in groups of
  // three.
  const std::optional<double> nombre = valeur.is_string() ? nombreDepuisTexte(nettoye) : nombreDe(valeur);
  if (!nombre || !std::isfinite(*nombre)) return tel;
  const double entier = std::trunc(*nombre);
  return (entier < 0 ? "-" : "") + grouperParTrois(chiffresEntier(entier));
}

// Only digits and minus signs survive cleaning, so separators and letters vanish before parsing.
// An empty result, a lone minus, or a value that won't parse or isn't finite yields the empty text
// instead of a number.
json::value lireNombreSaisi(std::string_view contenu) {
  std::string nettoye = sansEspaces(contenu);
  premiereVirguleEnPoint(nettoye);
  std::string garde;
  for (char c : nettoye) {
    if (estChiffre(c) || c == '-') garde.push_back(c);
  }
  if (garde.empty() || garde == "-") return "";
  const std::optional<double> nombre = nombreDepuisTexte(garde);
  if (!nombre || !std::isfinite(*nombre)) return "";
  return valeurNombre(*nombre);
}

}  // namespace tavrin
