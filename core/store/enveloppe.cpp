#include "store/enveloppe.hpp"

#include "commun/nombres.hpp"

#include <algorithm>

#include "catalogue/regles.hpp"

namespace tavrin {

std::int64_t versionBornee(const json::value* version) {
  return static_cast<std::int64_t>(std::clamp(nombreOuZero(version), 0.0, static_cast<double>(versionMax)));
}

json::object estampiller(const Module& module, const json::object& fiche, const json::object* stockee,
                         const Estampille& estampille) {
  json::object resultat = calculerChamps(module, fiche);
  const json::value* creeLe = stockee != nullptr ? stockee->if_contains("cree_le") : nullptr;
  // A save may make a sample an ordinary record, never the reverse: a record marked as a sample
  // would go with the next clearing of the samples, a deletion in the hands of a role that may
  // only write.
  const json::value* exemple = resultat.if_contains("est_exemple");
  const json::value* exempleStocke = stockee != nullptr ? stockee->if_contains("est_exemple") : nullptr;
  const bool resteExemple = exempleStocke != nullptr && exempleStocke->is_bool() && exempleStocke->get_bool() &&
                            !(exemple != nullptr && exemple->is_bool() && !exemple->get_bool());
  const bool estExemple = estampille.exemple.value_or(resteExemple);
  resultat["id"] = estampille.id;
  resultat["op_uuid"] = estampille.opUuid;
  resultat["version_enregistrement"] = estampille.version;
  resultat["cree_le"] = creeLe != nullptr && creeLe->is_string() ? *creeLe : json::value(estampille.maintenant);
  resultat["modifie_le"] = estampille.maintenant;
  resultat["est_exemple"] = estExemple;
  resultat["est_formation"] = estampille.formation;
  return resultat;
}

bool estFormation(const json::object& fiche) {
  const json::value* formation = fiche.if_contains("est_formation");
  return formation != nullptr && formation->is_bool() && formation->get_bool();
}

}  // namespace tavrin
