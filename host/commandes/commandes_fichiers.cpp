// Commands for files, links and the device.

#include "pont/commandes.hpp"

#include "commandes/fichiers.hpp"
#include "pont/pont.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

// The base folder comes from the host's options, never from the page: only the sub-folder and file
// name are the page's, and enregistrerOctetsLocal passes both through assainirNom. The saved path
// is returned under "chemin", as the reply shape below states.
Resultat<json::object> enregistrerFichier(Pont& pont, const Arguments& a) {
  return avec("chemin",
              enregistrerFichierLocal(pont.options().dossierDocuments, a.texte("dossierApp"), a.texte("nomFichier"),
                                      a.texte("contenuBase64"), a.booleen("ouvrirApres")));
}

// The link itself is checked in ouvrirUrlExterne; a refusal comes back as its message alone, with
// no error code.
Resultat<json::object> ouvrirLien(Pont&, const Arguments& a) {
  Resultat<bool> ouvert = ouvrirUrlExterne(a.texte("url"));
  if (!ouvert) return Erreur{ouvert.erreur()};
  return json::object{};
}

Resultat<json::object> ouvrirDossier(Pont& pont, const Arguments& a) {
  Resultat<bool> ouvert = ouvrirDossierDocuments(pont.options().dossierDocuments, a.texte("dossierApp"));
  if (!ouvert) return Erreur{ouvert.erreur()};
  return json::object{};
}

// This command does not fail: when the machine identifier cannot be read, the reply carries
// "POSTE-LOCAL-FALLBACK".
Resultat<json::object> sourceAppareil(Pont&, const Arguments&) {
  return json::object{{"source", lireSourceAppareil()}};
}

}  // namespace

// All four commands need a connected session (Acces::connecte); lire_source_appareil takes no
// arguments.
std::vector<CommandeHote> commandesFichiers() {
  return {{"enregistrer_fichier_local",
           "Enregistre un fichier dans les Documents de l'utilisateur.",
           {{"dossierApp", A::texte, true, "sous-dossier"},
            {"nomFichier", A::texte, true, "nom du fichier"},
            {"contenuBase64", A::texte, true, "contenu en Base64"},
            {"ouvrirApres", A::booleen, true, "ouvrir le fichier ensuite"}},
           Acces::connecte,
           "{ok, chemin}",
           enregistrerFichier},
          {"ouvrir_url_externe",
           "Ouvre un lien WhatsApp dans le navigateur.",
           {{"url", A::texte, true, "lien"}},
           Acces::connecte,
           "{ok}",
           ouvrirLien},
          {"ouvrir_dossier_documents",
           "Ouvre dans l'explorateur de fichiers le dossier des Documents où les fichiers de `dossierApp` sont "
           "enregistrés.",
           {{"dossierApp", A::texte, true, "sous-dossier, comme pour enregistrer_fichier_local"}},
           Acces::connecte,
           "{ok}",
           ouvrirDossier},
          {"lire_source_appareil",
           "Identifiant de la machine, ou « POSTE-LOCAL-FALLBACK ».",
           {},
           Acces::connecte,
           "{ok, source}",
           sourceAppareil}};
}

}  // namespace tavrin
