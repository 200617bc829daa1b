#pragma once
//! The four roles and the five permission flags that follow from a role alone. Flags are derived
//! again whenever the signed-in account changes and are never stored.

#include <string>
#include <string_view>

namespace tavrin {

struct Module;

struct Permissions {
  std::string_view libelle;
  bool peutEcrire = false;
  bool peutSupprimer = false;
  bool peutGererEquipe = false;
  bool peutGererParametres = false;
  bool peutVoirAudit = false;
};

//! The flags of a role; any text other than the first three roles (letter case included) reads as "lecteur".
const Permissions& permissionsDuRole(std::string_view role);

//! Why no role may write a register's records directly (a form, an import, a phone, a deletion):
//! its records are written by their own actions only (Module::ecritParSesActions). Empty otherwise.
std::string refusEcritureDirecte(const Module& module);

//! Why a role may not change a register's records, or nothing. A register kept for managers (the
//! price list) is changed by the roles that may delete; every other by the roles that may write.
std::string refusDeModification(const Module& module, const Permissions& permissions);

//! "Propriétaire", "Gestionnaire", "Opérateur" or "Lecteur".
std::string_view libelleDuRole(std::string_view role);

//! Exactly six digits 0–9, nothing around them: a PIN, an invitation's code.
bool estCodeSixChiffres(std::string_view texte);

}  // namespace tavrin
