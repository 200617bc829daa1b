/*
 * Generates JavaScript client modules as text: one exported function per core operation or host
 * command, and one frozen constant per Wi-Fi route. clientDuCoeur reads the core's table of
 * operations, while clientDeLHote and clientWifi parse a JSON table; all three then pass through
 * ecrireClient or routeEnJs. These refuse any name that is not a plain JavaScript identifier or
 * that appears twice, and escape texts written inside JSDoc. Results are Resultat values, so the
 * first bad entry stops the generation with an Erreur that names it. A Client constant fixes the
 * header, the import, the calling function and the JSDoc of the returned value.
 */
#include "appel/clients.hpp"

#include "commun/lecture.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace tavrin {

namespace {

// Types are held as text, so the core's TypeArgument (through nomTypeArgument) and the host's JSON
// table both fit the same shape.
struct ArgumentDecrit {
  std::string nom;
  std::string type;
  bool obligatoire = true;
  std::string role;
};

//! One function of a client: what the table says of an operation or a command.
struct Appelable {
  std::string nom;
  std::string description;
  std::string acces;  //!< empty for the core, whose operations anyone may run
  std::string resultat;
  std::vector<ArgumentDecrit> arguments;
};

struct Client {
  std::string_view entete;     //!< the paragraph under the "generated" line
  std::string_view transport;  //!< import line of the function that carries a call
  std::string_view appel;      //!< that function's name
  std::string_view avant;      //!< the JSDoc of what a function returns, around the table's result
  std::string_view apres;
};

// The core client: synchronous calls through appeler, each result documented as a plain object.
constexpr Client clientCoeur{
    "// Une fonction par opération du cœur WebAssembly, appelée de façon synchrone : elle rend le résultat\n"
    "// et lève une erreur quand il porte `erreur`.\n",
    "import { appeler } from './coeur.mjs';\n", "appeler", "{object} ", ""};

// The host client: the table's result shape goes between "{Promise<object>} {data: " and ", error,
// code}".
constexpr Client clientHote{
    "// Une fonction par commande du pont de l'hôte : elle rend une promesse de {data, error, code} et ne\n"
    "// lève jamais d'erreur, pour qu'un écran montre le message sans try/catch.\n",
    "import { commandeSansRejet } from './hote.mjs';\n", "commandeSansRejet",
    "{Promise<object>} {data: ", ", error, code}"};

// The first character must be an ASCII letter, '_' or '$'; later ones may also be digits; then the
// reserved words are refused. Example: "$x1" passes, "1x", "a-b" and "class" fail. Letters outside
// ASCII, which JavaScript allows, are refused here.
bool estIdentifiantJs(std::string_view nom) {
  // Reserved words, and those a module's strict mode forbids as names.
  static constexpr std::array<std::string_view, 48> reserves = {
      "await",      "break",     "case",     "catch",   "class",     "const",  "continue",   "debugger",
      "default",    "delete",    "do",       "else",    "enum",      "export", "extends",    "false",
      "finally",    "for",       "function", "if",      "import",    "in",     "instanceof", "let",
      "new",        "null",      "return",   "super",   "switch",    "this",   "throw",      "true",
      "try",        "typeof",    "var",      "void",    "while",     "with",   "yield",      "static",
      "implements", "interface", "package",  "private", "protected", "public", "eval",       "arguments"};
  if (nom.empty()) return false;
  for (std::size_t i = 0; i < nom.size(); ++i) {
    const char c = nom[i];
    const bool lettre = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    // A digit is accepted only when i > 0, so a name can never start with one.
    if (!lettre && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  for (std::string_view r : reserves) {
    if (nom == r) return false;
  }
  return true;
}

//! A text put inside a JSDoc comment: it may not close the comment early.
std::string dansCommentaire(std::string_view texte) {
  std::string resultat;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    resultat.push_back(texte[i]);
    if (texte[i] == '*' && i + 1 < texte.size() && texte[i + 1] == '/') resultat.push_back('\\');
  }
  return resultat;
}

// Maps the French names that nomTypeArgument produces; anything else, such as "valeur" or an
// unknown type from the host's table, becomes "*".
std::string_view typeJsDoc(std::string_view type) {
  if (type == "texte") return "string";
  if (type == "nombre" || type == "entier") return "number";
  if (type == "booléen") return "boolean";
  if (type == "objet") return "object";
  if (type == "liste") return "Array";
  return "*";
}

// Writes the header and the import once, then a JSDoc block and a function for each entry. vus
// holds views into the table's own strings, valid while the table lives; the duplicate test is
// linear.
Resultat<std::string> ecrireClient(const Client& client, std::string_view source, const std::vector<Appelable>& table) {
  std::string texte = "// généré — ne pas modifier : " + std::string(source) + "\n" + std::string(client.entete) +
                      "\n" + std::string(client.transport);
  std::vector<std::string_view> vus;
  for (const Appelable& a : table) {
    if (!estIdentifiantJs(a.nom)) return Erreur{"Nom impossible en JavaScript : « " + a.nom + " »."};
    for (std::string_view nom : vus) {
      if (nom == a.nom) return Erreur{"Nom déclaré deux fois : « " + a.nom + " »."};
    }
    vus.push_back(a.nom);
    texte += "\n/**\n * " + dansCommentaire(a.description) + "\n";
    if (!a.acces.empty()) texte += " * Accès : " + dansCommentaire(a.acces) + ".\n";
    if (!a.arguments.empty()) {
      texte += " * @param {object} args\n";
      for (const ArgumentDecrit& arg : a.arguments) {
        // An argument's name is written into the file as it is: it must be a plain name too.
        if (!estIdentifiantJs(arg.nom)) return Erreur{"Nom d'argument impossible en JavaScript : « " + arg.nom + " »."};
        // A JSDoc name in brackets marks an optional property, e.g. "[args.module]".
        const std::string nom = arg.obligatoire ? "args." + arg.nom : "[args." + arg.nom + "]";
        texte += " * @param {" + std::string(typeJsDoc(arg.type)) + "} " + nom + " " + dansCommentaire(arg.role) + "\n";
      }
    }
    texte += " * @returns " + std::string(client.avant) + dansCommentaire(a.resultat) + std::string(client.apres) +
             "\n */\n";
    const bool avecArguments = !a.arguments.empty();
    // A function with no arguments still passes {}, so the calling function always receives an
    // object.
    texte += "export function " + a.nom + "(" + (avecArguments ? "args" : "") + ") {\n  return " +
             std::string(client.appel) + "('" + a.nom + "', " + (avecArguments ? "args" : "{}") + ");\n}\n";
  }
  return texte;
}

//! A path of the phones' protocol: written into the file between quotes, so letters, digits, "/",
//! "-" and "_" only.
bool estCheminSimple(std::string_view chemin) {
  // The path must start with "/" and use only the listed characters, so no quote can end the
  // string literal early: "/api/v1" passes, "/a b" and "api" fail.
  if (chemin.empty() || chemin.front() != '/') return false;
  return std::all_of(chemin.begin(), chemin.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
           c == '_';
  });
}

//! One route of the phones' client: `export const nom = Object.freeze({...});`.
Resultat<std::string> routeEnJs(const json::object& o, std::vector<std::string>& vus) {
  // The name is checked and recorded before the other fields; any later failure returns an Erreur
  // and stops the whole table.
  const std::string nom = texteOu(o, "nom");
  if (!estIdentifiantJs(nom)) return Erreur{"Nom impossible en JavaScript : « " + nom + " »."};
  if (std::find(vus.begin(), vus.end(), nom) != vus.end()) return Erreur{"Nom déclaré deux fois : « " + nom + " »."};
  vus.push_back(nom);
  const std::string methode = texteOu(o, "methode");
  const std::string chemin = texteOu(o, "chemin");
  const std::string session = texteOu(o, "session");
  // Method, path and session are checked against fixed sets because each is pasted between single
  // quotes in the output.
  if (methode != "GET" && methode != "POST") return Erreur{"Méthode inconnue pour « " + nom + " »."};
  if (!estCheminSimple(chemin)) return Erreur{"Chemin impossible pour « " + nom + " »."};
  if (session != "aucune" && session != "facultative" && session != "ouverte" && session != "verrouillee") {
    return Erreur{"Session inconnue pour « " + nom + " »."};
  }
  std::string parametres;
  // A parameter that is not a string becomes empty text, which estIdentifiantJs refuses.
  for (const json::value& p : listeOu(o, "parametres")) {
    const std::string parametre = p.is_string() ? std::string(p.get_string()) : std::string();
    if (!estIdentifiantJs(parametre)) return Erreur{"Paramètre impossible pour « " + nom + " »."};
    // Builds a quoted, comma-separated list: ["a", "b"] gives "'a', 'b'".
    parametres += (parametres.empty() ? "'" : ", '") + parametre + "'";
  }
  // Description and result go through dansCommentaire; the session is already one of the four
  // fixed words, and corps is written as the literal true or false.
  return "\n/**\n * " + dansCommentaire(texteOu(o, "description")) + "\n * Session : " + session +
         ". Réponse : " + dansCommentaire(texteOu(o, "resultat")) + "\n */\nexport const " + nom +
         " = Object.freeze({ methode: '" + methode + "', chemin: '" + chemin + "', session: '" + session +
         "', corps: " + (estVrai(o, "corps") ? "true" : "false") + ", parametres: Object.freeze([" + parametres +
         "]) });\n";
}

}  // namespace

