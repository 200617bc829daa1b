// The training course's operations: questions, marking, the training screen, the certificate's
// description, the help topics and the maker's constants.

#include "training/operations_formation.hpp"

#include "appel/operations_interne.hpp"
#include "training/formation.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;
using interne::moduleInconnu;
using interne::moduleNomme;

// Looks the module up by `id` or `table`, as roleModule says. An unknown name returns
// moduleInconnu's reply instead of questions. Each question's three options are copied into a JSON
// array in their fixed order, and bonneIndex is sent with them, so the reply carries the right
// answer.
json::object opQuestionsEvaluation(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  json::array questions;
  for (const QuestionEvaluation& q : questionsEvaluation(*m)) {
    json::array options;
    for (const std::string& o : q.options) options.emplace_back(o);
    questions.emplace_back(json::object{
        {"id", q.id}, {"enonce", q.enonce}, {"options", std::move(options)}, {"bonneIndex", q.bonneIndex}});
  }
  return {{"ok", true}, {"questions", std::move(questions)}};
}

json::object opCorrigerEvaluation(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const json::value* stocke = a.valeur("stocke");
  // `stocke` is optional. Anything but an object (absent, null, a string, a number) becomes
  // nullptr, which corrigerEvaluation treats as no stored record for this learner and module.
  const json::object* fiche = stocke != nullptr && stocke->is_object() ? &stocke->get_object() : nullptr;
  const CorrectionEvaluation c = corrigerEvaluation(*m, a.texte("apprenant"), a.liste("reponses"), fiche,
                                                    a.texte("aujourdhui"), a.entier("maintenant_ms"));
  // bonnes, note and fiche are added only for a complete attempt. With fewer than five answers the
  // reply holds just complete false and the message, so the host has no record to write.
  json::object resultat{{"ok", true}, {"complete", c.complete}, {"message", c.message}};
  if (c.complete) {
    resultat["bonnes"] = c.bonnes;
    resultat["note"] = c.note;
    resultat["fiche"] = c.fiche;
  }
  return resultat;
}

json::object opReferenceDiplome(const Arguments& a) {
  // A fresh reference is made from the given instant at each call. For example, 1700000002414 ms
  // gives "DIPL-BLV-2414".
  return {{"ok", true}, {"reference", referenceDiplome(a.entier("maintenant_ms"))}};
}

json::object opVueFormation(const Arguments& a) {
  // apprenant_id is passed through so that vueFormation keys the records by the account id,
  // falling back to the name when no id is given.
  json::object vue = vueFormation(a.texte("apprenant"), a.liste("fiches"), a.objet("nombres"), a.texte("apprenant_id"));
  // json::object::emplace inserts only when the key is absent, so "ok" is added without replacing
  // a key of the same name in the view.
  vue.emplace("ok", true);
  return vue;
}

// Reads a string member. A missing key or a value of any other type gives an empty string, so a
// missing or mistyped image reaches the certificate as empty.
std::string texteDe(const json::object& o, std::string_view cle) {
  const json::value* v = o.if_contains(cle);
  return v != nullptr && v->is_string() ? std::string(v->get_string()) : std::string();
}

json::object opDecrireTitreFormation(const Arguments& a) {
  const json::value* images = a.valeur("images");
  const json::object vide;
  // A missing or non-object `images` falls back to the local empty object, which gives three empty
  // images. `vide` lives until the function returns, so the reference stays valid through the
  // call.
  const json::object& i = images != nullptr && images->is_object() ? images->get_object() : vide;
  DescriptionTitre d =
      decrireTitreFormation(a.objet("titre"), {texteDe(i, "logo"), texteDe(i, "signature"), texteDe(i, "cachet")});
  return {{"ok", true}, {"definition", std::move(d.definition)}, {"nomFichier", std::move(d.nomFichier)}};
}

json::object opSujetsAide(const Arguments&) {
  json::object sujets = sujetsAide();
  sujets.emplace("ok", true);
  return sujets;
}

json::object opFabricant(const Arguments&) {
  json::object constantes = constantesFabricant();
  constantes.emplace("ok", true);
  return constantes;
}

// The role text shared by the two operations that take a module argument.
constexpr std::string_view roleModule = "`id` (\"module1\") ou `table` du module";

}  // namespace

// Each entry is a name, a description, the arguments (name, type, whether required, role), the
// reply's shape and the handler. Only `stocke`, `apprenant_id` and `images` are optional. The
// shape strings only describe the reply; the handlers build it.
std::vector<Operation> operationsFormation() {
  return {
      {"questionsEvaluation",
       "Les cinq questions de l'évaluation d'un module, options dans leur ordre fixe.",
       {{"module", A::texte, true, roleModule}},
       "{ok, questions: [{id, enonce, options, bonneIndex}]}",
       opQuestionsEvaluation},
      {"corrigerEvaluation",
       "Note d'une évaluation (4 points par bonne réponse) et fiche de formation à écrire : meilleure note gardée, "
       "référence fixée à la première tentative, dates à la première réussite.",
       {{"module", A::texte, true, roleModule},
        {"apprenant", A::texte, true, "clé de l'apprenant (id de son compte)"},
        {"reponses", A::liste, true, "index de l'option choisie par question (null : sans réponse)"},
        {"stocke", A::valeur, false, "fiche de formation déjà enregistrée"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"},
        {"maintenant_ms", A::entier, true, "instant courant en ms (chiffres de la référence)"}},
       "{ok, complete, message, bonnes?, note?, fiche?}",
       opCorrigerEvaluation},
      {"referenceDiplome",
       "Référence d'une ouverture du diplôme : DIPL-BLV-{4 derniers chiffres de l'instant}.",
       {{"maintenant_ms", A::entier, true, "instant courant en ms"}},
       "{ok, reference}",
       opReferenceDiplome},
      {"vueFormation",
       "Écran de formation : titre, progression, une carte par module, diplôme ouvert ou non.",
       {{"apprenant", A::texte, true, "nom complet de l'apprenant"},
        {"fiches", A::liste, true, "fiches de formation"},
        {"nombres", A::objet, true, "fiches d'entraînement par id de module"},
        {"apprenant_id", A::texte, false, "id du compte de l'apprenant, clé de ses fiches"}},
       "{ok, titre, progression, cartes: [{module, nom, detail, badge, reussi, fiche?}], diplome}",
       opVueFormation},
      {"decrireTitreFormation",
       "Description PDF d'un certificat ou du diplôme, et son nom de fichier.",
       {{"titre", A::objet, true, "{typeTitre, apprenant, moduleNom, note, dateReussite, dateDelivrance, reference}"},
        {"images", A::objet, false, "{logo, signature, cachet} en data URL"}},
       "{ok, definition, nomFichier}",
       opDecrireTitreFormation},
      {"sujetsAide",
       "Les sujets de l'aide hors ligne, tirés du catalogue.",
       {},
       "{ok, titre, sousTitre, sujets}",
       opSujetsAide},
      {"fabricant",
       "Les constantes de l'éditeur : marque, produit, version, assistance, portail, slogan, manager, images.",
       {},
       "{ok, marque, produit, version, numeroSupport, portail, slogan, manager, ville, logo, signature, cachet}",
       opFabricant},
  };
}

}  // namespace tavrin
