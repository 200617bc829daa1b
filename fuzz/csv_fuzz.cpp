// Arbitrary bytes as a CSV file imported into each module: records or the "nothing to import"
// message, never a crash; and every record read comes back unchanged from its own export.

#include "catalogue/definition.hpp"
#include "documents/csv.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  const auto& modules = tavrin::catalogue();
  const tavrin::Module& module = modules[taille % modules.size()];
  const tavrin::LectureCsv lue = tavrin::lireCsv(module, texte, "13/12/2026");
  if (lue.erreur.empty() == lue.fiches.empty()) std::abort();
  std::vector<const tavrin::json::object*> fiches;
  for (const tavrin::json::object& f : lue.fiches) fiches.push_back(&f);
  // Fields are trimmed on import, so a second pass of what was read must be exact.
  const std::string csv = tavrin::ecrireCsv(module, fiches);
  const tavrin::LectureCsv relue = tavrin::lireCsv(module, csv, "13/12/2026");
  if (!lue.fiches.empty() && relue.fiches.size() != lue.fiches.size()) std::abort();
  for (std::size_t i = 0; i < relue.fiches.size(); ++i) {
    for (const tavrin::Champ& champ : module.champs) {
      const tavrin::json::value* a = lue.fiches[i].if_contains(champ.cle);
      const tavrin::json::value* b = relue.fiches[i].if_contains(champ.cle);
      // A column the file did not have comes back empty: only what was read must come back the same.
      if (a == nullptr) continue;
      if (b == nullptr || (a->is_string() && *a != *b)) std::abort();
    }
  }
  return 0;
}
