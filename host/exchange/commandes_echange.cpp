// Commands of data safety and exchange: the encrypted backup on the settings screen, the
// synchronisation package on the team screen.

#include "pont/commandes.hpp"

#include "access/identifiant_appareil.hpp"
#include "commandes/fichiers.hpp"
#include "commun/memoire.hpp"
#include "commun/texte.hpp"
#include "exchange/fichiers_echange.hpp"
#include "exchange/paquet.hpp"
#include "exchange/sauvegarde.hpp"
#include "pont/pont.hpp"
#include "shell/identite.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;

constexpr std::string_view messagePhraseSaisie = "La phrase secrète doit contenir au moins 6 caractères.";
constexpr std::string_view messageRestaurationImpossible =
    "Phrase secrète incorrecte ou fichier de sauvegarde invalide.";
constexpr std::string_view messageFichierRecuAbsent = "Fichier reçu introuvable : choisissez-le de nouveau.";
constexpr std::string_view codeRecuAbsent = "recu_absent";
constexpr std::string_view codeTropLourd = "trop_lourd";

json::object resultatEnregistrement(const FichierEnregistre& enregistre, std::string_view nom, std::string message) {
  return json::object{{"enregistre", enregistre.ok},
                      {"chemin", enregistre.chemin},
                      {"nomFichier", nom},
                      {"message", enregistre.ok ? message + enregistre.message : enregistre.message}};
}

//! The chosen file's text, whether the page sent it as the `texte` argument or as a received file
//! named by `reference` (taken once: the host lets it go). `lire` sees it only for the time of the
//! call, so that hundreds of Mio of it are never held beside what is drawn from them.
template <class Lire>
auto avecFichierChoisi(Pont& pont, const Arguments& a, Lire&& lire) -> decltype(lire(std::string_view())) {
  const std::string_view reference = a.texte("reference");
  if (reference.empty()) return lire(a.texte("texte"));
  const std::optional<std::string> octets = pont.prendreFichierRecu(reference);
  if (!octets) return Erreur{std::string(messageFichierRecuAbsent), std::string(codeRecuAbsent)};
  return lire(*octets);
}

Resultat<json::object> exporterSauvegarde(Pont& pont, const Arguments& a) {
  const std::string_view phrase = a.texte("phrase");
  if (versCodePoints(phrase).size() < longueurMinPhrase) return Erreur{std::string(messagePhraseSaisie)};
  const std::int64_t maintenant = pont.environnement().maintenantMs();
  const Resultat<std::string> contenu = contenuSauvegarde(pont.magasin(), maintenant);
  if (!contenu) return Erreur{contenu.erreur()};
  const Resultat<std::string> fichier = chiffrerSauvegarde(*contenu, phrase);
  if (!fichier) return Erreur{fichier.erreur()};
  const std::string nom = nomFichierSauvegarde(maintenant);
  return resultatEnregistrement(enregistrerDansDocuments(pont.options().dossierDocuments, nom, *fichier), nom,
                                "Sauvegarde chiffrée AES-256-GCM créée. ");
}

Resultat<json::object> restaurerSauvegarde(Pont& pont, const Arguments& a) {
  const std::string_view phrase = a.texte("phrase");
  if (versCodePoints(phrase).size() < longueurMinPhrase) return Erreur{std::string(messagePhraseSaisie)};
  // The file is let go before decryption: its layout is never held beside the content.
  Resultat<FichierSauvegarde> fichier = avecFichierChoisi(pont, a, lireFichierSauvegarde);
  if (!fichier) {
    return Erreur{fichier.codeErreur() == codeRecuAbsent ? fichier.erreur()
                                                         : std::string(messageRestaurationImpossible)};
  }
  const Resultat<json::object> contenu = dechiffrerSauvegarde(*fichier, phrase);
  if (!contenu) return Erreur{std::string(messageRestaurationImpossible)};
  Resultat<BilanRestauration> bilan = pont.magasin().restaurerSauvegarde(*contenu, auteurConnecte(pont));
  if (!bilan) return Erreur{std::string(messageRestaurationImpossible)};
  pont.signalerChangement("tous_modules");
  json::value structure = nullptr;
  if (bilan->structure) {
    const json::value stockee(*bilan->structure);
    structure = fusionnerStructure(&stockee);
    pont.signalerChangement("structure");
  }
  return json::object{{"tablesRestaurees", bilan->tables},
                      {"lignesRestaurees", bilan->lignes},
                      {"structure", std::move(structure)},
                      {"message", "Sauvegarde restaurée : " + std::to_string(bilan->tables) + " module(s), " +
                                      std::to_string(bilan->lignes) + " fiche(s)."}};
}

