// The one table of the bridge's commands, assembled from the lists each subsystem declares beside
// its code, with the access check and the documentation that come from it.

#include "pont/commandes.hpp"

#include "access/roles.hpp"
#include "catalogue/tables.hpp"
#include "pont/pont.hpp"

namespace tavrin {

// Falls back to the name proprietaire when no account is signed in or the account has no text
// identifiant.
std::string auteurConnecte(Pont& pont) {
  const std::optional<json::object> compte = pont.compteConnecte();
  const json::value* identifiant = compte ? compte->if_contains("identifiant") : nullptr;
  return identifiant != nullptr && identifiant->is_string() ? std::string(identifiant->get_string()) : "proprietaire";
}

std::string_view nomAcces(Acces acces) {
  switch (acces) {
    case Acces::libre: return "libre";
    case Acces::connecte: return "connecte";
    case Acces::ecriture: return "peutEcrire";
    case Acces::suppression: return "peutSupprimer";
    case Acces::parametres: return "peutGererParametres";
    case Acces::audit: return "peutVoirAudit";
    case Acces::equipe: return "peutGererEquipe";
  }
  // Reached only for a value outside the enumerators, which is named as the open level.
  return "libre";
}

const std::vector<CommandeHote>& commandesHote() {
  // The table is built once, on the first call, by static initialisation, which C++ makes
  // thread-safe. The lists are joined in the order given, which is also the documentation's order.
  static const std::vector<CommandeHote> commandes = [] {
    std::vector<CommandeHote> toutes;
    for (auto liste : {commandesAcces, commandesFichiers, commandesMagasin, commandesDocuments, commandesWifi,
                       commandesEquipe, commandesFormation, commandesEchange, commandesCaisse}) {
      std::vector<CommandeHote> partie = liste();
      std::move(partie.begin(), partie.end(), std::back_inserter(toutes));
    }
    return toutes;
  }();
  return commandes;
}

// This is a linear search; if two commands share a name, the first in the table wins.
const CommandeHote* commandeHote(std::string_view nom) {
  for (const CommandeHote& commande : commandesHote()) {
    if (commande.nom == nom) return &commande;
  }
  return nullptr;
}

std::string verifierAcces(Pont& pont, const CommandeHote& commande, const json::object& arguments) {
  // Open commands pass without reading the account at all, so they work before anyone signs in.
  if (commande.acces == Acces::libre) return {};
  const std::optional<json::object> compte = pont.compteConnecte();
  if (!compte) return "Application verrouillée : déverrouillez-la pour continuer.";
  const json::value* role = compte->if_contains("role");
  // An absent or non-text role is looked up as the empty string.
  const Permissions& p =
      permissionsDuRole(role != nullptr && role->is_string() ? std::string_view(role->get_string()) : "");
  const json::value* formation = arguments.if_contains("formation");
  // Only a JSON true turns on training mode; a string "true" or the number 1 does not.
  const bool enFormation = formation != nullptr && formation->is_bool() && formation->get_bool();
  switch (commande.acces) {
    case Acces::libre:
    case Acces::connecte: return {};
    // Every role may practise: the store lets a training write or deletion touch practice records only.
    case Acces::ecriture: {
      if (enFormation) return {};
      if (!p.peutEcrire) return "Votre rôle ne permet pas de modifier les fiches.";
      const json::value* table = arguments.if_contains("table");
      const Module* module = table != nullptr && table->is_string() ? moduleParTable(table->get_string()) : nullptr;
      // For a role that may write, a known table still goes through refusDeModification for its
      // module. An absent or unknown table passes this check.
      return module != nullptr ? refusDeModification(*module, p) : "";
    }
    case Acces::suppression:
      return p.peutSupprimer || enFormation ? "" : "Votre rôle ne permet pas de supprimer des fiches.";
    case Acces::parametres: return p.peutGererParametres ? "" : "Votre rôle ne permet pas de gérer les paramètres.";
    case Acces::audit: return p.peutVoirAudit ? "" : "Votre rôle ne permet pas de consulter le journal d'audit.";
    case Acces::equipe: return p.peutGererEquipe ? "" : "Votre rôle ne permet pas de gérer l'équipe.";
  }
  // Reached only for an Acces value outside the enumerators, and such a value is refused, unlike
  // in nomAcces.
  return "Accès refusé.";
}

std::string documentationDesCommandes() {
  std::string doc =
      "<!-- généré par tavrin --doc-commandes : ne pas modifier à la main -->\n"
      "# Commandes de l'hôte\n\n"
      "`POST /hote/{commande}` sur le pont local, en-tête `X-Tavrin-Jeton`, corps = objet JSON des arguments.\n"
      "Réponse 200 avec le résultat (qui porte `ok`), ou un statut d'erreur avec `{\"ok\": false, \"erreur\": "
      "texte}`.\n";
  for (const CommandeHote& c : commandesHote()) {
    doc += sectionDocumentation(
        c.nom, c.description,
        "Accès : " + std::string(c.acces == Acces::connecte ? "compte connecté" : nomAcces(c.acces)), c.arguments,
        c.resultat);
  }
  return doc;
}

}  // namespace tavrin
