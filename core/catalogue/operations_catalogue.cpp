// The catalogue's operations: the module definitions as the screens see them, a new record's values
// and reference code, the calculated fields and key figures, and the rules of a status or a field.

#include "catalogue/operations_catalogue.hpp"

#include "appel/operations_interne.hpp"
#include "catalogue/formats.hpp"
#include "catalogue/numeros.hpp"
#include "catalogue/regles.hpp"
#include "catalogue/tables.hpp"
#include "commun/nombres.hpp"

#include <optional>

namespace tavrin {

namespace {

using A = TypeArgument;
using interne::moduleInconnu;
using interne::moduleNomme;
using interne::roleModule;
using interne::typeInconnu;
using interne::typeNomme;

// Copies text views into a JSON array of strings in the same order.
json::array textes(const std::vector<std::string_view>& liste) {
  json::array resultat;
  for (std::string_view t : liste) resultat.emplace_back(t);
  return resultat;
}

//! A definition as the interface sees it: everything but the formulas.
json::object definitionEnJson(const Module& m) {
  // Each field keeps its key, label, type name, flags and whether it counts as an amount; the keys
  // auto, options and reference are added only when set, so their absence is itself meaningful.
  json::array champs;
  for (const Champ& c : m.champs) {
    json::object champ{{"cle", c.cle},
                       {"libelle", c.libelle},
                       {"type", nomType(c.type)},
                       {"obligatoire", c.obligatoire},
                       {"court", c.court},
                       {"estMontant", estChampMontant(c.cle, c.type)}};
    // Only these two generators are given an "auto" value; any other value of automatique leaves
    // the key out.
    if (c.automatique == Generateur::codeReference) champ["auto"] = "code";
    if (c.automatique == Generateur::aujourdhui) champ["auto"] = "aujourdhui";
    if (!c.options.empty()) champ["options"] = textes(c.options);
    if (!c.reference.empty()) champ["reference"] = c.reference;
    champs.emplace_back(std::move(champ));
  }
  // Indicators carry only their label and whether they are amounts; how they are computed is left
  // out.
  json::array indicateurs;
  for (const Indicateur& i : m.indicateurs)
    indicateurs.emplace_back(json::object{{"libelle", i.libelle}, {"estMontant", i.estMontant}});
  json::array documents;
  for (const DocumentModule& d : m.documents) {
    // Every document is declared as "A4", whatever the module.
    documents.emplace_back(json::object{{"id", d.id}, {"nom", d.nom}, {"format", "A4"}, {"signable", d.signable}});
  }
  return {{"id", m.id},
          {"nom", m.nom},
          {"nomCourt", m.nomCourt},
          {"icone", m.icone},
          {"table", m.table},
          {"objetCentral", m.objetCentral},
          {"prefixe", m.prefixe},
          {"champs", std::move(champs)},
          {"colonnes", textes(m.colonnes)},
          {"triDefaut", {{"colonne", m.triDefaut.colonne}, {"sens", m.triDefaut.sens}}},
          {"indicateurs", std::move(indicateurs)},
          {"documents", std::move(documents)},
          {"remplisParLignes", textes(m.remplisParLignes)},
          {"formation", m.formation},
          {"reserveAuxGestionnaires", m.reserveAuxGestionnaires},
          {"ecritParSesActions", m.ecritParSesActions},
          {"exemples", m.exemples}};
}

// Lists the modules in the order catalogue() gives them, each shaped by definitionEnJson; no
// argument is read.
json::object opCatalogue(const Arguments&) {
  json::array modules;
  for (const Module& m : catalogue()) modules.emplace_back(definitionEnJson(m));
  return {{"ok", true}, {"modules", std::move(modules)}};
}

// moduleNomme gives null for an unknown name, and the answer is then moduleInconnu's; the other
// module operations follow the same pattern.
json::object opDefinitionModule(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"module", definitionEnJson(*m)}};
}

json::object opValeursInitiales(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  // The date is checked here so that an invalid one ends the call before valeursInitiales builds
  // anything from it.
  if (!validerDateFr(a.texte("aujourdhui")).valide) {
    return echec("L'argument « aujourdhui » doit être une date JJ/MM/AAAA valide.");
  }
  return {{"ok", true}, {"valeurs", valeursInitiales(*m, a.texte("aujourdhui"), a.texte("numero"))}};
}

// Numbering for a device that counts on its own: the caller keeps derniers and sends it back each
// time. For a module with prefix DEP, 14/03/2026, device "B" and derniers {"DEP-26": 41}, the
// answer is "DEP-26-B0042" with {"DEP-26": 42}.
json::object opNumeroSuivant(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const std::optional<int> annee = anneeDeNumero(a.texte("aujourdhui"));
  if (!annee) return echec("L'argument « aujourdhui » doit être une date JJ/MM/AAAA valide.");
  // The device code must have the shape lireNumero accepts, one to three capitals, or the code
  // written could not be read back.
  if (!estCodeAppareil(a.texte("appareil"))) return echec("Code d'appareil invalide.");
  // A copy of derniers: keys for other prefixes and years come back unchanged in the answer.
  json::object derniers = a.objet("derniers");
  NumeroReference numero{std::string(m->prefixe), *annee, std::string(a.texte("appareil")), 0};
  const std::string cle = cleCompteur(numero.prefixe, numero.annee);
  // if_contains gives null when this prefix and year have no counter yet; compteurSuivant adds one
  // to what nombreOuZero reads.
  const std::optional<std::int64_t> compteur = compteurSuivant(nombreOuZero(derniers.if_contains(cle)));
  // Once compteurMax is reached the device gets no more codes for this key; a new year gives
  // cleCompteur a new key.
  if (!compteur) return echec("Numérotation épuisée pour cette année sur cet appareil.");
  numero.compteur = *compteur;
  // Storing the new counter is what makes the next call, given this derniers back, move on to 43
  // instead of repeating 42.
  derniers[cle] = numero.compteur;
  return {{"ok", true}, {"numero", ecrireNumero(numero)}, {"derniers", std::move(derniers)}};
}

