// The operations of a module's list, its record view and its forms: search, the tables a phone
// keeps, the pages of a list, the detail of one record, and the checks of a form and a quick creation.

#include "workspace/operations_listes.hpp"

#include "appel/operations_interne.hpp"
#include "commun/resultat.hpp"
#include "workspace/formulaire.hpp"
#include "workspace/liste.hpp"
#include "workspace/moteur_liste.hpp"

#include <algorithm>
#include <map>

namespace tavrin {

namespace {

using A = TypeArgument;
using interne::moduleInconnu;
using interne::moduleNomme;
using interne::roleModule;

// Wraps normaliserRecherche, so the caller gets the same form a search takes in lignesAffichees
// before it is looked for in the records' texts.
json::object opNormaliserRecherche(const Arguments& a) {
  return {{"ok", true}, {"texte", normaliserRecherche(a.texte("texte"))}};
}

// Every element must be an object. The first one that is not fails the whole list with a message
// naming the argument, and no partial result is given. An empty list succeeds with no pointers.
// The pointers refer to the elements of liste itself.
Resultat<std::vector<const json::object*>> objetsDe(const json::array& liste, std::string_view nom) {
  std::vector<const json::object*> objets;
  for (const json::value& v : liste) {
    if (!v.is_object()) return Erreur{"L'argument « " + std::string(nom) + " » doit être une liste d'objets."};
    objets.push_back(&v.get_object());
  }
  return objets;
}

//! The tables a phone received, kept inside the core: each keystroke of a search then runs over
//! them without the records crossing the boundary again. Replaced whole when the phone's copy
//! changes; the host never uses them.
std::map<std::string, TableListe, std::less<>>& tablesGardees() {
  // A function-local static: built at the first call, shared by every later call, and kept until
  // the program ends. The std::less<> comparator lets find take a table name without building a
  // string key.
  static std::map<std::string, TableListe, std::less<>> tables;
  return tables;
}

//! The request of a list as the operations take it.
RequeteListe requeteListe(const Module& module, const Arguments& a) {
  RequeteListe requete;
  requete.module = module.id;
  requete.recherche = a.texte("recherche");
  requete.filtre = a.texte("filtre", "TOUS");
  requete.tri = lireTri(a.valeur("tri"));
  // Negative debut or nombre values are clamped to 0 before the cast; cast directly, -1 would wrap
  // to the largest size_t. Example: nombre -5 gives an empty page, not every row.
  requete.debut = static_cast<std::size_t>(std::max<std::int64_t>(0, a.entier("debut", 0)));
  requete.nombre = static_cast<std::size_t>(std::max<std::int64_t>(0, a.entier("nombre", 50)));
  requete.identifiants = a.booleen("identifiants");
  requete.peutEcrire = a.booleen("peutEcrire", true);
  requete.devise = a.texte("devise", "FCFA");
  return requete;
}

// The page is taken by value so that its arrays are moved into the result. ids appears only when
// asked for, which is the ids? of the listeGardee signature.
json::object pageEnJson(PageListe page, bool identifiants) {
  json::object resultat{{"ok", true},
                        {"total", page.total},
                        {"lignes", std::move(page.lignes)},
                        {"entete", std::move(page.entete)},
                        {"indicateurs", std::move(page.indicateurs)},
                        {"totalTelephone", std::move(page.totalTelephone)}};
  if (identifiants) resultat["ids"] = std::move(page.ids);
  return resultat;
}

json::object opGarderTable(const Arguments& a) {
  const Module* m = moduleParTable(a.texte("table"));
  if (m == nullptr) return echec("Table inconnue : « " + std::string(a.texte("table")) + " ».");
  // The list is checked before the table is built, so a non-object fails the whole call here,
  // whereas TableListe::terminer would only skip it.
  if (auto fiches = objetsDe(a.liste("fiches"), "fiches"); !fiches) return echec(fiches.erreur());
  TableListe table = TableListe::depuis(*m, a.liste("fiches"));
  // A phone searches from its first keystroke: the texts are made now, while the table arrives.
  table.preparerRecherche();
  // The count is taken before the table is moved into the map; table is not read after that.
  const std::size_t nombre = table.taille();
  // Replaced, never assigned over: the rows point into the records of their own table.
  tablesGardees().erase(std::string(m->table));
  // emplace never replaces an existing key, and TableListe has no assignment. Without the erase
  // above, the old table would stay and the new one would be dropped.
  tablesGardees().emplace(std::string(m->table), std::move(table));
  // Since every element passed objetsDe, nombre equals the length of the list received.
  return {{"ok", true}, {"nombre", nombre}};
}

json::object opListeGardee(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  auto trouvee = tablesGardees().find(m->table);
  // A module whose table was never kept gets an empty table inserted, so the page shows zero rows
  // instead of an error. That table stays until garderTable replaces it.
  if (trouvee == tablesGardees().end()) trouvee = tablesGardees().emplace(m->table, TableListe(*m)).first;
  const RequeteListe requete = requeteListe(*m, a);
  // page builds the search texts and per-column ranks on first use, and these stay in the kept
  // table for later keystrokes.
  return pageEnJson(trouvee->second.page(requete), requete.identifiants);
}

//! The same page over records sent along, every id of the shown rows and no row itself.
json::object opCalculerListe(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  if (auto fiches = objetsDe(a.liste("fiches"), "fiches"); !fiches) return echec(fiches.erreur());
  RequeteListe requete = requeteListe(*m, a);
  // With nombre at 0 the page holds no rows whatever debut says. Forcing identifiants returns the
  // id of every shown row, in the order shown.
  requete.nombre = 0;
  requete.identifiants = true;
  // A table is built from the records on every call and dropped afterwards, so each call pays the
  // full read and sort; nothing goes into tablesGardees.
  json::object page = pageEnJson(TableListe::depuis(*m, a.liste("fiches")).page(requete), true);
  // total and lignes are removed; the number of shown rows is still the length of ids.
  page.erase("total");
  page.erase("lignes");
  return page;
}

json::object opColonnesTelephone(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  json::array colonnes;
  for (const ColonneTelephone& c : colonnesTelephone(*m)) {
    colonnes.emplace_back(
        json::object{{"cle", c.cle}, {"entete", c.entete}, {"alignement", c.alignement}, {"montant", c.montant}});
  }
  return {{"ok", true}, {"colonnes", std::move(colonnes)}};
}

json::object opVueFiche(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  // An absent devise reads as FCFA, the same default validerFormulaire has. statut is sent as the
  // empty text when the record has none.
  const VueFiche vue = vueFiche(*m, a.objet("fiche"), a.texte("devise", "FCFA"));
  json::array champs;
  for (const ChampFiche& c : vue.champs) {
    champs.emplace_back(
        json::object{{"cle", c.cle}, {"libelle", c.libelle}, {"valeur", c.valeur}, {"pleineLargeur", c.pleineLargeur}});
  }
  return {{"ok", true},
          {"titre", vue.titre},
          {"version", vue.version},
          {"statut", vue.statut},
          {"champs", std::move(champs)}};
}

json::object opValiderFormulaire(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  json::object erreurs;
  // Errors arrive in field order, at most one per field, so each becomes one key of erreurs; a
  // second message for the same key would replace the first.
  for (const auto& [cle, message] : validerFormulaire(*m, a.objet("valeurs"), a.texte("devise", "FCFA"))) {
    erreurs[cle] = message;
  }
  const bool valide = erreurs.empty();
  // ok is true even when the form is invalid, because it reports that the call worked. valide
  // carries the verdict and is true only when there is no error.
  return {{"ok", true}, {"valide", valide}, {"erreurs", std::move(erreurs)}};
}

json::object opFicheAEcrire(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  return {{"ok", true}, {"fiche", ficheAEcrire(*m, a.objet("valeurs"), a.texte("id"))}};
}

json::object opCopierPrixReference(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  // The linked records must all be objects. The first that is not ends the call with that message,
  // and the form's values are not returned.
  const auto fiches = objetsDe(a.liste("fiches"), "fiches");
  if (!fiches) return echec(fiches.erreur());
  return {{"ok", true}, {"valeurs", copierPrixReference(*m, a.texte("cle"), a.objet("valeurs"), *fiches)}};
}

json::object opTextesCalcules(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  // textesCalcules only formats the values it is given; nothing is computed here, so valeurs must
  // already be the computed view.
  return {{"ok", true}, {"textes", textesCalcules(*m, a.objet("valeurs"), a.texte("devise", "FCFA"))}};
}

json::object opChampsCreationRapide(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  json::array cles;
  // Only the keys are returned, at most six, in the order champsCreationRapide gives.
  for (const Champ* c : champsCreationRapide(*m)) cles.emplace_back(c->cle);
  return {{"ok", true}, {"cles", std::move(cles)}};
}

json::object opVerifierCreationRapide(const Arguments& a) {
  const Module* m = moduleNomme(a.texte("module"));
  if (m == nullptr) return moduleInconnu(a.texte("module"));
  const std::string message = verifierCreationRapide(*m, a.objet("valeurs"));
  // message is added only on failure, so an absent message means the record may be written.
  json::object resultat{{"ok", true}, {"valide", message.empty()}};
  if (!message.empty()) resultat["message"] = message;
  return resultat;
}

}  // namespace

// Each entry gives the operation's name, its description, its arguments (name, type, a flag and a
// role text), the shape of its result, and the function that runs it. calculerListe declares no
// debut, nombre or identifiants, since opCalculerListe sets the last two itself, which also leaves
// debut with no effect. listeGardee answers from the records an earlier garderTable kept for the
// module's table, and otherwise gives an empty page.
std::vector<Operation> operationsListes() {
  return {
      {"normaliserRecherche",
       "Texte de recherche normalisé (accents retirés, minuscules, rogné).",
       {{"texte", A::texte, true, "texte saisi"}},
       "{ok, texte}",
       opNormaliserRecherche},
      {"calculerListe",
       "Lignes affichées d'un module (filtre, recherche, tri), en-tête, indicateurs et ligne de total.",
       {{"module", A::texte, true, roleModule},
        {"fiches", A::liste, true, "fiches chargées (objets)"},
        {"recherche", A::texte, false, "texte de recherche"},
        {"filtre", A::texte, false, "statut, ou \"TOUS\""},
        {"tri", A::objet, false, "{colonne, sens: \"asc\"|\"desc\"}"},
        {"peutEcrire", A::booleen, false, "le rôle peut-il écrire (\" · Lecture seule\" sinon)"},
        {"devise", A::texte, false, "libellé de devise"}},
       "{ok, ids, entete, indicateurs, totalTelephone}",
       opCalculerListe},
      {"garderTable",
       "Garde dans le cœur les fiches reçues d'une table (téléphone) : les listes les lisent sans les recopier.",
       {{"table", A::texte, true, "table d'un module"}, {"fiches", A::liste, true, "fiches reçues (objets)"}},
       "{ok, nombre}",
       opGarderTable},
      {"listeGardee",
       "Une page des lignes affichées d'un module sur les fiches gardées par garderTable, avec l'en-tête, "
       "les indicateurs et la ligne de total.",
       {{"module", A::texte, true, roleModule},
        {"recherche", A::texte, false, "texte de recherche"},
        {"filtre", A::texte, false, "statut, ou \"TOUS\""},
        {"tri", A::objet, false, "{colonne, sens: \"asc\"|\"desc\"}"},
        {"peutEcrire", A::booleen, false, "le rôle peut-il écrire (\" · Lecture seule\" sinon)"},
        {"devise", A::texte, false, "libellé de devise"},
        {"debut", A::entier, false, "première ligne de la page (0)"},
        {"nombre", A::entier, false, "lignes de la page (50)"},
        {"identifiants", A::booleen, false, "rendre aussi les id de toutes les lignes affichées"}},
       "{ok, total, lignes, entete, indicateurs, totalTelephone, ids?}",
       opListeGardee},
      {"colonnesTelephone",
       "Les trois colonnes de la liste sur téléphone et leurs en-têtes courts.",
       {{"module", A::texte, true, roleModule}},
       "{ok, colonnes: [{cle, entete, alignement, montant}]}",
       opColonnesTelephone},
      {"vueFiche",
       "Titre, version, statut et champs de la fiche détaillée.",
       {{"module", A::texte, true, roleModule},
        {"fiche", A::objet, true, "la fiche"},
        {"devise", A::texte, false, "libellé de devise"}},
       "{ok, titre, version, statut, champs: [{cle, libelle, valeur, pleineLargeur}]}",
       opVueFiche},
      {"validerFormulaire",
       "Erreurs d'une tentative d'enregistrement, champ par champ.",
       {{"module", A::texte, true, roleModule},
        {"valeurs", A::objet, true, "valeurs du formulaire"},
        {"devise", A::texte, false, "libellé de devise des messages"}},
       "{ok, valide, erreurs: {cle: message}}",
       opValiderFormulaire},
      {"ficheAEcrire",
       "La fiche que le formulaire écrit : vue calculée, est_exemple faux, id modifié.",
       {{"module", A::texte, true, roleModule},
        {"valeurs", A::objet, true, "valeurs du formulaire"},
        {"id", A::texte, false, "id de la fiche modifiée"}},
       "{ok, fiche}",
       opFicheAEcrire},
      {"copierPrixReference",
       "Copie le prix unitaire de la fiche liée choisie.",
       {{"module", A::texte, true, roleModule},
        {"cle", A::texte, true, "champ de référence modifié"},
        {"valeurs", A::objet, true, "valeurs du formulaire"},
        {"fiches", A::liste, true, "fiches du module lié"}},
       "{ok, valeurs}",
       opCopierPrixReference},
      {"textesCalcules",
       "Texte de la case de chaque champ calculé : un nombre en montant avec la devise, autre chose tel quel.",
       {{"module", A::texte, true, roleModule},
        {"valeurs", A::objet, true, "vue calculée du formulaire"},
        {"devise", A::texte, false, "libellé de devise, \"FCFA\" par défaut"}},
       "{ok, textes: {cle: texte}}",
       opTextesCalcules},
      {"champsCreationRapide",
       "Les six champs montrés par la création rapide.",
       {{"module", A::texte, true, roleModule}},
       "{ok, cles}",
       opChampsCreationRapide},
      {"verifierCreationRapide",
       "Contrôle de la création rapide sur tous les champs du module.",
       {{"module", A::texte, true, roleModule}, {"valeurs", A::objet, true, "valeurs saisies"}},
       "{ok, valide, message?}",
       opVerifierCreationRapide},
  };
}

}  // namespace tavrin
