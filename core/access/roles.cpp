/*
 * Maps a role's text to one of four fixed permission sets, and turns a register's flags plus those
 * permissions into a refusal message that is empty when the change is allowed. refusDeModification
 * tests, in order, a read-only role, a register written only by its own actions, then a register
 * kept for managers, and returns the first reason it finds.
 */
#include "access/roles.hpp"

#include <algorithm>

#include "catalogue/definition.hpp"

namespace tavrin {

// The match is exact and case-sensitive: "Gestionnaire" or an empty text falls through to lecteur,
// so any unknown role ends with the fewest rights.
const Permissions& permissionsDuRole(std::string_view role) {
  static constexpr Permissions proprietaire{"Propriétaire", true, true, true, true, true};
  static constexpr Permissions gestionnaire{"Gestionnaire", true, true, false, false, true};
  static constexpr Permissions operateur{"Opérateur", true, false, false, false, false};
  static constexpr Permissions lecteur{"Lecteur", false, false, false, false, false};
  if (role == "proprietaire") return proprietaire;
  if (role == "gestionnaire") return gestionnaire;
  if (role == "operateur") return operateur;
  return lecteur;
}

std::string refusEcritureDirecte(const Module& module) {
  if (!module.ecritParSesActions) return {};
  return "Les « " + std::string(module.nomCourt) +
         " » s'écrivent par « Clôturer la journée » et ne changent que par « Rouvrir la journée ».";
}

std::string refusDeModification(const Module& module, const Permissions& permissions) {
  // The role is tested first, so a Lecteur gets this message even on a register that
  // refusEcritureDirecte would refuse.
  if (!permissions.peutEcrire) return "Rôle Lecteur : accès strictement en lecture seule.";
  if (std::string refus = refusEcritureDirecte(module); !refus.empty()) return refus;
  // Here peutSupprimer marks manager rank: of the four sets only proprietaire and gestionnaire
  // have it, so an operateur is refused on such a register.
  if (module.reserveAuxGestionnaires && !permissions.peutSupprimer) {
    return "Rôle " + std::string(permissions.libelle) + " : la modification des « " + std::string(module.nomCourt) +
           " » est réservée au Gestionnaire ou au Propriétaire.";
  }
  return {};
}

std::string_view libelleDuRole(std::string_view role) { return permissionsDuRole(role).libelle; }

bool estCodeSixChiffres(std::string_view texte) {
  // Only the ASCII digits '0' to '9' pass, and the size counts bytes, so "12345" and " 123456"
  // both fail.
  return texte.size() == 6 && std::all_of(texte.begin(), texte.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace tavrin
