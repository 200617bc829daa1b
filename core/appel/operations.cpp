// The table of the core's operations: each line declares a name, its arguments with their JSON
// types and the shape of its result, and points to the function that runs it.

#include "access/roles.hpp"
#include "appel/appel.hpp"
#include "catalogue/formats.hpp"
#include "catalogue/regles.hpp"
#include "shell/identite.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

json::array textes(const std::vector<std::string_view>& liste) {
  json::array resultat;
  for (std::string_view t : liste) resultat.emplace_back(t);
  return resultat;
}

//! A definition as the interface sees it: everything but the formulas.
json::object definitionEnJson(const Module& m) {
  json::array champs;
  for (const Champ& c : m.champs) {
    json::object champ{{"cle", c.cle},
                       {"libelle", c.libelle},
                       {"type", nomType(c.type)},
                       {"obligatoire", c.obligatoire},
                       {"court", c.court},
                       {"estMontant", estChampMontant(c.cle, c.type)}};
    if (c.automatique == Generateur::codeReference) champ["auto"] = "code";
    if (c.automatique == Generateur::aujourdhui) champ["auto"] = "aujourdhui";
    if (!c.options.empty()) champ["options"] = textes(c.options);
    if (!c.reference.empty()) champ["reference"] = c.reference;
    champs.emplace_back(std::move(champ));
  }
  json::array indicateurs;
  for (const Indicateur& i : m.indicateurs)
    indicateurs.emplace_back(json::object{{"libelle", i.libelle}, {"estMontant", i.estMontant}});
  json::array documents;
  for (const DocumentModule& d : m.documents) {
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
          {"exemples", m.exemples}};
}

//! The module named by an `id` ("module1") or a `table`.
const Module* moduleNomme(std::string_view nom) {
  const Module* m = moduleParId(nom);
  return m != nullptr ? m : moduleParTable(nom);
}

json::object moduleInconnu(std::string_view nom) { return echec("Module inconnu : « " + std::string(nom) + " »."); }

json::object opCatalogue(const Arguments&) {
  json::array modules;
  for (const Module& m : catalogue()) modules.emplace_back(definitionEnJson(m));
  return {{"ok", true}, {"modules", std::move(modules)}};
}

json::object opDefinitionModule(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"module", definitionEnJson(*m)}};
}

json::object opValeursInitiales(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  if (!validerDateFr(a.texte("aujourdhui")).valide) {
    return echec("L'argument « aujourdhui » doit être une date JJ/MM/AAAA valide.");
  }
  return {{"ok", true}, {"valeurs", valeursInitiales(*m, a.texte("aujourdhui"), a.entier("maintenant_ms"))}};
}

json::object opCalculerChamps(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"valeurs", calculerChamps(*m, a.objet("valeurs"))}};
}

json::object opEvaluerIndicateurs(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  std::vector<const json::object*> fiches;
  for (const json::value& fiche : a.liste("fiches")) {
    if (!fiche.is_object()) return echec("L'argument « fiches » doit être une liste d'objets.");
    fiches.push_back(&fiche.get_object());
  }
  const std::string_view devise = a.texte("devise", "FCFA");
  json::array indicateurs;
  for (const ValeurIndicateur& v : evaluerIndicateurs(*m, fiches)) {
    const json::value nombre = valeurNombre(v.valeur);
    indicateurs.emplace_back(json::object{{"libelle", v.libelle},
                                          {"valeur", nombre},
                                          {"estMontant", v.estMontant},
                                          {"texte", v.estMontant ? formaterMontant(nombre, devise) : texteDe(nombre)}});
  }
  return {{"ok", true}, {"indicateurs", std::move(indicateurs)}};
}

json::object opCouleurStatut(const Arguments& a) {
  return {{"ok", true}, {"couleur", couleurStatut(a.texte("statut"))}};
}

json::object opCleAffichage(const Arguments& a) { return {{"ok", true}, {"cle", cleAffichage(a.objet("fiche"))}}; }