Resultat<std::string> clientDuCoeur() {
  std::vector<Appelable> table;
  for (const Operation& o : operationsDuCoeur()) {
    // Access stays empty, since anyone may run the core's operations; types go through
    // nomTypeArgument so typeJsDoc can map them.
    Appelable a{std::string(o.nom), std::string(o.description), {}, std::string(o.resultat), {}};
    for (const Argument& arg : o.arguments) {
      a.arguments.push_back(
          {std::string(arg.nom), std::string(nomTypeArgument(arg.type)), arg.obligatoire, std::string(arg.role)});
    }
    table.push_back(std::move(a));
  }
  return ecrireClient(clientCoeur, "tavrin-doc-operations --client-coeur, depuis la table des opérations du cœur",
                      table);
}

Resultat<std::string> clientDeLHote(std::string_view tableJson) {
  const std::optional<json::value> lu = lireJson(tableJson);
  // A table that is not JSON, or not an object, is refused before any command is read.
  if (!lu || !lu->is_object()) return Erreur{"La table des commandes n'est pas un objet JSON."};
  std::vector<Appelable> table;
  for (const json::value& c : listeOu(lu->get_object(), "commandes")) {
    if (!c.is_object()) return Erreur{"Une commande de la table n'est pas un objet."};
    const json::object& o = c.get_object();
    Appelable a{texteOu(o, "nom"), texteOu(o, "description"), texteOu(o, "acces"), texteOu(o, "resultat"), {}};
    for (const json::value& arg : listeOu(o, "arguments")) {
      if (!arg.is_object()) return Erreur{"Un argument de « " + a.nom + " » n'est pas un objet."};
      const json::object& g = arg.get_object();
      a.arguments.push_back({texteOu(g, "nom"), texteOu(g, "type"), estVrai(g, "obligatoire"), texteOu(g, "role")});
    }
    table.push_back(std::move(a));
  }
  // A missing or empty "commandes" list is refused, so no module without functions is written.
  if (table.empty()) return Erreur{"La table des commandes est vide."};
  return ecrireClient(clientHote, "tavrin-doc-operations --client-hote, depuis la table des commandes de l'hôte",
                      table);
}

