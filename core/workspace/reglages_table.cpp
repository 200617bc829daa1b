#include "workspace/reglages_table.hpp"

#include "workspace/table.hpp"

namespace tavrin {

namespace {

json::object copieDe(const json::value* stocke) {
  return stocke != nullptr && stocke->is_object() ? stocke->get_object() : json::object();
}

//! The settings object of `cle` inside `table` (a member of the layout), created when absent.
json::object& entree(json::object& disposition, std::string_view table, std::string_view cle) {
  json::value& reglages = disposition[table].as_object()[cle];
  if (!reglages.is_object()) reglages = json::object();
  return reglages.as_object();
}

}  // namespace

std::string cleCellule(std::string_view idFiche, std::string_view cleChamp) {
  return std::string(idFiche) + "::" + std::string(cleChamp);
}

Resultat<json::object> reglerDispositionTable(const json::value* stocke, std::string_view moduleId,
                                              const std::optional<CibleTable>& cible, PorteeReglage portee,
                                              std::string_view propriete, std::string_view valeur) {
  if (propriete != "h" && propriete != "v" && propriete != "pad") {
    return Erreur{"Réglage inconnu : « " + std::string(propriete) + " »."};
  }
  json::object tout = copieDe(stocke);
  if (!cible && propriete != "pad") return tout;
  json::object disposition = lireDispositionTable(stocke, moduleId);
  // Where the setting goes: the table's density, a column's settings or a cell's.
  const auto place = [&](json::object& d) -> json::value& {
    if (!cible) return d["densiteGlobale"];
    if (portee == PorteeReglage::colonne) return entree(d, "colonnes", cible->cle)[propriete];
    return entree(d, "cellules", cleCellule(cible->fiche, cible->cle))[propriete];
  };
  place(disposition) = valeur;
  // Read back through the one reader of layouts: a value it drops is one the tool cannot set.
  const json::value propose = json::object{{moduleId, disposition}};
  json::object relu = lireDispositionTable(&propose, moduleId);
  if (place(relu) != json::value(valeur)) {
    return Erreur{"Valeur inconnue pour « " + std::string(propriete) + " » : « " + std::string(valeur) + " »."};
  }
  tout[moduleId] = std::move(relu);
  return tout;
}

json::object retablirDispositionTable(const json::value* stocke, std::string_view moduleId) {
  json::object tout = copieDe(stocke);
  // Erased in place: the other modules keep their order in the stored text.
  tout.stable_erase(moduleId);
  return tout;
}

}  // namespace tavrin
