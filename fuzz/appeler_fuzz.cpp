// Arbitrary bytes as the arguments of every operation of the core: the dispatcher must answer
// with a JSON object carrying `ok`, never crash, never throw.
// Input: first byte chooses the operation in the table, the rest is the arguments' text.

#include "appel/appel.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const auto& operations = tavrin::operationsDuCoeur();
  const auto& operation = operations[donnees[0] % operations.size()];
  const std::string_view arguments(reinterpret_cast<const char*>(donnees + 1), taille - 1);
  const std::string resultat = tavrin::appeler(operation.nom, arguments);
  boost::json::error_code erreur;
  const boost::json::value lu = boost::json::parse(resultat, erreur);
  if (erreur || !lu.is_object() || !lu.get_object().contains("ok")) std::abort();
  return 0;
}
