// Commands of the documents out: the PDF of a document description, returned or saved, and the
// CSV file of a module's shown list.

#include "commun/fabricant.hpp"
#include "pont/commandes.hpp"

#include "catalogue/tables.hpp"
#include "commandes/fichiers.hpp"
#include "documents/csv.hpp"
#include "documents/document.hpp"
#include "pont/pont.hpp"
#include "workspace/liste.hpp"
#include "workspace/listes_magasin.hpp"

#include <limits>

namespace tavrin {

namespace {

using A = TypeArgument;

Resultat<std::string> rendrePdf(Pont& pont, const json::object& definition) {
  return pont.moteurPdf().rendre(definition);
}

// Returns the PDF in Base64 together with the description that was drawn.
Resultat<json::object> genererPdf(Pont& pont, const Arguments& a) {
  json::object definition = construireDescriptionPdf(a.objet("document"));
  Resultat<std::string> pdf = rendrePdf(pont, definition);
  // The engine's refusal text is passed on unchanged.
  if (!pdf) return Erreur{pdf.erreur()};
  return json::object{{"base64", documents::encoderBase64(*pdf)}, {"definition", std::move(definition)}};
}

Resultat<json::object> exporterPdf(Pont& pont, const Arguments& a) {
  json::object definition = construireDescriptionPdf(a.objet("document"));
  Resultat<std::string> pdf = rendrePdf(pont, definition);
  if (!pdf) return Erreur{pdf.erreur()};
  std::string nom(a.texte("nomFichier"));
  // The check is case-sensitive: "facture" and "pdf" become "facture.pdf" and "pdf.pdf", "a.pdf"
  // stays as it is, and "x.PDF" becomes "x.PDF.pdf".
  if (nom.size() < 4 || nom.compare(nom.size() - 4, 4, ".pdf") != 0) nom += ".pdf";
  // Written only once the whole file is made: a failed rendering leaves nothing on disk.
  Resultat<std::string> chemin =
      enregistrerOctetsLocal(pont.options().dossierDocuments, fabricant::produit, nom, *pdf, a.booleen("ouvrirApres"));
  if (!chemin) return Erreur{chemin.erreur()};
  return json::object{
      {"chemin", *chemin}, {"message", "Fichier enregistré dans : " + *chemin}, {"definition", std::move(definition)}};
}

//! The shown list read whole where it lives: a hundred thousand tickets never cross the bridge twice.
Resultat<json::object> exporterCsv(Pont& pont, const Arguments& a) {
  // Checks the module id first, so an unknown module is refused before any list is read.
  const Module* module = moduleParId(a.texte("module"));
  if (module == nullptr) return Erreur{"Module inconnu : « " + std::string(a.texte("module")) + " »."};
  RequeteListe requete;
  requete.module = a.texte("module");
  requete.recherche = a.texte("recherche");
  // With no filter given, "TOUS" is used.
  requete.filtre = a.texte("filtre", "TOUS");
  requete.tri = lireTri(a.valeur("tri"));
  requete.formation = a.booleen("formation");
  // The count is so large that the single page takes every row matching the search and the filter.
  requete.nombre = std::numeric_limits<std::size_t>::max() / 2;
  Resultat<PageListe> page = pont.listesMagasin().vue(requete);
  if (!page) return Erreur{page.erreur()};
  // These pointers point into page->lignes and stay valid only while page lives, which covers the
  // ecrireCsv call below.
  std::vector<const json::object*> fiches;
  fiches.reserve(page->lignes.size());
  for (const json::value& ligne : page->lignes) fiches.push_back(&ligne.get_object());
  // An empty list writes no file and reports a count of 0 with an empty path.
  if (fiches.empty()) return json::object{{"nombre", 0}, {"chemin", ""}};
  // Unlike the PDF export, the subfolder comes from the caller, and the file is never opened
  // afterwards.
  Resultat<std::string> chemin = enregistrerOctetsLocal(pont.options().dossierDocuments, a.texte("dossierApp"),
                                                        a.texte("nomFichier"), ecrireCsv(*module, fiches), false);
  if (!chemin) return Erreur{chemin.erreur()};
  return json::object{{"nombre", fiches.size()}, {"chemin", *chemin}};
}

}  // namespace

// Each entry gives the command name, its French help, its arguments as name, type, required flag
// and help, the access level, the shape of the reply, the handler and a final flag; all three
// commands require a signed-in session.
std::vector<CommandeHote> commandesDocuments() {
  return {{"generer_pdf",
           "Le PDF d'un document A4, en Base64.",
           {{"document", A::objet, true, "document A4"}},
           Acces::connecte,
           "{ok, base64, definition}",
           genererPdf,
           true},
          {"exporter_pdf",
           "Enregistre le PDF d'un document A4 dans les Documents de l'utilisateur.",
           {{"document", A::objet, true, "document A4"},
            {"nomFichier", A::texte, true, "nom du fichier (« .pdf » ajouté au besoin)"},
            {"ouvrirApres", A::booleen, false, "ouvrir le fichier ensuite"}},
           Acces::connecte,
           "{ok, chemin, message, definition}",
           exporterPdf,
           true},
          {"exporter_csv",
           "Enregistre le fichier CSV de la liste affichée d'un module (recherche, filtre et tri appliqués).",
           {{"module", A::texte, true, "`id` du module (\"module1\")"},
            {"recherche", A::texte, false, "texte recherché"},
            {"filtre", A::texte, false, "statut filtré ou TOUS"},
            {"tri", A::valeur, false, "{colonne, sens}"},
            {"formation", A::booleen, false, "espace de formation"},
            {"dossierApp", A::texte, true, "sous-dossier"},
            {"nomFichier", A::texte, true, "nom du fichier"}},
           Acces::connecte,
           "{ok, nombre, chemin}",
           exporterCsv,
           true}};
}

}  // namespace tavrin
