#pragma once
//! The QR code of an invitation link, drawn as SVG by the host (the page shows it as an image).

#include <string>
#include <string_view>

namespace tavrin {

//! Longest text a code holds: version 8 at level L carries 192 bytes in byte mode.
inline constexpr std::size_t maxOctetsCodeQr = 192;

struct CodeQr {
  int version = 0;
  int taille = 0;  //!< modules per side, without the quiet zone
  std::string svg;
};

//! Byte mode over the UTF-8 bytes (cut to the first 192), level L, the smallest version from 1 to 8,
//! mask 0, a quiet zone of 4 modules; a square SVG declared 200 wide whose view box is the symbol plus
//! 8 modules, one #111318 unit square per dark module on #FFFFFF.
CodeQr codeQrSvg(std::string_view texte);

}  // namespace tavrin
