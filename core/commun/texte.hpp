#pragma once
//! Small text helpers on UTF-8 that follow what the interface's scripts do, so that the desktop
//! and the phones agree to the character.

#include <initializer_list>
#include <string>
#include <string_view>

namespace tavrin {

//! Removes leading and trailing white space as String.prototype.trim does (Unicode spaces and line
//! terminators included, such as U+00A0 and U+202F).
std::string_view rogner(std::string_view texte);

//! Lower case of the ASCII letters; other characters are kept as they are.
std::string minusculesAscii(std::string_view texte);

//! True when the text contains the given fragment.
inline bool contient(std::string_view texte, std::string_view fragment) {
  return texte.find(fragment) != std::string_view::npos;
}

//! True when the text contains one of the fragments (a named list of the rules, or one given in place).
template <class Fragments>
bool contientUnDe(std::string_view texte, const Fragments& fragments) {
  for (std::string_view f : fragments) {
    if (contient(texte, f)) return true;
  }
  return false;
}
inline bool contientUnDe(std::string_view texte, std::initializer_list<std::string_view> fragments) {
  return contientUnDe<std::initializer_list<std::string_view>>(texte, fragments);
}

//! Decodes the code point at `position` (a byte offset), of at most three bytes (the Basic
//! Multilingual Plane), without validating more than the callers need; `longueur` receives its
//! length in bytes. Returns 0 for bytes that cannot start such a character.
char32_t pointDeCode(std::string_view texte, std::size_t position, std::size_t& longueur);

//! True for the white-space characters that String.prototype.trim removes: the ASCII controls
//! U+0009 to U+000D, the space, U+00A0, U+1680, U+2000 to U+200A, the line and paragraph
//! separators, U+202F, U+205F, U+3000 and U+FEFF.
bool estEspace(char32_t c);

//! True when the character at `position` (a byte offset) starts a white-space character in the
//! sense of rogner; `longueur` receives its length in bytes.
bool estEspace(std::string_view texte, std::size_t position, std::size_t& longueur);

//! Groups the decimal digits by three from the right with ordinary spaces: "15050" → "15 050".
std::string grouperParTrois(std::string_view chiffres);

//! The code points of a UTF-8 text (an invalid byte reads as U+FFFD), and back.
std::u32string versCodePoints(std::string_view texte);
std::string versUtf8(std::u32string_view texte);

//! Lower and upper case of ASCII and Latin-1 letters (É ⇄ é, Œ ⇄ œ); other characters as they are.
char32_t minuscule(char32_t c);
char32_t majuscule(char32_t c);
std::u32string enMinuscules(std::u32string_view texte);

//! The base letter of a precomposed Latin letter (U+00C0 to U+024F), what a canonical
//! decomposition leaves once its combining accents are removed: É → E, ç → c, ǖ → u. Letters
//! without such a base (Æ, Ø, ß, Œ) and every other character stay as they are.
char32_t sansAccent(char32_t c);

//! True for the combining accents U+0300 to U+036F.
bool estAccentCombinant(char32_t c);

//! One character in lower case and without its accent. Positions are kept: for rules that find a
//! fragment in the folded text and then edit the text itself at the same place.
char32_t plierCaractere(char32_t c);

//! Lower case without accents, combining accents removed: how texts are matched when neither
//! case nor accents may matter (searches, short headers, label rules, French collation).
std::u32string plier(std::u32string_view texte);

}  // namespace tavrin
