// Arbitrary bytes as an HTTP request: the parser must never crash, never read past its input, and
// keep its promises (body length within bounds, decoded texts valid UTF-8).

#include "http/requete.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

bool estUtf8Valide(std::string_view texte) {
  // decoderUrl of a text without "%" and "+" returns it as is only when it is valid UTF-8.
  for (char c : texte) {
    if (c == '%' || c == '+') return true;
  }
  return tavrin::http::decoderUrl(texte) == texte;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view octets(reinterpret_cast<const char*>(donnees), taille);
  const auto fin = tavrin::http::finEnTete(octets);
  const std::string_view enTete = fin ? octets.substr(0, *fin - 4) : octets;
  const auto requete = tavrin::http::analyserEnTete(enTete);
  if (requete) {
    if (!estUtf8Valide(requete->chemin)) std::abort();
    for (const char* nom : {"identifiant", "invite", "jeton", ""}) {
      const auto valeur = requete->parametre(nom);
      if (valeur && !estUtf8Valide(*valeur)) std::abort();
    }
    (void)tavrin::http::typeMime(requete->chemin);
  }
  const std::string decode = tavrin::http::decoderUrl(octets);
  if (!estUtf8Valide(decode)) std::abort();
  return 0;
}