json::object opEstChampMontant(const Arguments& a) {
  const std::string_view type = a.texte("type");
  for (const TypeChamp t :
       {TypeChamp::texte, TypeChamp::textarea, TypeChamp::date, TypeChamp::select, TypeChamp::statut, TypeChamp::entier,
        TypeChamp::montant, TypeChamp::calcule, TypeChamp::reference}) {
    if (nomType(t) == type) return {{"ok", true}, {"montant", estChampMontant(a.texte("cle"), t)}};
  }
  return echec("Type de champ inconnu : « " + std::string(type) + " ».");
}

json::object verificationEnJson(const VerificationDate& v) {
  json::object resultat{{"ok", true}, {"valide", v.valide}};
  if (!v.iso.empty()) resultat["iso"] = v.iso;
  if (!v.message.empty()) resultat["message"] = v.message;
  return resultat;
}

json::object opValiderDateFr(const Arguments& a) { return verificationEnJson(validerDateFr(a.texte("texte"))); }

json::object opValiderDateEnCours(const Arguments& a) {
  return verificationEnJson(validerDateEnCours(a.texte("texte"), a.booleen("obligatoire")));
}

json::object opMasquerDateFr(const Arguments& a) { return {{"ok", true}, {"texte", masquerDateFr(a.texte("texte"))}}; }

json::object opSegmentDate(const Arguments& a) {
  const std::int64_t position = a.entier("position");
  const Segment s = segmentDate(position > 100 ? 100 : static_cast<int>(position < -1 ? -1 : position));
  return {{"ok", true}, {"debut", s.debut}, {"fin", s.fin}};
}

json::object opIsoVersFr(const Arguments& a) { return {{"ok", true}, {"texte", isoVersFr(a.texte("texte"))}}; }

json::object opAujourdhuiFr(const Arguments& a) {
  const std::int64_t annee = a.entier("annee");
  const std::int64_t mois = a.entier("mois");
  const std::int64_t jour = a.entier("jour");
  if (annee < 1 || annee > 9999 || mois < 1 || mois > 12 || jour < 1 ||
      jour > joursDansMois(static_cast<int>(annee), static_cast<int>(mois))) {
    return echec("La date locale donnée n'existe pas.");
  }
  return {{"ok", true},
          {"texte", aujourdhuiFr(static_cast<int>(annee), static_cast<int>(mois), static_cast<int>(jour))}};
}

json::object opFormaterMontant(const Arguments& a) {
  const json::value* valeur = a.valeur("valeur");
  return {{"ok", true},
          {"texte", formaterMontant(valeur != nullptr ? *valeur : json::value(), a.texte("devise", "FCFA"))}};
}

json::object opAfficherNombreSaisi(const Arguments& a) {
  const json::value* valeur = a.valeur("valeur");
  return {{"ok", true},
          {"texte", afficherNombreSaisi(valeur != nullptr ? *valeur : json::value(), a.booleen("focus"))}};
}

json::object opLireNombreSaisi(const Arguments& a) {
  return {{"ok", true}, {"valeur", lireNombreSaisi(a.texte("texte"))}};
}

json::object opPermissionsDuRole(const Arguments& a) {
  const Permissions& p = permissionsDuRole(a.texte("role"));
  return {{"ok", true},
          {"libelle", p.libelle},
          {"peutEcrire", p.peutEcrire},
          {"peutSupprimer", p.peutSupprimer},
          {"peutGererEquipe", p.peutGererEquipe},
          {"peutGererParametres", p.peutGererParametres},
          {"peutVoirAudit", p.peutVoirAudit}};
}

json::object opLibelleDuRole(const Arguments& a) { return {{"ok", true}, {"libelle", libelleDuRole(a.texte("role"))}}; }

json::object opPaysDuCode(const Arguments& a) {
  return {{"ok", true}, {"pays", paysEnJson(paysDuCode(a.texte("code")))}};
}

json::object opListePays(const Arguments&) {
  json::array liste;
  for (const Pays& p : tableDesPays()) liste.emplace_back(paysEnJson(p));
  return {{"ok", true}, {"pays", std::move(liste)}};
}

json::object opFusionnerStructure(const Arguments& a) {
  return {{"ok", true}, {"structure", fusionnerStructure(a.valeur("stockee"))}};
}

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

