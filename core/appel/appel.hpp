#pragma once
//! The core's one entry point: an operation name and one JSON object of named arguments in, one
//! JSON object out. The same table serves the WebAssembly build, the host and the documentation.

#include "commun/json.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! JSON type an argument must have; `valeur` takes anything.
enum class TypeArgument { texte, nombre, entier, booleen, objet, liste, valeur };

std::string_view nomTypeArgument(TypeArgument type);

struct Argument {
  std::string_view nom;
  TypeArgument type = TypeArgument::valeur;
  bool obligatoire = true;
  std::string_view role;  //!< what the argument means, for the documentation
};

//! The arguments of one call, already checked against the operation's declaration.
class Arguments {
 public:
  explicit Arguments(const json::object& objet) : objet_(objet) {}
  std::string_view texte(std::string_view nom, std::string_view defaut = {}) const;
  std::int64_t entier(std::string_view nom, std::int64_t defaut = 0) const;
  bool booleen(std::string_view nom, bool defaut = false) const;
  const json::object& objet(std::string_view nom) const;
  const json::array& liste(std::string_view nom) const;
  //! nullptr when the argument was left out.
  const json::value* valeur(std::string_view nom) const { return objet_.if_contains(nom); }

 private:
  const json::object& objet_;
};

using Traitement = json::object (*)(const Arguments&);

struct Operation {
  std::string_view nom;
  std::string_view description;
  std::vector<Argument> arguments;
  std::string_view resultat;  //!< shape of the result, for the documentation
  Traitement traitement = nullptr;
};

//! Every operation of the core, in the order of the documentation.
const std::vector<Operation>& operationsDuCoeur();

//! Runs an operation on parsed arguments. Never throws: every failure is {"ok": false, "erreur": …}.
json::object appelerJson(std::string_view nom, const json::value& arguments);

//! Runs an operation on a JSON text of arguments (the empty text stands for {}) and returns JSON text.
std::string appeler(std::string_view nom, std::string_view argumentsJson);

//! Checks arguments against a declaration before any work: unknown, missing and mistyped
//! arguments are refused with a message that names them; empty when all is well.
std::string verifierArguments(const std::vector<Argument>& declares, const json::object& arguments);

//! {"ok": false, "erreur": message}: the result of an expected failure.
json::object echec(std::string_view message);

//! One Markdown section of an operation or a command: title, description, arguments, result.
//! `extra` is a paragraph put before the arguments (the host's access rule).
std::string sectionDocumentation(std::string_view nom, std::string_view description, std::string_view extra,
                                 const std::vector<Argument>& arguments, std::string_view resultat);

//! The table of operations as Markdown; the committed documentation is this text.
std::string documentationDesOperations();

}  // namespace tavrin
