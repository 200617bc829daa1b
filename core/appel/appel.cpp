/*
 * Implements the core's single call path: appeler parses the JSON text, then appelerJson finds the
 * operation by name, refuses arguments that are not an object or hold a non-finite number, checks
 * them against the declaration and hands a checked Arguments view to the handler. Every failure,
 * thrown exceptions included, becomes an {"ok": false, "erreur": …} object, so callers only ever
 * read JSON. The Arguments getters fall back to a default or a shared empty container when a value
 * is absent or of another type. The same table of operations also produces the Markdown
 * documentation.
 */
#include "appel/appel.hpp"

#include <cmath>
#include <exception>

namespace tavrin {

namespace {

std::string guillemets(std::string_view texte) { return "« " + std::string(texte) + " »"; }

// For entier a double passes only with no fraction and a magnitude of at most 2^53, the range in
// which every integer has an exact double: 3.0 passes, 3.5 and 1e20 fail. Type valeur accepts
// anything.
bool aLeType(const json::value& valeur, TypeArgument type) {
  switch (type) {
    case TypeArgument::texte: return valeur.is_string();
    case TypeArgument::nombre: return valeur.is_number();
    case TypeArgument::entier:
      return valeur.is_int64() || valeur.is_uint64() ||
             (valeur.is_double() && std::trunc(valeur.get_double()) == valeur.get_double() &&
              std::fabs(valeur.get_double()) <= 9007199254740992.0);
    case TypeArgument::booleen: return valeur.is_bool();
    case TypeArgument::objet: return valeur.is_object();
    case TypeArgument::liste: return valeur.is_array();
    case TypeArgument::valeur: return true;
  }
  // Reached only for a value outside the listed enumerators; such a type is refused.
  return false;
}

std::string_view typeAttendu(TypeArgument type) {
  switch (type) {
    case TypeArgument::texte: return "un texte";
    case TypeArgument::nombre: return "un nombre";
    case TypeArgument::entier: return "un nombre entier";
    case TypeArgument::booleen: return "un booléen (true ou false)";
    case TypeArgument::objet: return "un objet";
    case TypeArgument::liste: return "une liste";
    case TypeArgument::valeur: return "une valeur";
  }
  return "une valeur";
}

// A linear scan with exact comparison, first match wins. The pointer refers into the vector that
// operationsDuCoeur returns by reference.
const Operation* trouverOperation(std::string_view nom) {
  for (const Operation& operation : operationsDuCoeur()) {
    if (operation.nom == nom) return &operation;
  }
  return nullptr;
}

}  // namespace

// Unknown names are checked over every member first, so a call holding both an unknown and a
// missing argument gets the unknown message. Then each declared argument in declaration order: a
// missing required one is refused, a missing optional one skipped, a present one type-checked; the
// first failure is returned.
std::string verifierArguments(const std::vector<Argument>& declares, const json::object& arguments) {
  for (const auto& membre : arguments) {
    bool connu = false;
    for (const Argument& argument : declares) connu = connu || argument.nom == membre.key();
    if (!connu) return "Argument inconnu : " + guillemets(membre.key()) + ".";
  }
  for (const Argument& argument : declares) {
    const json::value* valeur = arguments.if_contains(argument.nom);
    if (valeur == nullptr) {
      if (argument.obligatoire) return "Argument manquant : " + guillemets(argument.nom) + ".";
      continue;
    }
    if (!aLeType(*valeur, argument.type)) {
      return "L'argument " + guillemets(argument.nom) + " doit être " + std::string(typeAttendu(argument.type)) + ".";
    }
  }
  return {};
}

std::string_view nomTypeArgument(TypeArgument type) {
  switch (type) {
    case TypeArgument::texte: return "texte";
    case TypeArgument::nombre: return "nombre";
    case TypeArgument::entier: return "entier";
    case TypeArgument::booleen: return "booléen";
    case TypeArgument::objet: return "objet";
    case TypeArgument::liste: return "liste";
    case TypeArgument::valeur: return "valeur";
  }
  return "valeur";
}

// The view points into the string of the JSON object given to the constructor, so it lives only as
// long as that object.
std::string_view Arguments::texte(std::string_view nom, std::string_view defaut) const {
  const json::value* v = valeur(nom);
  return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : defaut;
}

std::int64_t Arguments::entier(std::string_view nom, std::int64_t defaut) const {
  const json::value* v = valeur(nom);
  if (v == nullptr) return defaut;
  if (v->is_int64()) return v->get_int64();
  if (v->is_uint64()) return static_cast<std::int64_t>(v->get_uint64());
  // A double is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
  if (v->is_double()) return static_cast<std::int64_t>(v->get_double());
  return defaut;
}

bool Arguments::booleen(std::string_view nom, bool defaut) const {
  const json::value* v = valeur(nom);
  return v != nullptr && v->is_bool() ? v->get_bool() : defaut;
}

const json::object& Arguments::objet(std::string_view nom) const {
  // A function-local static, so the reference returned for a missing or non-object argument stays
  // valid after the call; the same holds for the empty list below.
  static const json::object vide;
  const json::value* v = valeur(nom);
  return v != nullptr && v->is_object() ? v->get_object() : vide;
}

const json::array& Arguments::liste(std::string_view nom) const {
  static const json::array vide;
  const json::value* v = valeur(nom);
  return v != nullptr && v->is_array() ? v->get_array() : vide;
}

json::object echec(std::string_view message) { return {{"ok", false}, {"erreur", message}}; }

// Checks in order: name, object shape, non-finite numbers, declaration; the handler runs only when
// all pass. A handler that throws yields "Erreur interne" with the exception's text.
json::object appelerJson(std::string_view nom, const json::value& arguments) {
  try {
    const Operation* operation = trouverOperation(nom);
    if (operation == nullptr) return echec("Opération inconnue : " + guillemets(nom) + ".");
    if (!arguments.is_object()) return echec("Les arguments doivent former un objet JSON.");
    if (contientNonFini(arguments)) return echec("Les arguments contiennent un nombre hors limites.");
    const std::string refus = verifierArguments(operation->arguments, arguments.get_object());
    if (!refus.empty()) return echec(refus);
    return operation->traitement(Arguments(arguments.get_object()));
  } catch (const std::exception& e) {
    return echec(std::string("Erreur interne : ") + e.what());
  } catch (...) {
    return echec("Erreur interne.");
  }
}

// An empty text stands for {} without parsing; a parse failure gets its own message. The catch-all
// returns a literal, so even a failing serialization still yields valid JSON text.
std::string appeler(std::string_view nom, std::string_view argumentsJson) {
  try {
    if (argumentsJson.empty()) return json::serialize(appelerJson(nom, json::object()));
    json::error_code erreur;
    const json::value arguments = json::parse(argumentsJson, erreur);
    if (erreur) return json::serialize(echec("Arguments illisibles : le texte n'est pas du JSON valide."));
    return json::serialize(appelerJson(nom, arguments));
  } catch (...) {
    return R"({"ok":false,"erreur":"Erreur interne."})";
  }
}

// Each operation adds one section in table order, with no extra paragraph.
std::string documentationDesOperations() {
  std::string doc =
      "<!-- généré par tavrin-doc-operations : ne pas modifier à la main -->\n"
      "# Opérations du cœur\n\n"
      "Chaque opération prend un objet JSON d'arguments nommés et rend un objet JSON qui porte `ok`;\n"
      "un refus porte `erreur`. Un argument inconnu, manquant ou d'un autre type est refusé avant tout calcul.\n";
  for (const Operation& o : operationsDuCoeur()) {
    doc += sectionDocumentation(o.nom, o.description, {}, o.arguments, o.resultat);
  }
  return doc;
}

// The extra paragraph goes between the description and the arguments; with no arguments one line
// replaces the table, and the result's shape ends every section.
std::string sectionDocumentation(std::string_view nom, std::string_view description, std::string_view extra,
                                 const std::vector<Argument>& arguments, std::string_view resultat) {
  std::string section = "\n## `" + std::string(nom) + "`\n\n" + std::string(description) + "\n\n";
  if (!extra.empty()) section += std::string(extra) + "\n\n";
  if (arguments.empty()) {
    section += "Aucun argument.\n";
  } else {
    section += "| argument | type | obligatoire | rôle |\n|---|---|---|---|\n";
    for (const Argument& a : arguments) {
      section += "| `" + std::string(a.nom) + "` | " + std::string(nomTypeArgument(a.type)) + " | " +
                 (a.obligatoire ? "oui" : "non") + " | " + std::string(a.role) + " |\n";
    }
  }
  return section + "\nRésultat : `" + std::string(resultat) + "`\n";
}

}  // namespace tavrin
