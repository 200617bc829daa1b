// The operations on roles and invitations: what a role may do, in a register or anywhere, and the
// message and link that invite a collaborator.

#include "access/operations_acces.hpp"

#include "access/invitations.hpp"
#include "access/roles.hpp"
#include "appel/operations_interne.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;
using interne::moduleNomme;

// Takes the role's fixed flags, then narrows writing and deleting by the named register: each
// comes out true only when the role grants it and refusDeModification gives no reason. The other
// three flags never depend on the register. Example: "lecteur" with any module gives both false
// and the Lecteur refusal text.
json::object opPermissionsDuRole(const Arguments& a) {
  const Permissions& p = permissionsDuRole(a.texte("role"));
  // Within one register, writing and deleting follow what that register allows the role.
  const Module* module = a.texte("module").empty() ? nullptr : moduleNomme(a.texte("module"));
  // An empty string stands for "no refusal", which is why both flags below test refus.empty().
  const std::string refus = module != nullptr ? refusDeModification(*module, p) : std::string();
  json::object droits{{"ok", true},
                      {"libelle", p.libelle},
                      {"peutEcrire", p.peutEcrire && refus.empty()},
                      {"peutSupprimer", p.peutSupprimer && refus.empty()},
                      {"peutGererEquipe", p.peutGererEquipe},
                      {"peutGererParametres", p.peutGererParametres},
                      {"peutVoirAudit", p.peutVoirAudit}};
  // The key is added only when a reason exists, so callers can test for "refus" being present
  // rather than compare against an empty text.
  if (!refus.empty()) droits["refus"] = refus;
  return droits;
}

json::object opLibelleDuRole(const Arguments& a) { return {{"ok", true}, {"libelle", libelleDuRole(a.texte("role"))}}; }

// The arguments reach this handler only after verifierArguments, so "fuseau" is a whole number;
// entier also reads a whole-valued double such as 60.0 as 60.
json::object opMessageInvitation(const Arguments& a) {
  return {{"ok", true},
          {"message", messageInvitation(a.texte("nomApplication"), a.objet("invitation"), a.texte("nomWifi"),
                                        a.texte("nomEmetteur"), a.entier("fuseau"))}};
}

// Wraps estCodeSixChiffres: "012345" is valide, "12345" and "1234567" are not.
json::object opEstCodeSixChiffres(const Arguments& a) {
  return {{"ok", true}, {"valide", estCodeSixChiffres(a.texte("texte"))}};
}

json::object opLienInvitation(const Arguments& a) {
  return {{"ok", true}, {"lien", lienInvitation(a.texte("base"), a.texte("code"))}};
}

}  // namespace

// Each entry gives the name, the French description, the declared arguments (name, type, required,
// meaning), the result's shape and the handler. appelerJson checks a call against these
// declarations before the handler runs, so the handlers read their arguments without testing
// types; an argument missing from a declaration is refused as unknown.
std::vector<Operation> operationsAcces() {
  return {
      // Rôles
      {"permissionsDuRole",
       "Libellé et droits d'un rôle, dans un registre quand `module` le nomme (refus : pourquoi il ne s'y "
       "modifie pas).",
       {{"role", A::texte, true, "texte du rôle"}, {"module", A::texte, false, "`id` ou `table` d'un registre"}},
       "{ok, libelle, peutEcrire, peutSupprimer, peutGererEquipe, peutGererParametres, peutVoirAudit, refus?}",
       opPermissionsDuRole},
      {"libelleDuRole",
       "Libellé d'un rôle.",
       {{"role", A::texte, true, "texte du rôle"}},
       "{ok, libelle}",
       opLibelleDuRole},
      {"estCodeSixChiffres",
       "Six chiffres exactement, rien autour : un code PIN, le code d'une invitation.",
       {{"texte", A::texte, true, "texte saisi"}},
       "{ok, valide}",
       opEstCodeSixChiffres},
      // Équipe
      {"messageInvitation",
       "Message d'invitation d'un collaborateur (dix-huit lignes), heure d'expiration locale.",
       {{"nomApplication", A::texte, true, "nom de l'application"},
        {"invitation", A::objet, true, "invitation"},
        {"nomWifi", A::texte, true, "nom du Wi-Fi (vide : « le réseau Wi-Fi de l'équipe »)"},
        {"nomEmetteur", A::texte, true, "nom complet du compte connecté"},
        {"fuseau", A::entier, true, "décalage local en minutes par rapport à UTC (est positif)"}},
       "{ok, message}",
       opMessageInvitation},
      {"lienInvitation",
       "Lien d'une invitation : « {base}/rejoindre-equipe?invite={code} », barres finales de la base retirées.",
       {{"base", A::texte, true, "adresse de base"}, {"code", A::texte, true, "code à 6 chiffres"}},
       "{ok, lien}",
       opLienInvitation},
  };
}

}  // namespace tavrin
