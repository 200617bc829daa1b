// Commands of the A4 documents: the PDF of a document description, returned or saved.

#include "pont/commandes.hpp"

#include "commandes/fichiers.hpp"
#include "documents/document.hpp"
#include "pont/pont.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

Resultat<std::string> rendrePdf(Pont& pont, const json::object& definition) {
  return pont.moteurPdf().rendre(definition);
}

Resultat<json::object> genererPdf(Pont& pont, const Arguments& a) {
  json::object definition = construireDescriptionPdf(a.objet("document"));
  Resultat<std::string> pdf = rendrePdf(pont, definition);
  if (!pdf) return Erreur{pdf.erreur()};
  return json::object{{"base64", documents::encoderBase64(*pdf)}, {"definition", std::move(definition)}};
}

Resultat<json::object> exporterPdf(Pont& pont, const Arguments& a) {
  json::object definition = construireDescriptionPdf(a.objet("document"));
  Resultat<std::string> pdf = rendrePdf(pont, definition);
  if (!pdf) return Erreur{pdf.erreur()};
  std::string nom(a.texte("nomFichier"));
  if (nom.size() < 4 || nom.compare(nom.size() - 4, 4, ".pdf") != 0) nom += ".pdf";
  // Written only once the whole file is made: a failed rendering leaves nothing on disk.
  Resultat<std::string> chemin = enregistrerFichierLocal(pont.options().dossierDocuments, "TAVRIN Blanvello Pro", nom,
                                                         documents::encoderBase64(*pdf), a.booleen("ouvrirApres"));
  if (!chemin) return Erreur{chemin.erreur()};
  return json::object{
      {"chemin", *chemin}, {"message", "Fichier enregistré dans : " + *chemin}, {"definition", std::move(definition)}};
}

}  // namespace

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
           true}};
}

}  // namespace tavrin