constexpr std::string_view roleModule = "`id` (\"module1\") ou `table` du module";

}  // namespace

const std::vector<Operation>& operationsDuCoeur() {
  static const std::vector<Operation> operations = {
      // Catalogue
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
        {"maintenant_ms", A::entier, true, "instant courant en ms depuis 1970 (codes de référence)"}},
       "{ok, valeurs}",
       opValeursInitiales},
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
      // Dates, nombres et montants
      {"validerDateFr",
       "Vérification complète d'une date JJ/MM/AAAA.",
       {{"texte", A::texte, true, "texte saisi"}},
       "{ok, valide, iso?, message?}",
       opValiderDateFr},
      {"validerDateEnCours",
       "Vérification pendant la saisie d'une date.",
       {{"texte", A::texte, true, "texte saisi"}, {"obligatoire", A::booleen, true, "la date est-elle exigée"}},
       "{ok, valide, iso?, message?}",
       opValiderDateEnCours},
      {"masquerDateFr",
       "Masque de saisie d'une case date.",
       {{"texte", A::texte, true, "contenu brut de la case"}},
       "{ok, texte}",
       opMasquerDateFr},
      {"segmentDate",
       "Segment jour, mois ou année sous le curseur.",
       {{"position", A::entier, true, "position du curseur"}},
       "{ok, debut, fin}",
       opSegmentDate},
      {"isoVersFr",
       "Forme JJ/MM/AAAA d'une date ISO ; autre texte inchangé.",
       {{"texte", A::texte, true, "texte"}},
       "{ok, texte}",
       opIsoVersFr},
      {"aujourdhuiFr",
       "Date locale en JJ/MM/AAAA.",
       {{"annee", A::entier, true, "année locale"},
        {"mois", A::entier, true, "mois, 1 à 12"},
        {"jour", A::entier, true, "jour du mois"}},
       "{ok, texte}",
       opAujourdhuiFr},
      {"formaterMontant",
       "Texte d'un montant arrondi à l'unité, groupé par trois, suivi de la devise.",
       {{"valeur", A::valeur, true, "valeur lue comme nombre (0 sinon)"},
        {"devise", A::texte, false, "libellé de devise, \"FCFA\" par défaut"}},
       "{ok, texte}",
       opFormaterMontant},
      {"afficherNombreSaisi",
       "Texte montré dans une case nombre.",
       {{"valeur", A::valeur, true, "valeur stockée"}, {"focus", A::booleen, true, "la case a-t-elle le focus"}},
       "{ok, texte}",
       opAfficherNombreSaisi},
      {"lireNombreSaisi",
       "Valeur d'une case nombre après une frappe : entier ou texte vide.",
       {{"texte", A::texte, true, "contenu brut de la case"}},
       "{ok, valeur}",
       opLireNombreSaisi},
      // Rôles
      {"permissionsDuRole",
       "Libellé et droits d'un rôle.",
       {{"role", A::texte, true, "texte du rôle"}},
       "{ok, libelle, peutEcrire, peutSupprimer, peutGererEquipe, peutGererParametres, peutVoirAudit}",
       opPermissionsDuRole},
      {"libelleDuRole",
       "Libellé d'un rôle.",
       {{"role", A::texte, true, "texte du rôle"}},
       "{ok, libelle}",
       opLibelleDuRole},
      // Identité
      {"paysDuCode",
       "Ligne de la table des pays (\"CG\" pour un code inconnu).",
       {{"code", A::texte, true, "code pays"}},
       "{ok, pays: {nom, code, indicatif, devise, deviseAffichee, libelle}}",
       opPaysDuCode},
      {"listePays", "La table des pays dans son ordre.", {}, "{ok, pays: [pays]}", opListePays},
      {"fusionnerStructure",
       "Identité stockée fusionnée sur les valeurs par défaut.",
       {{"stockee", A::valeur, false, "objet stocké, s'il y en a un"}},
       "{ok, structure}",
       opFusionnerStructure},
      // Documentation
      {"operations",
       "La table des opérations elle-même.",
       {},
       "{ok, operations: [{nom, arguments, resultat}]}",
       opOperations},
  };
  return operations;
}

}  // namespace tavrin
