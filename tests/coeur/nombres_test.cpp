// Numbers and trimming as the interface's scripts read and write them.

#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace tavrin {
namespace {

TEST(Nombres, LectureCommeNumber) {
  struct Cas {
    const char* texte;
    std::optional<double> attendu;
  };
  // Blank text reads as 0. Hex, binary and octal prefixes are read, but not after a sign; grouping
  // spaces, commas and trailing letters are refused. Beyond 2^53 the value rounds to the nearest
  // double, so 9007199254740993 gives 9007199254740992, and no-break or narrow spaces around the
  // digits count as blanks.
  const Cas cas[] = {
      {"", 0.0},
      {"   ", 0.0},
      {"42", 42.0},
      {" 2500 ", 2500.0},
      {"-7", -7.0},
      {"+7", 7.0},
      {"1.5", 1.5},
      {".5", 0.5},
      {"5.", 5.0},
      {"1e3", 1000.0},
      {"1E-2", 0.01},
      {"0x1F", 31.0},
      {"0b101", 5.0},
      {"0o17", 15.0},
      {"007", 7.0},
      {"0.1", 0.1},
      {"12a", std::nullopt},
      {"1 200", std::nullopt},
      {"1,5", std::nullopt},
      {"--5", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
      {"e5", std::nullopt},
      {"1e", std::nullopt},
      {"0x", std::nullopt},
      {"-0x10", std::nullopt},
      {"abc", std::nullopt},
      {"123456789012345678901234567890", 1.2345678901234568e29},
      {"9007199254740993", 9007199254740992.0},
      {"\xC2\xA0"
       "15\xE2\x80\xAF",
       15.0},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.texte);
    EXPECT_EQ(nombreDepuisTexte(c.texte), c.attendu);
  }
  // Overflow is not a failure: 1e400 reads as infinity, just as the word Infinity does.
  EXPECT_EQ(nombreDepuisTexte("Infinity"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(nombreDepuisTexte("1e400"), std::numeric_limits<double>::infinity());
}

TEST(Nombres, NombreOuZeroNeDonneJamaisUnNonFini) {
  // Unreadable, infinite, null, object and array values all give 0, so sums built on nombreOuZero
  // never become infinite.
  const json::value valeurs[] = {"Infinity", "1e999", "x", nullptr, json::object(), json::array{1, 2}};
  for (const json::value& v : valeurs) EXPECT_EQ(nombreOuZero(&v), 0.0) << json::serialize(v);
  const json::value vrai = true;
  // A true boolean counts as 1.
  EXPECT_EQ(nombreOuZero(&vrai), 1.0);
  EXPECT_EQ(nombreOuZero(nullptr), 0.0);
}

TEST(Nombres, TexteCommeString) {
  struct Cas {
    double nombre;
    const char* attendu;
  };
  // The shortest text that reads back to the same double is written. Exponent form is used from
  // 1e21 upward and below 1e-6, and negative zero prints as 0.
  const Cas cas[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {15000.0, "15000"},
      {-2500.0, "-2500"},
      {2.5, "2.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {123.456, "123.456"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
  };
  for (const Cas& c : cas) EXPECT_EQ(texteNombre(c.nombre), c.attendu) << c.attendu;
}

TEST(Nombres, LeTexteSeRelitAuMemeNombre) {
  // The extremes are included: the smallest subnormal and the largest finite double must also
  // survive the round trip.
  const double nombres[] = {1.0 / 3.0, 2.0 / 3.0, 1e-300, 1.7976931348623157e308, 5e-324, 123456.789, 0.3};
  for (double n : nombres) EXPECT_EQ(nombreDepuisTexte(texteNombre(n)), n) << texteNombre(n);
}

TEST(Texte, RognerCommeTrim) {
  // ASCII whitespace and several Unicode spaces are trimmed as whole UTF-8 sequences, so a
  // multi-byte letter is never cut.
  EXPECT_EQ(rogner("  a b \t\n"), "a b");
  EXPECT_EQ(rogner("\xC2\xA0x\xE2\x80\xAF"), "x");      // U+00A0, U+202F
  EXPECT_EQ(rogner("\xE3\x80\x80x\xEF\xBB\xBF"), "x");  // U+3000, U+FEFF
  EXPECT_EQ(rogner("é"), "é");                          // a non-space multi-byte character stays
  EXPECT_EQ(rogner("   "), "");
}

}  // namespace
}  // namespace tavrin
