// Commands of the training course: the learner's training records and the certificate or diploma
// saved as a PDF. The learner is always the signed-in account: a page can neither read nor write
// another person's marks.

#include "pont/commandes.hpp"

#include "actifs/table.hpp"
#include "catalogue/definition.hpp"
#include "commandes/fichiers.hpp"
#include "commun/fabricant.hpp"
#include "commun/lecture.hpp"
#include "documents/moteur_pdf.hpp"
#include "pont/pont.hpp"
#include "training/formation.hpp"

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

Resultat<json::object> lireFormation(Pont& pont, const Arguments&) {
  const std::string apprenant = apprenantConnecte(pont);
  Resultat<json::array> fiches = pont.magasin().lireFormation(apprenant);
  if (!fiches) return Erreur{fiches.erreur()};
  // Practice records of each module, whoever made them.
  json::object nombres;
  for (const Module& m : catalogue()) {
    Resultat<json::array> entrainement = pont.magasin().lireFiches(m.table, true);
    if (!entrainement) return Erreur{entrainement.erreur()};
    nombres[m.id] = static_cast<std::int64_t>(entrainement->size());
  }
  return json::object{
      {"apprenant", apprenant}, {"fiches", std::move(fiches).valeur()}, {"nombres", std::move(nombres)}};
}

Resultat<json::object> enregistrerFormation(Pont& pont, const Arguments& a) {
  const json::object& fiche = a.objet("fiche");
  const std::string apprenant = apprenantConnecte(pont);
  const std::string_view moduleId = texteDe(fiche, "module_id");
  if (moduleParId(moduleId) == nullptr) return Erreur{"Module inconnu : « " + std::string(moduleId) + " »."};
  if (texteDe(fiche, "apprenant_id") != apprenant || texteDe(fiche, "id") != apprenant + "::" + std::string(moduleId)) {
    return Erreur{"Cette fiche de formation n'appartient pas au compte connecté."};
  }
  Resultat<bool> ecrite = pont.magasin().ecrireFormation(fiche);
  if (!ecrite) return Erreur{ecrite.erreur()};
  return json::object{{"fiche", fiche}};
}

std::string imageDuFabricant(std::string_view chemin) {
  const std::optional<std::string> octets = actifs::lire(chemin);
  return octets ? "data:image/png;base64," + documents::encoderBase64(*octets) : std::string();
}

Resultat<json::object> genererTitreFormation(Pont& pont, const Arguments& a) {
  const DescriptionTitre d = decrireTitreFormation(
      a.objet("titre"), {imageDuFabricant(fabricant::cheminLogo), imageDuFabricant(fabricant::cheminSignature),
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
       "Les fiches de formation du compte connecté et le nombre de fiches d'entraînement de chaque module.",
       {},
       Acces::connecte,
       "{ok, apprenant, fiches, nombres: {module1: n, …}}",
       lireFormation},
      {"enregistrer_formation",
       "Écrit la fiche de formation d'un module du compte connecté, entière, sans journal.",
       {{"fiche", A::objet, true, "fiche de formation (corrigerEvaluation)"}},
       Acces::connecte,
       "{ok, fiche}",
       enregistrerFormation},
      {"generer_titre_formation",
       "Enregistre le certificat ou le diplôme en PDF dans les Documents de l'utilisateur, sans l'ouvrir.",
       {{"titre", A::objet, true, "{typeTitre, apprenant, moduleNom, note, dateReussite, dateDelivrance, reference}"}},
       Acces::connecte,
       "{ok, chemin, message, nomFichier, definition}; refus de code \"rendu\" quand le PDF ne se dessine pas",
       genererTitreFormation,
       true}};
}

}  // namespace tavrin
