// Commands of the record store: records, lists, samples, journal and identity settings, written
// in the signed-in account's name.

#include "pont/commandes.hpp"

#include "access/roles.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/tables.hpp"
#include "commun/lecture.hpp"
#include "commun/texte.hpp"
#include "documents/moteur_pdf.hpp"
#include "pont/pont.hpp"
#include "shell/identite.hpp"
#include "store/journal_lisible.hpp"
#include "workspace/listes_magasin.hpp"

#include <map>

namespace tavrin {

namespace {

using A = TypeArgument;

//! The signed-in account's rights; a page without an account reads none.
const Permissions& permissionsConnectees(Pont& pont) {
  // A role that is missing or is not a string is looked up under the empty name, the same as when
  // no account is signed in.
  const std::optional<json::object> compte = pont.compteConnecte();
  const json::value* role = compte ? compte->if_contains("role") : nullptr;
  return permissionsDuRole(role != nullptr && role->is_string() ? std::string_view(role->get_string()) : "");
}

// The `formation` flag always reaches the store as a set value, so the read is always filtered:
// false gives the real records, including rows with no training mark, and true gives the practice
// ones. A store failure passes on its message only, without its code.
Resultat<json::object> lireFiches(Pont& pont, const Arguments& a) {
  Resultat<json::array> fiches = pont.magasin().lireFiches(a.texte("table"), a.booleen("formation"));
  if (!fiches) return Erreur{fiches.erreur()};
  return json::object{{"fiches", std::move(fiches).valeur()}};
}

// An id that names no record is not an error: the page gets `fiche: null`.
Resultat<json::object> lireFiche(Pont& pont, const Arguments& a) {
  Resultat<std::optional<json::object>> fiche = pont.magasin().lireFiche(a.texte("table"), a.texte("id"));
  if (!fiche) return Erreur{fiche.erreur()};
  return json::object{{"fiche", *fiche ? json::value(**fiche) : json::value(nullptr)}};
}

// Builds the list request from the page's arguments, works out the write right and the currency,
// then hands the request to the list workspace and copies the page it returns into the reply.
Resultat<json::object> vueListe(Pont& pont, const Arguments& a) {
  RequeteListe requete;
  requete.module = a.texte("module");
  requete.recherche = a.texte("recherche");
  requete.filtre = a.texte("filtre", "TOUS");
  requete.tri = lireTri(a.valeur("tri"));
  requete.formation = a.booleen("formation");
  // A negative start is read as 0, so the page starts at the first line.
  requete.debut = static_cast<std::size_t>(std::max<std::int64_t>(0, a.entier("debut", 0)));
  // The page size defaults to 50 and is bounded to 0..10 000; for example, 20 000 gives 10 000 and
  // -5 gives 0.
  requete.nombre = static_cast<std::size_t>(std::clamp<std::int64_t>(a.entier("nombre", 50), 0, 10'000));
  requete.identifiants = a.booleen("identifiants");
  // The page may name the module by its id or by its table, and the id is tried first.
  const Module* module = moduleParId(requete.module);
  if (module == nullptr) module = moduleParTable(requete.module);
  // Rows are editable only when the module is known and the signed-in role meets no refusal to
  // modify it.
  requete.peutEcrire = module != nullptr && refusDeModification(*module, permissionsConnectees(pont)).empty();
  // The currency comes from the stored identity, so a failed identity read fails the whole view. A
  // currency that is not a string is ignored.
  const Resultat<json::object> structure = pont.magasin().lireStructure();
  if (!structure) return Erreur{structure.erreur()};
  const json::value* devise = structure->if_contains("devise");
  if (devise != nullptr && devise->is_string()) requete.devise = devise->get_string();
  Resultat<PageListe> page = pont.listesMagasin().vue(requete);
  if (!page) return Erreur{page.erreur()};
  json::object resultat{{"total", page->total},
                        {"lignes", page->lignes},
                        {"entete", page->entete},
                        {"indicateurs", page->indicateurs},
                        {"totalTelephone", page->totalTelephone}};
  // The ids of every shown row are sent only on request. They are moved out, since the page is not
  // used after this.
  if (requete.identifiants) resultat["ids"] = std::move(page->ids);
  return resultat;
}

Resultat<json::object> enregistrerFiche(Pont& pont, const Arguments& a) {
  const json::value* base = a.valeur("version_base");
  // An absent or JSON-null base means no version check; any other value must be a non-negative
  // integer.
  if (base != nullptr && !base->is_null() && !entierPositif(base)) {
    return Erreur{"Version de base invalide : un entier positif ou nul est attendu."};
  }
  // Cancelling a payment is for the roles that may delete.
  const std::string auteur = auteurConnecte(pont);
  // The signer carries the delete right along with the author. The error code is kept so the page
  // can tell a version conflict or a closed day from a plain refusal.
  Resultat<json::object> fiche = pont.magasin().enregistrerFiche(
      a.texte("table"), a.objet("valeurs"), Signataire(auteur, permissionsConnectees(pont).peutSupprimer),
      a.booleen("formation"), base != nullptr ? entierPositif(base) : std::nullopt);
  if (!fiche) return Erreur{fiche.erreur(), fiche.codeErreur()};
  // Listeners are told about the table only after the write succeeded.
  pont.signalerChangement(a.texte("table"));
  return json::object{{"fiche", std::move(fiche).valeur()}};
}

Resultat<json::object> reserverNumero(Pont& pont, const Arguments& a) {
  return avec("numero", pont.magasin().reserverNumero(a.texte("table"), a.texte("aujourdhui")));
}

// The whole batch is written in one store transaction. Lines the store rejects are counted in
// `echecs` and do not stop the others, so `enregistrees` counts only the records actually written.
Resultat<json::object> importerFiches(Pont& pont, const Arguments& a) {
  const std::string auteur = auteurConnecte(pont);
  Resultat<Magasin::Lot> lot = pont.magasin().enregistrerLot(
      a.texte("table"), a.liste("fiches"), Signataire(auteur, permissionsConnectees(pont).peutSupprimer),
      a.booleen("formation"));
  if (!lot) return Erreur{lot.erreur(), lot.codeErreur()};
  pont.signalerChangement(a.texte("table"));
  return json::object{{"enregistrees", lot->fiches.size()}, {"echecs", lot->echecs}};
}

Resultat<json::object> resoudreConflit(Pont& pont, const Arguments& a) {
  const std::string_view choix = a.texte("choix");
  // Any other choice is refused before anything is read.
  if (choix != "local" && choix != "distant") return Erreur{"Choix de conflit inconnu : « local » ou « distant »."};
  const bool locale = choix == "local";
  // Both sides come from the same arguments: the chosen one is written and the other one is passed
  // along so its payments can be kept.
  const json::object& choisie = a.objet(locale ? "local" : "distant");
  const json::object& nonChoisie = a.objet(locale ? "distant" : "local");
  // The other side's version defaults to 1 when it is missing or is not a non-negative integer.
  const json::value* autre = nonChoisie.if_contains("version_enregistrement");
  // The versions the page sends only tell what the dialog showed; the written version rises above
  // the stored one and, for a package's conflict, above the version this PC read in the package.
  const std::string id = texteOu(choisie, "id");
  // The version this PC recorded for the conflict, which the store uses as a floor for the new
  // version.
  const std::int64_t versionConnue = pont.versionConflit(a.texte("table"), id);
  const std::string auteur = auteurConnecte(pont);
  Resultat<json::object> fiche =
      pont.magasin().resoudreConflit(a.texte("table"), choisie, entierPositif(autre).value_or(1), versionConnue, locale,
                                     Signataire(auteur, permissionsConnectees(pont).peutSupprimer), &nonChoisie);
  if (!fiche) return Erreur{fiche.erreur(), fiche.codeErreur()};
  // The pending conflict is forgotten only once the resolution is stored, so a failed attempt can
  // be retried.
  pont.oublierConflit(a.texte("table"), id);
  pont.signalerChangement(a.texte("table"));
  // The message shows at most the first 10 characters of the id; a shorter id is shown whole.
  return json::object{{"fiche", std::move(fiche).valeur()},
                      {"message", "Conflit résolu sur " + id.substr(0, 10) + " (" +
                                      (locale ? "version locale conservée" : "version distante appliquée") + ")."}};
}

// For a real deletion, the store reports the number of ids asked for. For a training deletion, it
// reports the rows actually removed, so ids that match nothing are not counted.
Resultat<json::object> supprimerFiches(Pont& pont, const Arguments& a) {
  Resultat<std::int64_t> nb =
      pont.magasin().supprimerFiches(a.texte("table"), a.liste("ids"), auteurConnecte(pont), a.booleen("formation"));
  // Listeners are told only when the deletion succeeded; a failure is passed back through `avec`
  // unchanged.
  if (nb) pont.signalerChangement(a.texte("table"));
  return avec("nb", std::move(nb));
}

// Counts are keyed by module id but are taken from the module's table. The first module whose
// count fails fails the whole reply.
Resultat<json::object> compterFiches(Pont& pont, const Arguments&) {
  json::object nombres;
  for (const NomsModule& module : nomsDesModules()) {
    Resultat<std::int64_t> nombre = pont.magasin().compterFiches(module.table);
    if (!nombre) return Erreur{nombre.erreur()};
    nombres[module.id] = *nombre;
  }
  return json::object{{"nombres", std::move(nombres)}};
}

Resultat<json::object> genererExemples(Pont& pont, const Arguments&) {
  // An operator loads the samples of the registers it may change: the prices stay the managers'.
  const Permissions& permissions = permissionsConnectees(pont);
  // A module is loaded only when the signed-in role meets no refusal to modify it, so samples for
  // registers the role cannot change are skipped.
  Resultat<std::int64_t> nb = pont.magasin().genererExemples(
      auteurConnecte(pont), [&](const Module& module) { return refusDeModification(module, permissions).empty(); });
  // A single change is signalled for every module at once, since samples span all the registers.
  if (nb) pont.signalerChangement("tous_modules");
  return avec("nb", std::move(nb));
}

// No per-module filter applies here: the `parametres` access in the command table is the only
// gate.
Resultat<json::object> effacerExemples(Pont& pont, const Arguments&) {
  Resultat<std::int64_t> nb = pont.magasin().effacerExemples(auteurConnecte(pont));
  if (nb) pont.signalerChangement("tous_modules");
  return avec("nb", std::move(nb));
}

// Reports whether the hash chain holds, how many entries it has, and, when broken, the first bad
// entry.
Resultat<json::object> verifierJournal(Pont& pont, const Arguments&) {
  const Resultat<VerificationJournal> verification = pont.magasin().verifierJournal();
  if (!verification) return Erreur{verification.erreur()};
  const VerificationJournal& v = *verification;
  json::object resultat{{"intact", v.intact}, {"total", v.total}};
  // The anomaly index counts from the oldest entry. The total still counts every entry, including
  // those after the break.
  if (v.anomalieIndex) resultat["anomalieIndex"] = *v.anomalieIndex;
  return resultat;
}

//! The full names of the accounts, by their lower-cased identifier.
std::map<std::string, std::string, std::less<>> nomsDesComptes(Pont& pont) {
  // A failed read of the accounts gives an empty map, so the journal then shows raw identifiers
  // instead of failing. Accounts with no full name are left out, and when two identifiers
  // lower-case alike, the later account wins.
  std::map<std::string, std::string, std::less<>> noms;
  const Resultat<json::array> comptes = pont.magasin().lireComptes();
  if (!comptes) return noms;
  for (const json::value& c : *comptes) {
    const json::object* compte = c.if_object();
    if (compte == nullptr) continue;
    const std::string nom = texteOu(*compte, "nom_complet");
    if (!nom.empty()) noms[minusculesAscii(texteOu(*compte, "identifiant"))] = nom;
  }
  return noms;
}

//! Each entry as stored (the audit reads these), with what a manager reads: the action's phrase,
//! the record named by its register and number, the author's full name.
Resultat<json::object> lireJournal(Pont& pont, const Arguments& a) {
  // The limit is bounded to 0..10 000 before the store reads that many newest entries.
  Resultat<json::array> lues = pont.magasin().lireJournal(std::clamp<std::int64_t>(a.entier("limite"), 0, 10'000));
  if (!lues) return Erreur{lues.erreur()};
  json::array entrees = std::move(lues).valeur();
  const auto noms = nomsDesComptes(pont);
  for (json::value& e : entrees) {
    json::object& entree = e.get_object();
    const std::string cible = texteOu(entree, "cible");
    std::string numero;
    // A target reads "table:id" and is split at its first colon. A target with no colon, such as a
    // bulk deletion's bare table or "tous_modules", gets no record number. So does a record that
    // can no longer be read.
    if (const std::size_t deuxPoints = cible.find(':'); deuxPoints != std::string::npos) {
      const Resultat<std::optional<json::object>> fiche =
          pont.magasin().lireFiche(cible.substr(0, deuxPoints), cible.substr(deuxPoints + 1));
      if (fiche && *fiche) numero = numeroDeFiche(cible.substr(0, deuxPoints), **fiche);
    }
    const std::string utilisateur = texteOu(entree, "utilisateur");
    // Identifiers are matched without regard to ASCII case, as the map is keyed in lower case.
    const auto nom = noms.find(minusculesAscii(utilisateur));
    entree["phrase"] = phraseAction(texteOu(entree, "action"));
    entree["cible_lisible"] = cibleLisible(cible, numero);
    // With no known full name, the stored identifier stands as the author.
    entree["auteur"] = nom != noms.end() ? nom->second : utilisateur;
  }
  return json::object{{"entrees", std::move(entrees)}};
}

Resultat<json::object> lireStructure(Pont& pont, const Arguments&) {
  return avec("structure", pont.magasin().lireStructure());
}

//! The identity as it can be kept: texts within bounds, each image decoded and, when large, drawn
//! again smaller; the reason otherwise, and nothing stored.
Resultat<json::object> structureGardable(json::object structure, JournalErreurs& erreurs) {
  // A refusal of the texts rejects the identity before any image is decoded.
  if (const std::string refus = refusStructure(structure); !refus.empty()) return Erreur{refus};
  for (std::string_view membre : membresImagesIdentite) {
    json::value* image = structure.if_contains(membre);
    // Absent, empty or non-string image members are left untouched. The first image that fails
    // rejects the whole identity, and the error names the reason.
    if (image == nullptr || !image->is_string() || image->get_string().empty()) continue;
    Resultat<std::string> gardee = documents::imageIdentite(image->get_string(), &erreurs);
    if (!gardee) return Erreur{"Visuel refusé : " + gardee.erreur()};
    *image = std::move(gardee).valeur();
  }
  return structure;
}

Resultat<json::object> enregistrerStructure(Pont& pont, const Arguments& a) {
  // The image step writes to the page's error journal. Nothing reaches the store unless every
  // image has passed.
  const Resultat<json::object> gardable = structureGardable(a.objet("structure"), pont.erreurs());
  if (!gardable) return Erreur{gardable.erreur()};
  // The reply carries the identity as the store returns it after writing.
  Resultat<json::object> structure = pont.magasin().enregistrerStructure(*gardable, auteurConnecte(pont));
  if (!structure) return Erreur{structure.erreur()};
  pont.signalerChangement("structure");
  return json::object{{"structure", std::move(structure).valeur()}};
}

}  // namespace

// Lists every store command with its name, description, arguments (name, type, whether required,
// help text), access level, reply shape and handler. Reads need only a signed-in account, writes
// need `ecriture`, deletions `suppression`, the journal `audit`, and identity and sample clearing
// `parametres`.
std::vector<CommandeHote> commandesMagasin() {
  return {
      {"lire_fiches",
       "Les fiches d'un module (de l'espace de formation avec `formation`).",
       {{"table", A::texte, true, roleTable}, {"formation", A::booleen, false, "fiches de formation"}},
       Acces::connecte,
       "{ok, fiches}",
       lireFiches},
      {"lire_fiche",
       "Une fiche par son identifiant (null quand aucune ne le porte).",
       {{"table", A::texte, true, roleTable}, {"id", A::texte, true, "identifiant de la fiche"}},
       Acces::connecte,
       "{ok, fiche}",
       lireFiche},
      {"enregistrer_fiche",
       "Enregistre une fiche au nom du compte connecté.",
       {{"table", A::texte, true, roleTable},
        {"valeurs", A::objet, true, "valeurs de la fiche"},
        {"formation", A::booleen, false, "espace de formation"},
        {"version_base", A::valeur, false,
         "version dont la saisie est partie : refus de code « conflit » quand la fiche stockée est plus récente"}},
       Acces::ecriture,
       "{ok, fiche}",
       enregistrerFiche},
      {"reserver_numero",
       "Prochain code de référence de ce PC pour un registre (\"DEP-26-A0042\"), retenu avant d'être rendu : "
       "aucun autre appareil ni aucune fiche enregistrée ne le porte.",
       {{"table", A::texte, true, roleTable}, {"aujourdhui", A::texte, true, "date locale du jour, JJ/MM/AAAA"}},
       Acces::ecriture,
       "{ok, numero}",
       reserverNumero},
      {"importer_fiches",
       "Enregistre un lot de fiches nouvelles (import CSV) en une transaction, une entrée de journal par fiche.",
       {{"table", A::texte, true, roleTable},
        {"fiches", A::liste, true, "fiches nouvelles"},
        {"formation", A::booleen, false, "espace de formation"}},
       Acces::ecriture,
       "{ok, enregistrees, echecs}",
       importerFiches,
       true},
      {"resoudre_conflit",
       "Écrit la version choisie d'une fiche en conflit, au-dessus des deux versions, et journalise le choix.",
       {{"table", A::texte, true, roleTable},
        {"choix", A::texte, true, "« local » ou « distant »"},
        {"local", A::objet, true, "version de cet appareil"},
        {"distant", A::objet, true, "version distante (ou celle du magasin)"}},
       Acces::ecriture,
       "{ok, fiche, message}",
       resoudreConflit},
      {"supprimer_fiches",
       "Supprime des fiches et laisse leurs traces de suppression.",
       {{"table", A::texte, true, roleTable},
        {"ids", A::liste, true, "identifiants (textes)"},
        {"formation", A::booleen, false, "espace de formation : seules ses fiches se suppriment"}},
       Acces::suppression,
       "{ok, nb}",
       supprimerFiches},
      {"vue_liste",
       "Une page des lignes affichées d'un module (recherche, filtre de statut, tri), avec l'en-tête, les chiffres "
       "clés et la ligne de total sur téléphone.",
       {{"module", A::texte, true, "`id` ou `table` du module"},
        {"recherche", A::texte, false, "texte de recherche"},
        {"filtre", A::texte, false, "statut, ou \"TOUS\""},
        {"tri", A::objet, false, "{colonne, sens: \"asc\"|\"desc\"}"},
        {"formation", A::booleen, false, "espace de formation"},
        {"debut", A::entier, false, "première ligne de la page (0)"},
        {"nombre", A::entier, false, "lignes de la page (50)"},
        {"identifiants", A::booleen, false, "rendre aussi les id de toutes les lignes affichées"}},
       Acces::connecte,
       "{ok, total, lignes, entete, indicateurs, totalTelephone, ids?}",
       vueListe},
      {"compter_fiches",
       "Nombre de fiches de chaque module, fiches de formation exclues.",
       {},
       Acces::connecte,
       "{ok, nombres: {module1: n, …}}",
       compterFiches},
      {"generer_exemples",
       "Charge les fiches d'exemple de chaque registre.",
       {},
       Acces::ecriture,
       "{ok, nb}",
       genererExemples},
      {"effacer_exemples", "Retire les fiches d'exemple.", {}, Acces::parametres, "{ok, nb}", effacerExemples},
      {"verifier_journal",
       "Vérifie la chaîne du journal d'audit.",
       {},
       Acces::audit,
       "{ok, intact, total, anomalieIndex?}",
       verifierJournal},
      {"lire_journal",
       "Les dernières entrées du journal, les plus récentes d'abord, telles qu'enregistrées, avec `phrase` (l'action "
       "en français), `cible_lisible` (la fiche par son registre et son numéro) et `auteur` (nom complet).",
       {{"limite", A::entier, true, "nombre d'entrées"}},
       Acces::audit,
       "{ok, entrees}",
       lireJournal},
      {"lire_structure", "Identité de l'entreprise.", {}, Acces::connecte, "{ok, structure}", lireStructure},
      {"enregistrer_structure",
       "Enregistre l'identité de l'entreprise.",
       {{"structure", A::objet, true, "identité"}},
       Acces::parametres,
       "{ok, structure}",
       enregistrerStructure}};
}

}  // namespace tavrin
