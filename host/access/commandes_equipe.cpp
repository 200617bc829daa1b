// Commands of the team screen: collaborators' accounts, their 15-minute invitations and the QR code
// of an invitation link. Only an account that may manage the team reaches them (the bridge checks).

#include "pont/commandes.hpp"

#include "access/code_qr.hpp"
#include "access/invitations.hpp"
#include "access/roles.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/texte.hpp"
#include "lan/etat.hpp"
#include "pont/pont.hpp"

#include <mutex>

namespace tavrin {

namespace {

using A = TypeArgument;
using lan::identifiantCompare;
using lan::vueCompte;

// A missing or non-array "invitations_equipe" entry reads as an empty list, so only a failed store
// read is an error.
Resultat<json::array> lireInvitations(Pont& pont) {
  const Resultat<std::optional<json::value>> lue = pont.magasin().lireMeta("invitations_equipe");
  if (!lue) return Erreur{lue.erreur()};
  return *lue && (*lue)->is_array() ? (*lue)->get_array() : json::array();
}

// Scans the stored accounts in order, skips non-object entries and returns the first one whose
// "id" matches. An unknown id gives nullopt rather than an error, and callers turn it into their
// own message.
Resultat<std::optional<json::object>> compteParId(Pont& pont, std::string_view id) {
  const Resultat<json::array> comptes = pont.magasin().lireComptes();
  if (!comptes) return Erreur{comptes.erreur()};
  for (const json::value& compte : *comptes) {
    if (compte.is_object() && texteDe(compte.get_object(), "id") == id) return std::optional(compte.get_object());
  }
  return std::optional<json::object>();
}

//! Where the link of a new invitation points: the LAN server while it serves, since a phone can
//! only reach that address; otherwise the address the page itself was loaded from.
std::string baseInvitation(Pont& pont, std::string_view basePage) {
  // The runtime's state is read under its own mutex, so the URL is taken from a consistent state.
  // An empty "url_base", or a stopped server, falls back to the page's address.
  lan::WifiRuntime& wifi = pont.serveurWifi().runtime();
  if (wifi.serveurActif) {
    std::lock_guard verrou(wifi.verrou);
    const json::object etat = lan::etatServeur(wifi.etat, true, wifi.maintenantMs());
    const std::string_view url = texteDe(etat, "url_base");
    if (!url.empty()) return std::string(url);
  }
  return std::string(basePage);
}

//! Draws an invitation for the account, puts it first in the stored list (30 kept) and returns it
//! with the new list. The caller holds the team mutex.
Resultat<json::object> inviter(Pont& pont, const json::object& compte, std::string_view telephone,
                               std::string_view basePage) {
  // The list is read, extended and written back as one sequence. Without the caller's team mutex,
  // two concurrent invitations could read the same list, and the second write would drop the first
  // invitation.
  Resultat<json::array> liste = lireInvitations(pont);
  if (!liste) return Erreur{liste.erreur()};
  const json::object invitation =
      creerInvitation(compte, telephone, baseInvitation(pont, basePage), pont.environnement().maintenantMs(),
                      pont.environnement().aleatoire32());
  json::array invitations = ajouterInvitation(*liste, invitation);
  // On a failed write nothing is returned. In creerCollaborateur the account is already stored by
  // then, so it stays without an invitation until renouveler_invitation makes one.
  const Resultat<bool> ecrite = pont.magasin().ecrireMeta("invitations_equipe", invitations);
  if (!ecrite) return Erreur{ecrite.erreur()};
  return json::object{{"invitation", invitation}, {"invitations", std::move(invitations)}};
}

//! A journal entry the command does not fail for: the account or list is already written.
void journaliser(Pont& pont, std::string_view auteur, std::string_view action, std::string_view cible,
                 std::string_view details) {
  // A failed journal write is only noted under "équipe" and never reaches the caller.
  const Resultat<json::object> entree = pont.magasin().journaliser(auteur, action, cible, details);
  if (!entree) pont.erreurs().noter("équipe", entree.erreur());
}

// Each stored account goes through vueCompte instead of being returned as stored. Invitations are
// returned with every status, consumed ones included.
Resultat<json::object> lireEquipe(Pont& pont, const Arguments&) {
  const Resultat<json::array> lus = pont.magasin().lireComptes();
  if (!lus) return Erreur{lus.erreur()};
  json::array comptes;
  for (const json::value& compte : *lus) comptes.emplace_back(vueCompte(compte.get_object()));
  Resultat<json::array> invitations = lireInvitations(pont);
  if (!invitations) return Erreur{invitations.erreur()};
  return json::object{{"comptes", std::move(comptes)}, {"invitations", std::move(invitations).valeur()}};
}

// Validates the input, hashes the secrets, then under the team mutex checks for a duplicate,
// stores the account, signals "comptes", creates the first invitation and journals the addition.
Resultat<json::object> creerCollaborateur(Pont& pont, const Arguments& a) {
  const std::string nomComplet(rogner(a.texte("nom_complet")));
  const std::string identifiant = identifiantCompare(a.texte("identifiant"));
  const std::string_view motDePasse = a.texte("mot_de_passe");
  const std::string_view pin = a.texte("pin");
  // The password length counts code points, not bytes: "éééééé" is 12 bytes and passes as 6
  // characters. The empty test applies to the identifiant after identifiantCompare.
  if (nomComplet.empty() || identifiant.empty() || versCodePoints(motDePasse).size() < 6 || !estCodeSixChiffres(pin)) {
    return Erreur{
        "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 "
        "chiffres."};
  }
  // The form offers these three only; anything else (a second owner above all) is refused here.
  const std::string_view role = a.texte("role");
  if (role != "gestionnaire" && role != "operateur" && role != "lecteur") {
    return Erreur{"Rôle inconnu : choisissez Gestionnaire, Opérateur ou Lecteur."};
  }
  // The derivations are slow: done before the lock, the duplicate check comes after them.
  const std::string sel = nouveauSel();
  // The PIN and the password share one salt, stored once as "sel_hex".
  const std::string pinHache = hacherSecret(pin, sel);
  const std::string motDePasseHache = hacherSecret(motDePasse, sel);

  // Taking the lock after hashing keeps slow derivations from blocking other team commands.
  // Because the duplicate check and the write happen under the same lock, two creations of one
  // identifiant cannot both succeed.
  std::lock_guard verrou(pont.verrouEquipe());
  const Resultat<json::array> comptes = pont.magasin().lireComptes();
  if (!comptes) return Erreur{comptes.erreur()};
  for (const json::value& compte : *comptes) {
    // Both sides go through identifiantCompare, so a stored account written in another form still
    // collides.
    if (compte.is_object() && identifiantCompare(texteDe(compte.get_object(), "identifiant")) == identifiant)
      return Erreur{"Cet identifiant existe déjà sur cet appareil."};
  }
  // The phone number is optional and may be empty. It is stored on the account and passed on to
  // the invitation.
  const std::string telephone(rogner(a.texte("telephone_whatsapp")));
  const json::object compte{{"id", pont.environnement().nouvelUuid()},
                            {"identifiant", identifiant},
                            {"nom_affiche", identifiant},
                            {"nom_complet", nomComplet},
                            {"role", role},
                            {"sel_hex", sel},
                            {"pin_hash_hex", pinHache},
                            {"mot_de_passe_hash_hex", motDePasseHache},
                            {"actif", true},
                            {"premier_acces", true},
                            {"telephone_whatsapp", telephone},
                            {"cree_le", isoDepuisMs(pont.environnement().maintenantMs())}};
  // The account is written before the invitation exists. If inviter fails, the command reports an
  // error even though the account is kept.
  const Resultat<json::object> ecrit = pont.magasin().enregistrerCompte(compte);
  if (!ecrit) return Erreur{ecrit.erreur()};
  pont.signalerChangement("comptes");
  Resultat<json::object> invite = inviter(pont, compte, telephone, a.texte("base"));
  if (!invite) return Erreur{invite.erreur()};
  // The journal entry is written only after both the account and the invitation are stored.
  journaliser(pont, auteurConnecte(pont), "AJOUT_COLLABORATEUR", identifiant, role);
  json::object resultat = std::move(invite).valeur();
  resultat["compte"] = vueCompte(compte);
  resultat["message"] = "Collaborateur créé (premier accès protégé). Invitation " +
                        std::string(texteDe(resultat["invitation"].get_object(), "code")) +
                        " valable 15 minutes prête.";
  return resultat;
}

// Adds an invitation without touching earlier ones, so several can be live for one account.
Resultat<json::object> renouvelerInvitation(Pont& pont, const Arguments& a) {
  std::lock_guard verrou(pont.verrouEquipe());
  const Resultat<std::optional<json::object>> trouve = compteParId(pont, a.texte("id"));
  if (!trouve) return Erreur{trouve.erreur()};
  const std::optional<json::object>& compte = *trouve;
  // The owner gets the same "not found" answer as an unknown id, so no invitation is ever made for
  // it.
  if (!compte || texteDe(*compte, "role") == "proprietaire")
    return Erreur{"Collaborateur introuvable sur cet appareil."};
  // A revoked account is refused before any invitation is written.
  if (!estVrai(*compte, "actif")) return Erreur{"Ce compte a été révoqué par le Propriétaire."};
  Resultat<json::object> invite = inviter(pont, *compte, texteDe(*compte, "telephone_whatsapp"), a.texte("base"));
  if (!invite) return Erreur{invite.erreur()};
  json::object resultat = std::move(invite).valeur();
  resultat["message"] = "Nouvelle invitation 15 minutes générée pour " + std::string(texteDe(*compte, "nom_complet")) +
                        " : code " + std::string(texteDe(resultat["invitation"].get_object(), "code")) + ".";
  return resultat;
}

// The code is trimmed and checked for six digits before the lock, so malformed input never waits
// on the team mutex.
Resultat<json::object> verifierInvitation(Pont& pont, const Arguments& a) {
  const std::string code(rogner(a.texte("code")));
  if (!estCodeSixChiffres(code)) return Erreur{"Saisissez le code d'invitation à 6 chiffres."};
  std::lock_guard verrou(pont.verrouEquipe());
  Resultat<json::array> liste = lireInvitations(pont);
  if (!liste) return Erreur{liste.erreur()};
  const json::object* invitation = nullptr;
  // The first entry with that code decides the validation. The pointer stays valid because the
  // list is not modified until it is copied below.
  for (const json::value& v : *liste) {
    if (v.is_object() && texteDe(v.get_object(), "code") == code) {
      invitation = &v.get_object();
      break;
    }
  }
  if (invitation == nullptr) return Erreur{"Aucun code d'invitation correspondant trouvé sur cet appareil maître."};
  if (const std::optional<std::string> refus =
          validerInvitation(*invitation, code, pont.environnement().maintenantMs()))
    return Erreur{*refus};
  const std::string identifiant(texteDe(*invitation, "identifiant"));
  const std::string nomComplet(texteDe(*invitation, "nom_complet"));
  // The copy marks every entry carrying this code as "consommee", not only the one validated. With
  // duplicate codes, all of them are used up together.
  json::array invitations = *liste;
  for (json::value& v : invitations) {
    if (v.is_object() && texteDe(v.get_object(), "code") == code) v.get_object()["statut"] = "consommee";
  }
  const Resultat<bool> ecrite = pont.magasin().ecrireMeta("invitations_equipe", invitations);
  if (!ecrite) return Erreur{ecrite.erreur()};
  // The author of this entry is the invited identifiant, not the signed-in account.
  journaliser(pont, identifiant, "INVITATION_VALIDEE", code, "15min_ok");
  return json::object{{"invitations", std::move(invitations)},
                      {"message", "Invitation " + code + " vérifiée et validée pour " + nomComplet + " (" +
                                      identifiant + "). Ce collaborateur peut se connecter."}};
}

// Toggles the active flag of a non-owner account, reading and merging under the team mutex.
Resultat<json::object> basculerCollaborateur(Pont& pont, const Arguments& a) {
  std::lock_guard verrou(pont.verrouEquipe());
  const Resultat<std::optional<json::object>> trouve = compteParId(pont, a.texte("id"));
  if (!trouve) return Erreur{trouve.erreur()};
  const std::optional<json::object>& compte = *trouve;
  if (!compte) return Erreur{"Collaborateur introuvable sur cet appareil."};
  if (texteDe(*compte, "role") == "proprietaire") return Erreur{"Le compte Propriétaire ne peut pas être révoqué."};
  // The new value is the opposite of the flag as read: an active account becomes revoked, and any
  // account not read as active becomes active again.
  const bool actif = !estVrai(*compte, "actif");
  // Only the flag is laid over the stored account: salts and hashes a phone set meanwhile stay.
  Resultat<json::object> fusionne = pont.magasin().fusionnerCompte(texteDe(*compte, "id"), {{"actif", actif}});
  if (!fusionne) return Erreur{fusionne.erreur()};
  pont.signalerChangement("comptes");
  const std::string identifiant(texteDe(*compte, "identifiant"));
  journaliser(pont, auteurConnecte(pont), actif ? "REACTIVATION_COLLAB" : "REVOCATION_COLLAB", identifiant,
              texteDe(*compte, "role"));
  // The answer shows the merged account as stored, not the copy read before the merge.
  return json::object{{"compte", vueCompte(*fusionne)},
                      {"message", actif ? "Compte " + identifiant + " réactivé."
                                        : "Accès de " + identifiant + " révoqué immédiatement."}};
}

// codeQrSvg keeps only the first 192 bytes of the text, so a longer link is encoded cut off. Its
// version and size are dropped here.
Resultat<json::object> qrCodeInvitation(Pont&, const Arguments& a) {
  return json::object{{"svg", codeQrSvg(a.texte("texte")).svg}};
}

}  // namespace

// Every command in this table uses Acces::equipe, so the bridge requires a team-managing account
// for all of them.
std::vector<CommandeHote> commandesEquipe() {
  return {
      {"lire_equipe",
       "Comptes (sans sels ni empreintes) et invitations de l'équipe.",
       {},
       Acces::equipe,
       "{ok, comptes, invitations}",
       lireEquipe},
      {"creer_collaborateur",
       "Crée un collaborateur (premier accès à personnaliser) et son invitation de 15 minutes.",
       {{"nom_complet", A::texte, true, "nom complet"},
        {"identifiant", A::texte, true, "identifiant (rangé rogné, en minuscules)"},
        {"mot_de_passe", A::texte, true, "mot de passe initial (6 caractères min.)"},
        {"pin", A::texte, true, "PIN initial de 6 chiffres"},
        {"role", A::texte, true, "\"gestionnaire\", \"operateur\" ou \"lecteur\""},
        {"telephone_whatsapp", A::texte, false, "numéro WhatsApp"},
        {"base", A::texte, true, "adresse de la page, base du lien quand le partage Wi-Fi est arrêté"}},
       Acces::equipe,
       "{ok, compte, invitation, invitations, message}",
       creerCollaborateur,
       true},
      {"renouveler_invitation",
       "Nouvelle invitation de 15 minutes pour un collaborateur actif ; les précédentes restent valables.",
       {{"id", A::texte, true, "`id` du compte"},
        {"base", A::texte, true, "adresse de la page, base du lien quand le partage Wi-Fi est arrêté"}},
       Acces::equipe,
       "{ok, invitation, invitations, message}",
       renouvelerInvitation},
      {"verifier_invitation",
       "Vérifie un code d'invitation sur l'appareil maître et le marque utilisé.",
       {{"code", A::texte, true, "code à 6 chiffres"}},
       Acces::equipe,
       "{ok, invitations, message}",
       verifierInvitation},
      {"basculer_collaborateur",
       "Révoque un collaborateur actif ou réactive un collaborateur révoqué (jamais le Propriétaire).",
       {{"id", A::texte, true, "`id` du compte"}},
       Acces::equipe,
       "{ok, compte, message}",
       basculerCollaborateur},
      {"qr_code_invitation",
       "QR Code d'un lien d'invitation, en SVG.",
       {{"texte", A::texte, true, "lien (192 premiers octets)"}},
       Acces::equipe,
       "{ok, svg}",
       qrCodeInvitation},
  };
}

}  // namespace tavrin
