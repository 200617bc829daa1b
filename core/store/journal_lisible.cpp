/*
 * Turns stored audit entries into text for reading. A fixed table pairs each action code with a
 * French phrase. A target is named either from a short list of fixed targets or, for
 * "{table}:{id}", from the module that owns the table. numeroDeFiche finds the number to pass to
 * cibleLisible, which falls back to the start of the identifier when that number is empty.
 */
#include "store/journal_lisible.hpp"

#include "catalogue/definition.hpp"

#include <array>

namespace tavrin {

namespace {

// Codes are compared exactly, case included, and the table is searched in order, so a code listed
// twice would show its first phrase.
constexpr std::array<ActionJournal, 25> actions = {{
    {"INITIALISATION", "Création du compte Propriétaire"},
    {"CREATION", "Fiche créée"},
    {"MODIFICATION", "Fiche modifiée"},
    {"SUPPRESSION_GROUPEE", "Fiches supprimées"},
    {"CONFLIT_RESOLU_LOCAL", "Conflit réglé : version de ce PC gardée"},
    {"CONFLIT_RESOLU_DISTANT", "Conflit réglé : autre version gardée"},
    {"SYNC_CREATION", "Fiche reçue d'un autre PC"},
    {"SYNC_MODIFICATION", "Fiche mise à jour par un autre PC"},
    {"SYNC_TOMBSTONES", "Suppressions reçues d'un autre PC"},
    {"RESTAURATION_SAUVEGARDE", "Sauvegarde restaurée"},
    {"GENERATION_EXEMPLES", "Fiches d'exemple chargées"},
    {"EFFACEMENT_EXEMPLES", "Fiches d'exemple retirées"},
    {"MAJ_PARAMETRES", "Identité de l'entreprise modifiée"},
    {"AJOUT_COLLABORATEUR", "Collaborateur ajouté"},
    {"INVITATION_VALIDEE", "Invitation acceptée"},
    {"REVOCATION_COLLAB", "Accès d'un collaborateur retiré"},
    {"REACTIVATION_COLLAB", "Accès d'un collaborateur rendu"},
    {"ECHECS_DEVERROUILLAGE", "Codes PIN erronés : compte mis en attente"},
    {"DEMARRAGE_WIFI_LOCAL", "Partage Wi-Fi démarré"},
    {"ARRET_WIFI_LOCAL", "Partage Wi-Fi arrêté"},
    {"REVOCATION_APPAREIL_WIFI", "Téléphone déconnecté par le Propriétaire"},
    {"MODIFICATION_WIFI_REJETEE", "Modification d'un téléphone refusée"},
    {"ANNULATION_PAIEMENT", "Paiement annulé"},
    {"CLOTURE_CAISSE", "Journée de caisse clôturée"},
    {"REOUVERTURE_CAISSE", "Journée de caisse rouverte"},
}};

}  // namespace

std::span<const ActionJournal> actionsDuJournal() { return actions; }

std::string phraseAction(std::string_view code) {
  for (const ActionJournal& a : actions) {
    if (a.code == code) return std::string(a.phrase);
  }
  // An unknown or empty code is returned unchanged rather than as an empty phrase.
  return std::string(code);
}

std::string numeroDeFiche(std::string_view table, const json::object& fiche) {
  const Module* module = moduleParTable(table);
  if (module == nullptr) return {};
  // Only the first field generated as a reference code is looked at. If the record's value there
  // is missing or is not a string, the answer is empty and later fields are not tried.
  for (const Champ& champ : module->champs) {
    if (champ.automatique != Generateur::codeReference) continue;
    const json::value* numero = fiche.if_contains(champ.cle);
    return numero != nullptr && numero->is_string() ? std::string(numero->get_string()) : std::string();
  }
  return {};
}

std::string cibleLisible(std::string_view cible, std::string_view numero) {
  // The targets the program writes that name no record.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> nommees = {{
      {"tous_modules", "Tous les registres"},
      {"sync_locale", "Fiches de ce PC"},
      {"base_locale", "Base de ce PC"},
      {"appareil_maitre", "Ce PC (appareil maître)"},
      {"structure", "Identité de l'entreprise"},
      {"serveur_lan", "Partage Wi-Fi"},
      {"verrouillage", "Écran de verrouillage"},
  }};
  for (const auto& [code, nom] : nommees) {
    if (cible == code) return std::string(nom);
  }
  // Without a colon, find gives npos and substr(0, npos) is the whole target, so "t" names the
  // register of table t. With a colon, only the part before it is looked up.
  const std::size_t deuxPoints = cible.find(':');
  const Module* module = moduleParTable(cible.substr(0, deuxPoints));
  if (module == nullptr) return std::string(cible);
  if (deuxPoints == std::string_view::npos) return std::string(module->nom);
  // A record deleted since, or without a number: named by the start of its identifier, so marked.
  if (numero.empty()) {
    // Takes at most 8 characters after the colon: "t:0123456789" with no number reads as
    // "{objetCentral} (fiche 01234567)".
    return std::string(module->objetCentral) + " (fiche " + std::string(cible.substr(deuxPoints + 1, 8)) + ")";
  }
  return std::string(module->objetCentral) + " " + std::string(numero);
}

}  // namespace tavrin