json::object opCalculerChamps(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"valeurs", calculerChamps(*m, a.objet("valeurs"))}};
}

json::object opEvaluerIndicateurs(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  // A single entry that is not an object fails the whole call, and no indicator is evaluated.
  std::vector<const json::object*> fiches;
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
    fiches.push_back(&fiche.get_object());
  }
  // Amounts are labelled "FCFA" when no devise is given.
  return {{"ok", true}, {"indicateurs", indicateursEnJson(evaluerIndicateurs(*m, fiches), a.texte("devise", "FCFA"))}};
}

// Needs no module: the colour depends only on the status text.
json::object opCouleurStatut(const Arguments& a) {
  return {{"ok", true}, {"couleur", couleurStatut(a.texte("statut"))}};
}

json::object opCleAffichage(const Arguments& a) { return {{"ok", true}, {"cle", cleAffichage(a.objet("fiche"))}}; }

json::object opEstChampMontant(const Arguments& a) {
  const std::optional<TypeChamp> type = typeNomme(a.texte("type"));
  // An unknown type name gets typeInconnu's answer instead of a default type.
  if (!type) return typeInconnu(a.texte("type"));
  return {{"ok", true}, {"montant", estChampMontant(a.texte("cle"), *type)}};
}

}  // namespace

// Each entry gives the operation's name, its description, its arguments (name, kind, a flag set
// for the required ones, description), the shape of its answer and the handler above that builds
// it.
std::vector<Operation> operationsCatalogue() {
  return {
      {"catalogue",
       "Les cinq définitions de modules, dans l'ordre du catalogue, sans les formules.",
       {},
       "{ok, modules: [définition]}",
       opCatalogue},
      {"definitionModule",
       "Une définition, cherchée par `id` ou par `table`.",
       {{"module", A::texte, true, roleModule}},
       "{ok, module}",
       opDefinitionModule},
      {"valeursInitiales",
       "Valeurs initiales d'une nouvelle fiche.",
       {{"module", A::texte, true, roleModule},
        {"aujourdhui", A::texte, true, "date locale du jour, JJ/MM/AAAA"},
        {"numero", A::texte, false, "code de référence attribué par l'appareil (vide : donné à l'enregistrement)"}},
       "{ok, valeurs}",
       opValeursInitiales},
      {"numeroSuivant",
       "Prochain code de référence d'un appareil qui numérote seul (un téléphone) et ses compteurs mis à jour.",
       {{"module", A::texte, true, roleModule},
        {"aujourdhui", A::texte, true, "date locale du jour, JJ/MM/AAAA"},
        {"appareil", A::texte, true, "code de l'appareil (\"B\", …)"},
        {"derniers", A::objet, false, "dernier compteur par préfixe et année ({\"DEP-26\": 41})"}},
       "{ok, numero, derniers}",
       opNumeroSuivant},
      {"calculerChamps",
       "Copie des valeurs avec chaque champ calculé mis à jour, dans l'ordre des champs.",
       {{"module", A::texte, true, roleModule}, {"valeurs", A::objet, true, "valeurs de la fiche"}},
       "{ok, valeurs}",
       opCalculerChamps},
      {"evaluerIndicateurs",
       "Chiffres clés sur les fiches affichées (les exemples ne comptent que s'ils sont seuls).",
       {{"module", A::texte, true, roleModule},
        {"fiches", A::liste, true, "fiches affichées (objets)"},
        {"devise", A::texte, false, "libellé de devise des montants, \"FCFA\" par défaut"}},
       "{ok, indicateurs: [{libelle, valeur, estMontant, texte}]}",
       opEvaluerIndicateurs},
      {"couleurStatut",
       "Classe de couleur d'un statut.",
       {{"statut", A::texte, true, "texte du statut"}},
       "{ok, couleur: \"vert\"|\"orange\"|\"rouge\"|\"gris\"|\"neutre\"}",
       opCouleurStatut},
      {"cleAffichage",
       "Texte qui désigne une fiche.",
       {{"fiche", A::objet, true, "la fiche"}},
       "{ok, cle}",
       opCleAffichage},
      {"estChampMontant",
       "Le champ s'affiche-t-il et se totalise-t-il comme un montant ?",
       {{"cle", A::texte, true, "clé du champ"}, {"type", A::texte, true, "genre du champ"}},
       "{ok, montant}",
       opEstChampMontant},
  };
}

}  // namespace tavrin
