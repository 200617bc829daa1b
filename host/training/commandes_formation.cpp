// Commands of the training course: the learner's training records, the marking of an evaluation
// and the certificate or diploma saved as a PDF. The learner is always the signed-in account and
// marks are given here: a page can neither read nor write another person's marks, nor its own.

#include "pont/commandes.hpp"

#include "actifs/table.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/formats.hpp"
#include "catalogue/tables.hpp"
#include "commandes/fichiers.hpp"
#include "commun/fabricant.hpp"
#include "commun/lecture.hpp"
#include "documents/moteur_pdf.hpp"
#include "pont/pont.hpp"
#include "training/formation.hpp"

#include <algorithm>

namespace tavrin {

namespace {

using A = TypeArgument;

//! The learner: the signed-in account's full name, else its identifiant.
std::string apprenantConnecte(Pont& pont) {
  const std::optional<json::object> compte = pont.compteConnecte();
  if (compte) {
    const json::value* nom = compte->if_contains("nom_complet");
    if (nom != nullptr && nom->is_string() && !nom->get_string().empty()) return std::string(nom->get_string());
  }
  return auteurConnecte(pont);
}

//! The key of the learner's records: the signed-in account's id, never a name that two people
//! may share.
std::string idApprenant(Pont& pont) {
  const std::optional<json::object> compte = pont.compteConnecte();
  return compte ? std::string(texteDe(*compte, "id")) : std::string();
}

//! The signed-in learner's training records. Records that older versions keyed by the learner's
//! name are taken, for the modules the account has no record of, while no other account bears
//! that name; they move under the account's id at the next evaluation.
Resultat<json::array> fichesDuCompte(Pont& pont) {
  const std::string id = idApprenant(pont);
  const std::string nom = apprenantConnecte(pont);
  Resultat<json::array> lues = pont.magasin().lireFormation(id);
  if (!lues) return lues;
  json::array fiches = std::move(lues).valeur();
  const Resultat<json::array> comptes = pont.magasin().lireComptes();
  if (!comptes) return Erreur{comptes.erreur()};
  const auto nomDe = [](const json::object& compte) {
    const std::string_view complet = texteDe(compte, "nom_complet");
    return complet.empty() ? texteDe(compte, "identifiant") : complet;
  };
  const auto homonymes = std::count_if(comptes->begin(), comptes->end(), [&](const json::value& c) {
    return c.is_object() && nomDe(c.get_object()) == nom;
  });
  if (homonymes != 1 || nom == id) return fiches;
  const Resultat<json::array> anciennes = pont.magasin().lireFormation(nom);
  if (!anciennes) return Erreur{anciennes.erreur()};
  for (const json::value& ancienne : *anciennes) {
    if (!ancienne.is_object()) continue;
    const std::string moduleId(texteDe(ancienne.get_object(), "module_id"));
    const bool dejaLa = std::any_of(fiches.begin(), fiches.end(), [&](const json::value& f) {
      return f.is_object() && texteDe(f.get_object(), "module_id") == moduleId;
    });
    if (dejaLa) continue;
    json::object reprise = ancienne.get_object();
    reprise["id"] = id + "::" + moduleId;
    reprise["apprenant_id"] = id;
    fiches.emplace_back(std::move(reprise));
  }
  return fiches;
}

const json::object* ficheDuModule(const json::array& fiches, std::string_view moduleId) {
  for (const json::value& f : fiches) {
    if (f.is_object() && texteDe(f.get_object(), "module_id") == moduleId) return &f.get_object();
  }
  return nullptr;
}

Resultat<json::object> lireFormation(Pont& pont, const Arguments&) {
  Resultat<json::array> fiches = fichesDuCompte(pont);
  if (!fiches) return Erreur{fiches.erreur()};
  // Practice records of each module, whoever made them.
  json::object nombres;
  for (const NomsModule& m : nomsDesModules()) {
    Resultat<json::array> entrainement = pont.magasin().lireFiches(m.table, true);
    if (!entrainement) return Erreur{entrainement.erreur()};
    nombres[m.id] = static_cast<std::int64_t>(entrainement->size());
  }
  return json::object{{"apprenant", apprenantConnecte(pont)},
                      {"apprenant_id", idApprenant(pont)},
                      {"fiches", std::move(fiches).valeur()},
                      {"nombres", std::move(nombres)}};
}

//! The evaluation is marked here, from the answers: a page can neither choose its mark nor write
//! anyone else's record.
Resultat<json::object> corrigerEvaluationCommande(Pont& pont, const Arguments& a) {
  const Module* module = moduleParId(a.texte("module"));
  // The course has its modules; a register outside it has no evaluation to mark.
  if (module == nullptr || !module->formation) {
    return Erreur{"Module inconnu : « " + std::string(a.texte("module")) + " »."};
  }
  if (!lireDateFr(a.texte("aujourdhui"))) return Erreur{"La date du jour est illisible (JJ/MM/AAAA attendu)."};
  const std::string id = idApprenant(pont);
  if (id.empty()) return Erreur{"Aucun compte connecté."};
  const Resultat<json::array> fiches = fichesDuCompte(pont);
  if (!fiches) return Erreur{fiches.erreur()};
  const CorrectionEvaluation c =
      corrigerEvaluation(*module, id, a.liste("reponses"), ficheDuModule(*fiches, a.texte("module")),
                         a.texte("aujourdhui"), pont.environnement().maintenantMs());
  json::object resultat{{"complete", c.complete}, {"message", c.message}};
  if (!c.complete) return resultat;
  Resultat<bool> ecrite = pont.magasin().ecrireFormation(c.fiche);
  if (!ecrite) return Erreur{ecrite.erreur()};
  resultat["bonnes"] = c.bonnes;
  resultat["note"] = c.note;
  resultat["fiche"] = c.fiche;
  return resultat;
}

//! The certificate or the diploma of the signed-in learner, from its stored records: name, mark,
//! dates and reference are the store's; the page gives only which title, the day and the diploma's
//! reference, checked.
Resultat<json::object> titreDuCompte(Pont& pont, const Arguments& a) {
  const Resultat<json::array> fiches = fichesDuCompte(pont);
  if (!fiches) return Erreur{fiches.erreur()};
  const std::string apprenant = apprenantConnecte(pont);
  if (a.texte("typeTitre") == "certificat") {
    const auto module = std::find_if(nomsDesModules().begin(), nomsDesModules().end(),
                                     [&](const NomsModule& m) { return m.id == a.texte("module"); });
    if (module == nomsDesModules().end()) {
      return Erreur{"Module inconnu : « " + std::string(a.texte("module")) + " »."};
    }
    const json::object* fiche = ficheDuModule(*fiches, module->id);
    // Passed as the training screen says it: a mark the marking gave, at the threshold or above.
    const json::object vue = vueFormation(apprenant, *fiches, {}, idApprenant(pont));
    bool reussi = false;
    for (const json::value& carte : vue.at("cartes").as_array()) {
      if (texteDe(carte.as_object(), "module") == module->id) reussi = carte.as_object().at("reussi").as_bool();
    }
    if (!reussi) return Erreur{"Ce module n'est pas encore réussi : passez son évaluation (14/20 requis)."};
    return json::object{{"typeTitre", "certificat"},
                        {"apprenant", apprenant},
                        {"moduleNom", module->nom},
                        {"note", fiche->at("note")},
                        {"dateReussite", texteDe(*fiche, "date_reussite")},
                        {"dateDelivrance", texteDe(*fiche, "date_delivrance")},
                        {"reference", texteDe(*fiche, "reference")}};
  }
  if (a.texte("typeTitre") != "diplome") return Erreur{"Titre inconnu : « certificat » ou « diplome »."};
  if (!vueFormation(apprenant, *fiches, {}, idApprenant(pont)).at("diplome").as_bool()) {
    return Erreur{"Le diplôme s'obtient quand les 5 modules sont réussis."};
  }
  const std::string_view jour = a.texte("aujourdhui");
  if (!lireDateFr(jour)) return Erreur{"La date du jour est illisible (JJ/MM/AAAA attendu)."};
  // The reference shown in the preview when it has the diploma's shape, else one drawn here.
  std::string reference(a.texte("reference"));
  const std::string prefixe = "DIPL-" + std::string(fabricant::codeProduit) + "-";
  const bool forme = reference.size() == prefixe.size() + 4 && reference.starts_with(prefixe) &&
                     std::all_of(reference.begin() + static_cast<std::ptrdiff_t>(prefixe.size()), reference.end(),
                                 [](char c) { return c >= '0' && c <= '9'; });
  if (!forme) reference = referenceDiplome(pont.environnement().maintenantMs());
  return json::object{{"typeTitre", "diplome"},
                      {"apprenant", apprenant},
                      {"dateReussite", jour},
                      {"dateDelivrance", jour},
                      {"reference", reference}};
}

std::string imageDuFabricant(std::string_view chemin) {
  const std::optional<std::string> octets = actifs::lire(chemin);
  return octets ? "data:image/png;base64," + documents::encoderBase64(*octets) : std::string();
}

Resultat<json::object> genererTitreFormation(Pont& pont, const Arguments& a) {
  const Resultat<json::object> titre = titreDuCompte(pont, a);
  if (!titre) return Erreur{titre.erreur()};
  const DescriptionTitre d = decrireTitreFormation(
      *titre, {imageDuFabricant(fabricant::cheminLogo), imageDuFabricant(fabricant::cheminSignature),
               imageDuFabricant(fabricant::cheminCachet)});
  Resultat<std::string> pdf = pont.moteurPdf().rendre(d.definition);
  // A rendering failure is told apart from a failed save: the dialog stays open without a message.
  if (!pdf) return Erreur{pdf.erreur(), "rendu"};
  // Saved, not opened: the learner stays on the training screen.
  Resultat<std::string> chemin =
      enregistrerOctetsLocal(pont.options().dossierDocuments, fabricant::produit, d.nomFichier, *pdf, false);
  if (!chemin) return Erreur{chemin.erreur()};
  return json::object{{"chemin", *chemin},
                      {"message", "Fichier enregistré dans : " + *chemin},
                      {"nomFichier", d.nomFichier},
                      {"definition", d.definition}};
}

}  // namespace

std::vector<CommandeHote> commandesFormation() {
  return {
      {"lire_formation",
       "Les fiches de formation du compte connecté (rangées sous l'id du compte) et le nombre de fiches "
       "d'entraînement de chaque module.",
       {},
       Acces::connecte,
       "{ok, apprenant, apprenant_id, fiches, nombres: {module1: n, …}}",
       lireFormation},
      {"corriger_evaluation",
       "Note l'évaluation d'un module à partir des réponses et écrit la fiche de formation du compte connecté "
       "(corrigerEvaluation), sans journal.",
       {{"module", A::texte, true, "id du module (\"module1\")"},
        {"reponses", A::liste, true, "index de l'option choisie par question (null : sans réponse)"},
        {"aujourdhui", A::texte, true, "date du jour JJ/MM/AAAA"}},
       Acces::connecte,
       "{ok, complete, message, bonnes?, note?, fiche?}",
       corrigerEvaluationCommande},
      {"generer_titre_formation",
       "Enregistre en PDF dans les Documents de l'utilisateur, sans l'ouvrir, le certificat d'un module réussi ou le "
       "diplôme du compte connecté, tirés de ses fiches de formation.",
       {{"typeTitre", A::texte, true, "« certificat » ou « diplome »"},
        {"module", A::texte, false, "id du module du certificat"},
        {"aujourdhui", A::texte, false, "date du jour JJ/MM/AAAA (diplôme)"},
        {"reference", A::texte, false, "référence DIPL-BLV-NNNN de l'aperçu (diplôme)"}},
       Acces::connecte,
       "{ok, chemin, message, nomFichier, definition}; refus de code \"rendu\" quand le PDF ne se dessine pas",
       genererTitreFormation,
       true}};
}

}  // namespace tavrin
