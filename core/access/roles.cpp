#include "access/roles.hpp"

namespace tavrin {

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

std::string_view libelleDuRole(std::string_view role) { return permissionsDuRole(role).libelle; }

}  // namespace tavrin
