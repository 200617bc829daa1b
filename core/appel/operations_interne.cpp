// The helpers the lists of the core's operations share.

#include "appel/operations_interne.hpp"

#include "catalogue/tables.hpp"

namespace tavrin::interne {

// Tries the name as a module id first, then as a table name, so when a table is named like some
// module's id, the module with that id wins.
const Module* moduleNomme(std::string_view nom) {
  const Module* m = moduleParId(nom);
  return m != nullptr ? m : moduleParTable(nom);
}

json::object moduleInconnu(std::string_view nom) { return echec("Module inconnu : « " + std::string(nom) + " »."); }

std::optional<TypeChamp> typeNomme(std::string_view nom) {
  // Walks a fixed list of ten field types and returns the first whose `nomType` text equals the
  // name exactly; a type left out of this list can never be named by an argument.
  for (const TypeChamp t :
       {TypeChamp::texte, TypeChamp::textarea, TypeChamp::date, TypeChamp::select, TypeChamp::statut, TypeChamp::entier,
        TypeChamp::montant, TypeChamp::calcule, TypeChamp::reference, TypeChamp::lignes}) {
    if (nomType(t) == nom) return t;
  }
  return std::nullopt;
}

json::object typeInconnu(std::string_view type) {
  return echec("Type de champ inconnu : « " + std::string(type) + " ».");
}

// `iso` and `message` are added only when non-empty, so a caller reads their absence as nothing to
// say rather than as a failure.
json::object verificationEnJson(const VerificationDate& v) {
  json::object resultat{{"ok", true}, {"valide", v.valide}};
  if (!v.iso.empty()) resultat["iso"] = v.iso;
  if (!v.message.empty()) resultat["message"] = v.message;
  return resultat;
}

}  // namespace tavrin::interne
