/*
 * Decompresses an interface file from the built-in asset table, found by exact path through a
 * binary search over the entries.
 */
#include "actifs/table.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace tavrin::actifs {

std::optional<std::string> lire(std::string_view chemin) {
  const auto entrees = table();
  // lower_bound needs table() sorted in this same byte-wise string_view order; it returns the
  // first entry not below the path, so equality is checked next.
  const auto trouvee =
      std::lower_bound(entrees.begin(), entrees.end(), chemin,
                       [](const Entree& e, std::string_view c) { return std::string_view(e.chemin) < c; });
  if (trouvee == entrees.end() || std::string_view(trouvee->chemin) != chemin) return std::nullopt;
  std::string octets(trouvee->tailleOriginale, '\0');
  std::size_t taille = octets.size();
  // A decompression error, or any output size other than tailleOriginale, gives nullopt rather
  // than a truncated file.
  if (BrotliDecoderDecompress(trouvee->taille, trouvee->donnees, &taille, reinterpret_cast<uint8_t*>(octets.data())) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      taille != octets.size()) {
    return std::nullopt;
  }
  return octets;
}

}  // namespace tavrin::actifs
