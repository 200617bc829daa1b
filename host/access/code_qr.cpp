#include "access/code_qr.hpp"

#include <qrcodegen.hpp>

#include <cstdint>
#include <vector>

namespace tavrin {

namespace {

constexpr int margeModules = 4;

}  // namespace

CodeQr codeQrSvg(std::string_view texte) {
  const std::string_view coupe = texte.substr(0, maxOctetsCodeQr);
  const std::vector<std::uint8_t> octets(coupe.begin(), coupe.end());
  // Every version from 1 to 8 at level L holds 192 bytes or fewer, so this never throws. A fixed mask
  // and no raised level keep the drawing the same for the same link on every device.
  const qrcodegen::QrCode qr = qrcodegen::QrCode::encodeSegments({qrcodegen::QrSegment::makeBytes(octets)},
                                                                 qrcodegen::QrCode::Ecc::LOW, 1, 8, 0, false);
  const int taille = qr.getSize();
  const std::string cote = std::to_string(taille + 2 * margeModules);
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\" viewBox=\"0 0 " + cote +
                    " " + cote + "\" shape-rendering=\"crispEdges\"><rect width=\"" + cote + "\" height=\"" + cote +
                    "\" fill=\"#FFFFFF\"/><path fill=\"#111318\" d=\"";
  for (int y = 0; y < taille; ++y) {
    for (int x = 0; x < taille; ++x) {
      if (!qr.getModule(x, y)) continue;
      svg += "M" + std::to_string(x + margeModules) + "," + std::to_string(y + margeModules) + "h1v1h-1z";
    }
  }
  svg += "\"/></svg>";
  return {qr.getVersion(), taille, std::move(svg)};
}

}  // namespace tavrin