Resultat<std::string> clientWifi(std::string_view tableJson) {
  const std::optional<json::value> lu = lireJson(tableJson);
  if (!lu || !lu->is_object()) return Erreur{"La table des routes n'est pas un objet JSON."};
  std::string texte =
      "// généré — ne pas modifier : tavrin-doc-operations --client-wifi, depuis la table des routes du serveur "
      "Wi-Fi\n"
      "// Une constante par route que les téléphones appellent : méthode, chemin, session attendue, corps JSON ou\n"
      "// non, paramètres de l'adresse. Le transport (jeton, erreurs passagères, file hors ligne) est dans lan.mjs.\n";
  std::vector<std::string> vus;
  for (const json::value& r : listeOu(lu->get_object(), "routes")) {
    if (!r.is_object()) return Erreur{"Une route de la table n'est pas un objet."};
    Resultat<std::string> route = routeEnJs(r.get_object(), vus);
    // The route's own message is passed up unchanged.
    if (!route) return Erreur{route.erreur()};
    texte += *route;
  }
  // Each successful route adds exactly one name to vus, so an empty vus means no routes.
  if (vus.empty()) return Erreur{"La table des routes est vide."};
  // The appended adresse helper refuses a parameter the route does not declare, drops undefined,
  // null and empty values, and adds a query only when something remains: adresse(r, {a: 1, b: ''})
  // gives chemin + "?a=1".
  texte +=
      "\n/** L'adresse d'une route avec les paramètres donnés ; un paramètre qu'elle ne déclare pas est une erreur. "
      "*/\n"
      "export function adresse(route, parametres = {}) {\n"
      "  const requete = new URLSearchParams();\n"
      "  for (const [nom, valeur] of Object.entries(parametres)) {\n"
      "    if (!route.parametres.includes(nom)) throw new Error(`Paramètre inconnu de ${route.chemin} : ${nom}`);\n"
      "    if (valeur !== undefined && valeur !== null && valeur !== '') requete.set(nom, String(valeur));\n"
      "  }\n"
      "  const texte = requete.toString();\n"
      "  return texte ? `${route.chemin}?${texte}` : route.chemin;\n"
      "}\n";
  return texte;
}

}  // namespace tavrin
