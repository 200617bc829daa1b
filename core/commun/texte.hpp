#pragma once
//! Small text helpers on UTF-8 that follow what the interface's scripts do, so that the desktop
//! and the phones agree to the character.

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

}  // namespace tavrin
