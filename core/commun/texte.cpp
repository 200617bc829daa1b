/*
 * Helpers that make UTF-8 text behave as the interface's scripts expect. pointDeCode reads one
 * character of up to three bytes and estEspace tests it. rogner uses both to trim from each end.
 * versCodePoints and versUtf8 convert whole texts between bytes and code points. The case and
 * accent functions work on those code points, and plier chains them over a whole text. The only
 * shared state is the constant basesLatines table.
 */
#include "commun/texte.hpp"

namespace tavrin {

namespace {

// Base letter of each precomposed Latin letter from U+00C0 to U+024F ('\0': no plain base).
constexpr std::string_view basesLatines = std::string_view(
    "AAAAAA\0CEEEEIIII\0NOOOOO\0\0UUUUY\0\0aaaaaa\0ceeeeiiii\0nooooo\0\0uuuuy\0yAaAaAaCcCcCcCcDd\0\0EeEeEeEeEeGgGgGgGgH"
    "h\0\0IiIiIiIiI\0\0\0JjKk\0LlLlLl\0\0\0\0NnNnNn\0\0\0OoOoOo\0\0RrRrRrSsSsSsSsTtTt\0\0UuUuUuUuUuUuWwYyYZzZzZz\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0Oo\0\0\0\0\0\0\0\0\0\0\0\0\0Uu\0\0\0\0\0\0\0\0\0\0\0\0"
    "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0AaIiOoUuUuUuUuUu\0AaAa\0\0\0\0GgKkOoOo\0\0j\0\0\0Gg\0\0NnAa\0\0\0\0AaAaEeEeIiIiOoO"
    "oRrRrUuUuSsTt\0\0Hh\0\0\0\0\0\0AaEeOoOoOoOoYy\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0",
    0x250 - 0xC0);

}  // namespace

char32_t pointDeCode(std::string_view texte, std::size_t position, std::size_t& longueur) {
  const auto octet = [&](std::size_t i) { return static_cast<unsigned char>(texte[position + i]); };
  // Requires position < texte.size(). Only the lead byte and the remaining length are checked;
  // continuation bytes are taken as they come.
  const std::size_t reste = texte.size() - position;
  const unsigned char premier = octet(0);
  if (premier < 0x80) {
    longueur = 1;
    return premier;
  }
  if ((premier & 0xE0) == 0xC0 && reste >= 2) {
    longueur = 2;
    return static_cast<char32_t>(((premier & 0x1F) << 6) | (octet(1) & 0x3F));
  }
  if ((premier & 0xF0) == 0xE0 && reste >= 3) {
    longueur = 3;
    return static_cast<char32_t>(((premier & 0x0F) << 12) | ((octet(1) & 0x3F) << 6) | (octet(2) & 0x3F));
  }
  // A four-byte lead, a stray continuation byte or a sequence cut short by the end gives 0 with
  // length 1. Callers therefore always move forward, and since 0 is not a space, trimming stops
  // there.
  longueur = 1;
  return 0;
}

bool estEspace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool estEspace(std::string_view texte, std::size_t position, std::size_t& longueur) {
  return estEspace(pointDeCode(texte, position, longueur));
}

std::string_view rogner(std::string_view texte) {
  std::size_t debut = 0;
  std::size_t longueur = 0;
  while (debut < texte.size() && estEspace(texte, debut, longueur)) debut += longueur;
  std::size_t fin = texte.size();
  // Example "a" then U+00A0 (bytes 61 C2 A0): fin = 3, depart steps back over A0 to 1, C2 A0
  // decodes to 0xA0 with length 2, and 1 + 2 == 3, so fin becomes 1 and "a" remains.
  while (fin > debut) {
    // Step back to the start of the last character (UTF-8 continuation bytes are 10xxxxxx).
    std::size_t depart = fin - 1;
    while (depart > debut && (static_cast<unsigned char>(texte[depart]) & 0xC0) == 0x80) --depart;
    // When the decoded character does not end exactly at fin (a four-byte character, stray
    // continuation bytes), trimming stops rather than cutting inside a character.
    if (!estEspace(texte, depart, longueur) || depart + longueur != fin) break;
    fin = depart;
  }
  return texte.substr(debut, fin - debut);
}

// Only bytes 'A' to 'Z' change; bytes of multi-byte UTF-8 characters are all 0x80 or above, so
// they pass unchanged.
std::string minusculesAscii(std::string_view texte) {
  std::string resultat(texte);
  for (char& c : resultat) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return resultat;
}

std::string grouperParTrois(std::string_view chiffres) {
  std::string resultat;
  resultat.reserve(chiffres.size() + chiffres.size() / 3);
  for (std::size_t i = 0; i < chiffres.size(); ++i) {
    // Example "1234567": a space goes before i = 1 and i = 4, giving "1 234 567".
    if (i > 0 && (chiffres.size() - i) % 3 == 0) resultat.push_back(' ');
    resultat.push_back(chiffres[i]);
  }
  return resultat;
}

std::u32string versCodePoints(std::string_view texte) {
  std::u32string points;
  points.reserve(texte.size());
  for (std::size_t i = 0; i < texte.size();) {
    const auto o = [&](std::size_t k) { return static_cast<unsigned char>(texte[i + k]); };
    const std::size_t reste = texte.size() - i;
    const unsigned char c = o(0);
    std::size_t n = 1;
    // U+FFFD with n = 1 by default: a bad lead byte or a missing continuation costs one byte, so
    // each bad byte yields one U+FFFD and decoding resumes at the next byte.
    char32_t point = 0xFFFD;
    if (c < 0x80) {
      point = c;
    } else if ((c & 0xE0) == 0xC0 && reste >= 2 && (o(1) & 0xC0) == 0x80) {
      point = static_cast<char32_t>(((c & 0x1F) << 6) | (o(1) & 0x3F));
      n = 2;
    } else if ((c & 0xF0) == 0xE0 && reste >= 3 && (o(1) & 0xC0) == 0x80 && (o(2) & 0xC0) == 0x80) {
      point = static_cast<char32_t>(((c & 0x0F) << 12) | ((o(1) & 0x3F) << 6) | (o(2) & 0x3F));
      n = 3;
    } else if ((c & 0xF8) == 0xF0 && reste >= 4 && (o(1) & 0xC0) == 0x80 && (o(2) & 0xC0) == 0x80 &&
               (o(3) & 0xC0) == 0x80) {
      point = static_cast<char32_t>(((c & 0x07) << 18) | ((o(1) & 0x3F) << 12) | ((o(2) & 0x3F) << 6) | (o(3) & 0x3F));
      n = 4;
    }
    points.push_back(point);
    i += n;
  }
  return points;
}

std::string versUtf8(std::u32string_view texte) {
  std::string octets;
  // Each code point is encoded by its size alone. Example: U+00E9 is below 0x800, giving 0xC3 then
  // 0xA9.
  for (char32_t c : texte) {
    if (c < 0x80) {
      octets += static_cast<char>(c);
    } else if (c < 0x800) {
      octets += static_cast<char>(0xC0 | (c >> 6));
      octets += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      octets += static_cast<char>(0xE0 | (c >> 12));
      octets += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      octets += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      octets += static_cast<char>(0xF0 | (c >> 18));
      octets += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      octets += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      octets += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return octets;
}

char32_t minuscule(char32_t c) {
  // The Latin-1 capitals 0xC0 to 0xDE map by adding 0x20, except 0xD7, whose neighbour 0xF7 is not
  // a letter. Example: 0xC9 → 0xE9.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c == 0x152) return 0x153;
  return c;
}

char32_t majuscule(char32_t c) {
  // 0xFF is outside the range and stays, as does 0xDF going the other way.
  if ((c >= U'a' && c <= U'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
  if (c == 0x153) return 0x152;
  return c;
}

std::u32string enMinuscules(std::u32string_view texte) {
  std::u32string resultat(texte);
  for (char32_t& c : resultat) c = minuscule(c);
  return resultat;
}

char32_t sansAccent(char32_t c) {
  // The table has 0x190 entries indexed by c − 0xC0. Its explicit length keeps the embedded '\0'
  // bytes as entries instead of ending the view; a '\0' entry leaves c unchanged.
  if (c >= 0xC0 && c < 0xC0 + basesLatines.size()) {
    const char base = basesLatines[c - 0xC0];
    if (base != '\0') return static_cast<char32_t>(base);
  }
  return c;
}

bool estAccentCombinant(char32_t c) { return c >= 0x300 && c <= 0x36F; }

// The accent goes first, then the case, so a base letter from the table is lowered too. One code
// point comes out per code point in.
char32_t plierCaractere(char32_t c) { return minuscule(sansAccent(c)); }

// Unlike plierCaractere, combining accents are dropped, so the result can be shorter: "e" followed
// by U+0301 gives "e".
std::u32string plier(std::u32string_view texte) {
  std::u32string plie;
  plie.reserve(texte.size());
  for (char32_t c : texte) {
    if (!estAccentCombinant(c)) plie.push_back(plierCaractere(c));
  }
  return plie;
}

}  // namespace tavrin