Resultat<json::object> exporterPaquet(Pont& pont, const Arguments&) {
  const std::string appareil =
      identifiantCourt(sourceIdentifiant(lireSourceAppareil(), pont.preferences(), pont.environnement()));
  const std::int64_t maintenant = pont.environnement().maintenantMs();
  const Resultat<PaquetExporte> paquet = textePaquet(pont.magasin(), appareil, maintenant);
  if (!paquet) return Erreur{paquet.erreur()};
  const std::string nom = nomFichierPaquet(maintenant);
  return resultatEnregistrement(
      enregistrerDansDocuments(pont.options().dossierDocuments, nom, paquet->texte), nom,
      "Paquet de synchronisation exporté (incluant " + std::to_string(paquet->tombstones) + " suppression(s)). ");
}

Resultat<json::object> importerPaquetRecu(Pont& pont, const Arguments& a) {
  const std::string auteur = auteurConnecte(pont);
  // A received file is weighed before it is read: one too heavy never comes into memory at all.
  if (const std::optional<std::uint64_t> taille = pont.tailleFichierRecu(a.texte("reference"))) {
    if (const std::optional<std::string> refus = refusPaquetTropLourd(*taille, pont.environnement().memoireLibre())) {
      return Erreur{*refus};
    }
  }
  Resultat<BilanImport> bilan = avecFichierChoisi(pont, a, [&](std::string_view texte) -> Resultat<BilanImport> {
    if (const std::optional<std::string> refus =
            refusPaquetTropLourd(texte.size(), pont.environnement().memoireLibre()))
      return Erreur{*refus, std::string(codeTropLourd)};
    return importerPaquet(pont.magasin(), texte, auteur);
  });
  // Reading the package took several times its size: the allocator would keep that memory for the
  // rest of the run, where the PC's other programs need it back.
  rendreMemoireLibre();
  // Refused before anything was written: the screens have nothing new to read.
  if (!bilan && (bilan.codeErreur() == codeRecuAbsent || bilan.codeErreur() == codeTropLourd)) {
    return Erreur{bilan.erreur()};
  }
  // Whatever was written before a failure stays: the open screens read it again either way.
  pont.signalerChangement("tous_modules");
  if (!bilan) return Erreur{bilan.erreur()};
  pont.noterConflitsPaquet(bilan->conflits);
  const std::size_t conflits = bilan->conflits.size();
  return json::object{
      {"ajoutes", bilan->ajoutes},
      {"misAJour", bilan->misAJour},
      {"supprimes", bilan->supprimes},
      {"conflits", std::move(bilan->conflits)},
      {"message", "Synchronisation : " + std::to_string(bilan->ajoutes) + " ajouté(s), " +
                      std::to_string(bilan->misAJour) + " mis à jour, " + std::to_string(bilan->supprimes) +
                      " supprimé(s), " + std::to_string(conflits) + " conflit(s) à arbitrer."}};
}

}  // namespace

std::vector<CommandeHote> commandesEchange() {
  return {{"exporter_sauvegarde",
           "Chiffre les fiches des modules et l'identité (AES-256-GCM, clé PBKDF2 de la phrase secrète) et enregistre "
           "le fichier dans les Documents de l'utilisateur. La phrase n'est ni gardée ni notée.",
           {{"phrase", A::texte, true, "phrase secrète (6 caractères au moins)"}},
           Acces::parametres,
           "{ok, enregistre, chemin, nomFichier, message}",
           exporterSauvegarde,
           true},
          {"restaurer_sauvegarde",
           "Déchiffre un fichier de sauvegarde, son texte ou le fichier reçu par POST /hote/fichier_recu (pris une "
           "seule fois), et remplace, en une seule transaction, les tables des modules qu'il contient et l'identité.",
           {{"texte", A::texte, false, "texte du fichier de sauvegarde"},
            {"reference", A::texte, false, "référence rendue par POST /hote/fichier_recu, à la place du texte"},
            {"phrase", A::texte, true, "phrase secrète"}},
           Acces::parametres,
           "{ok, tablesRestaurees, lignesRestaurees, structure, message}",
           restaurerSauvegarde,
           true},
          {"exporter_paquet",
           "Enregistre un paquet de synchronisation : fiches hors formation et suppressions connues.",
           {},
           Acces::equipe,
           "{ok, enregistre, chemin, nomFichier, message}",
           exporterPaquet,
           true},
          {"importer_paquet",
           "Applique un paquet de synchronisation, son texte ou le fichier reçu par POST /hote/fichier_recu (pris une "
           "seule fois) : suppressions, puis fiches nouvelles ou plus récentes ; rend les conflits à arbitrer.",
           {{"texte", A::texte, false, "texte du paquet"},
            {"reference", A::texte, false, "référence rendue par POST /hote/fichier_recu, à la place du texte"}},
           Acces::equipe,
           "{ok, ajoutes, misAJour, supprimes, conflits, message}",
           importerPaquetRecu,
           true}};
}

}  // namespace tavrin
