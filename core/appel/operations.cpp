// The table of the core's operations: each subsystem declares its own beside its code (name,
// arguments with their JSON types, shape of the result, the function that runs it); the one table
// is assembled here from those lists, in the order of the documentation.

#include "access/operations_acces.hpp"
#include "appel/appel.hpp"
#include "caisse/operations_caisse.hpp"
#include "catalogue/operations_catalogue.hpp"
#include "catalogue/operations_comptoir.hpp"
#include "catalogue/operations_formats.hpp"
#include "commun/operations_empreintes.hpp"
#include "documents/operations_documents.hpp"
#include "shell/operations_identite.hpp"
#include "training/operations_formation.hpp"
#include "workspace/operations_listes.hpp"
#include "workspace/operations_mise_en_page.hpp"

#include <iterator>

namespace tavrin {

namespace {

json::object opOperations(const Arguments&) {
  json::array liste;
  for (const Operation& o : operationsDuCoeur()) {
    json::array arguments;
    for (const Argument& arg : o.arguments) {
      arguments.emplace_back(
          json::object{{"nom", arg.nom}, {"type", nomTypeArgument(arg.type)}, {"obligatoire", arg.obligatoire}});
    }
    liste.emplace_back(json::object{{"nom", o.nom}, {"arguments", std::move(arguments)}, {"resultat", o.resultat}});
  }
  return {{"ok", true}, {"operations", std::move(liste)}};
}

//! What belongs to the table itself.
std::vector<Operation> operationsDeLaTable() {
  return {
      {"operations",
       "La table des opérations elle-même.",
       {},
       "{ok, operations: [{nom, arguments, resultat}]}",
       opOperations},
  };
}

}  // namespace

const std::vector<Operation>& operationsDuCoeur() {
  static const std::vector<Operation> operations = [] {
    std::vector<Operation> toutes;
    for (auto liste : {operationsCatalogue, operationsFormats, operationsAcces, operationsIdentite,
                       operationsMiseEnPage, operationsDocuments, operationsEmpreintes, operationsListes,
                       operationsDeLaTable, operationsFormation, operationsComptoir, operationsCaisse}) {
      std::vector<Operation> partie = liste();
      std::move(partie.begin(), partie.end(), std::back_inserter(toutes));
    }
    return toutes;
  }();
  return operations;
}

}  // namespace tavrin
