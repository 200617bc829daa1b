// The hashing operations: the key derivation of the pages that have no WebCrypto.

#include "commun/operations_empreintes.hpp"

#include "commun/empreintes.hpp"
#include "commun/lecture.hpp"

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

using A = TypeArgument;

//! Pages without WebCrypto derive here, a slice at a time so that they can show progress; the
//! state between two slices is the last HMAC and the running XOR.
json::object opDeriverSecret(const Arguments& a) {
  constexpr std::int64_t maxIterations = 10'000'000;
  const std::int64_t iterations = a.entier("iterations");
  if (iterations < 1 || iterations > maxIterations) return echec("Nombre d'itérations hors bornes.");
  std::string sel;
  if (!depuisHex(a.texte("sel_hex"), sel)) return echec("Sel hexadécimal invalide.");
  const std::string_view secret = a.texte("secret");
  const HmacSha256 hmac({reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()});
  EtapePbkdf2 etape;
  if (const json::value* suite = a.valeur("etape"); suite != nullptr && suite->is_object()) {
    std::string u, t;
    const std::int64_t faites = entierPositif(suite->get_object().if_contains("faites")).value_or(0);
    if (!depuisHex(texteOu(suite->get_object(), "u_hex"), u) || !depuisHex(texteOu(suite->get_object(), "t_hex"), t) ||
        u.size() != 32 || t.size() != 32 || faites < 1 || faites > iterations) {
      return echec("Étape de dérivation invalide.");
    }
    std::memcpy(etape.u.data(), u.data(), 32);
    std::memcpy(etape.t.data(), t.data(), 32);
    etape.faites = static_cast<std::uint32_t>(faites);
  } else {
    etape = debuterPbkdf2(hmac, {reinterpret_cast<const std::uint8_t*>(sel.data()), sel.size()});
  }
  // One call does a bounded amount of work whatever it is asked: the page slices anyway.
  constexpr std::int64_t maxTranche = 200'000;
  const std::int64_t tranche = std::min(a.entier("tranche", maxTranche), maxTranche);
  const std::int64_t jusqua = std::min<std::int64_t>(iterations, etape.faites + std::max<std::int64_t>(tranche, 1));
  poursuivrePbkdf2(hmac, etape, static_cast<std::uint32_t>(jusqua));
  json::object resultat{
      {"ok", true},
      {"termine", jusqua == iterations},
      {"etape",
       {{"u_hex", enHex(etape.u)}, {"t_hex", enHex(etape.t)}, {"faites", static_cast<std::int64_t>(etape.faites)}}}};
  if (jusqua == iterations) resultat["hex"] = enHex(etape.t);
  return resultat;
}

}  // namespace

std::vector<Operation> operationsEmpreintes() {
  return {
      {"deriverSecret",
       "PBKDF2-HMAC-SHA-256 (32 octets) d'un secret, par tranches d'itérations pour montrer l'avancement.",
       {{"secret", A::texte, true, "secret (UTF-8)"},
        {"sel_hex", A::texte, true, "sel en hexadécimal"},
        {"iterations", A::entier, true, "nombre total d'itérations"},
        {"tranche", A::entier, false, "itérations de cet appel (200 000 au plus, et par défaut)"},
        {"etape", A::objet, false, "{u_hex, t_hex, faites} rendu par l'appel précédent"}},
       "{ok, termine, etape, hex?}",
       opDeriverSecret},
  };
}

}  // namespace tavrin
