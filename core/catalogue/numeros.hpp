#pragma once
//! Reference codes that never repeat: "DEP-26-A0042" is the register's prefix, the last two digits
//! of the local year, the code of the device that handed it out and that device's counter for the
//! prefix and the year. Each device (the PC, each phone) counts on its own, offline included: two
//! devices never share a code, so two numbers never meet. Which device holds which code, and how
//! far each counter went, is the host's to keep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace tavrin {

struct NumeroReference {
  std::string prefixe;   //!< "DEP"
  int annee = 0;         //!< 26 for 2026
  std::string appareil;  //!< "A", "B", … "Z", "AA", …
  std::int64_t compteur = 0;
};

//! The highest counter a device hands out for one prefix and year: six digits at most.
inline constexpr std::int64_t compteurMax = 999'999;

//! Counters are written with four digits at least: "A0042", and "A12345" past 9 999.
std::string ecrireNumero(const NumeroReference& numero);

//! The parts of a code of this shape, or none (the codes of older versions, typed codes, and
//! counters past compteurMax, which no device of ours writes).
std::optional<NumeroReference> lireNumero(std::string_view code);

//! The counter after `dernier` (read as a number: a damaged value counts as 0), or none once
//! compteurMax is reached.
std::optional<std::int64_t> compteurSuivant(double dernier);

//! The device code of a rank: 0 → "A", 25 → "Z", 26 → "AA", 27 → "AB", … up to "ZZZ".
std::string codeAppareil(std::size_t rang);
//! How many device codes there are (one to three letters).
inline constexpr std::size_t nombreCodesAppareil = 26 + 26 * 26 + 26 * 26 * 26;

//! The first device code, in the order of codeAppareil, that is not in `pris`; none when all are.
std::optional<std::string> codeLibre(const std::set<std::string, std::less<>>& pris);

//! A three-letter code not in `pris`, the first free one from the place `tirage` points to: what a
//! device takes once another device numbered under its code, so that two PCs that part after
//! sharing one do not both take the next free one. None when all are taken.
std::optional<std::string> codeLibreAuHasard(const std::set<std::string, std::less<>>& pris, std::uint32_t tirage);

//! True for a device code as codeAppareil writes them (one to three capital letters).
bool estCodeAppareil(std::string_view code);

//! What a device counts by: "DEP-26" (prefix and year); the device's code is not part of it.
std::string cleCompteur(std::string_view prefixe, int annee);

//! The two digits of the year of a local date JJ/MM/AAAA, or none.
std::optional<int> anneeDeNumero(std::string_view aujourdhui);

}  // namespace tavrin
