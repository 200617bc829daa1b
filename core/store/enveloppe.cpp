#include "store/enveloppe.hpp"

#include "catalogue/regles.hpp"

namespace tavrin {

json::object estampiller(const Module& module, const json::object& fiche, const json::object* stockee,
                         const Estampille& estampille) {
  json::object resultat = calculerChamps(module, fiche);
  const json::value* creeLe = stockee != nullptr ? stockee->if_contains("cree_le") : nullptr;
  const json::value* exemple = resultat.if_contains("est_exemple");
  const bool estExemple =
      estampille.exemple.value_or(exemple != nullptr && exemple->is_bool() ? exemple->get_bool() : false);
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
