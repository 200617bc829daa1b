// Commands of the start-up, first-start and lock screens, and of the device preferences: the only
// ones open before anyone is signed in.

#include "pont/commandes.hpp"

#include "access/identifiant_appareil.hpp"
#include "access/roles.hpp"
#include "commandes/fichiers.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "commun/texte.hpp"
#include "lan/etat.hpp"
#include "pont/pont.hpp"
#include "shell/identite.hpp"

namespace tavrin {

namespace {

using A = TypeArgument;
using lan::vueCompte;

std::string identifiantCourt(Pont& pont);

//! What the lock screen needs of an account: whom to propose, under which name, and whether the
//! account may still sign in. Roles, numbers and ids wait for a signed-in account.
json::object vueAvantConnexion(const json::object& compte) {
  json::object vue;
  for (std::string_view cle : {"identifiant", "nom_complet", "actif"}) {
    if (const json::value* valeur = compte.if_contains(cle)) vue[cle] = *valeur;
  }
  return vue;
}

Resultat<json::object> etatDemarrage(Pont& pont, const Arguments&) {
  Resultat<json::array> lus = pont.magasin().lireComptes();
  if (!lus) return Erreur{lus.erreur()};
  const std::optional<json::object> connecte = pont.compteConnecte();
  json::array comptes;
  for (const json::value& compte : *lus) {
    comptes.emplace_back(connecte ? vueCompte(compte.get_object()) : vueAvantConnexion(compte.get_object()));
  }
  // Before anyone signs in, the PC shows its lock screen (or its first start) and nothing else:
  // neither the team's details, nor live invitation codes, nor the business's settings.
  if (!connecte) {
    return json::object{{"comptes", std::move(comptes)},
                        {"structure", nullptr},
                        {"invitations", json::array()},
                        {"connecte", nullptr},
                        {"idCourt", ""}};
  }
  const Resultat<std::optional<json::value>> invitations = pont.magasin().lireMeta("invitations_equipe");
  if (!invitations) return Erreur{invitations.erreur()};
  Resultat<json::object> structure = pont.magasin().lireStructure();
  if (!structure) return Erreur{structure.erreur()};
  return json::object{{"comptes", std::move(comptes)},
                      {"structure", std::move(structure).valeur()},
                      {"invitations", *invitations && (*invitations)->is_array() ? **invitations : json::array()},
                      {"connecte", vueCompte(*connecte)},
                      {"idCourt", identifiantCourt(pont)}};
}

Resultat<json::object> creerProprietaire(Pont& pont, const Arguments& a) {
  const std::string identifiant(rogner(a.texte("identifiant")));
  if (identifiant.empty()) return Erreur{"L'identifiant Propriétaire est obligatoire."};
  if (!estCodeSixChiffres(a.texte("pin"))) return Erreur{"Le code PIN doit comporter exactement 6 chiffres."};
  const Resultat<json::array> comptes = pont.magasin().lireComptes();
  if (!comptes) return Erreur{comptes.erreur()};
  if (!comptes->empty()) return Erreur{"Un compte Propriétaire existe déjà sur cet appareil."};
  // The first identity has no images (the settings screen checks those); its texts are bounded as
  // that screen's are.
  json::object structure = a.objet("structure");
  for (std::string_view membre : membresImagesIdentite) structure.erase(membre);
  if (const std::string refus = refusStructure(structure); !refus.empty()) return Erreur{refus};
  const json::value* signataire = structure.if_contains("signataireNom");
  const std::string nomSignataire =
      signataire != nullptr && signataire->is_string() ? std::string(rogner(signataire->get_string())) : std::string();
  const std::string sel = nouveauSel();
  json::object compte{{"id", pont.environnement().nouvelUuid()},
                      {"identifiant", identifiant},
                      {"nom_affiche", identifiant},
                      {"nom_complet", nomSignataire.empty() ? identifiant : nomSignataire},
                      {"role", "proprietaire"},
                      {"sel_hex", sel},
                      {"pin_hash_hex", hacherSecret(a.texte("pin"), sel)},
                      {"actif", true},
                      {"cree_le", isoDepuisMs(pont.environnement().maintenantMs())}};
  Resultat<json::object> cree = pont.magasin().creerProprietaire(compte, structure);
  if (!cree) return Erreur{cree.erreur()};
  pont.connecter(compte);
  pont.signalerChangement("comptes");
  Resultat<json::object> stockee = pont.magasin().lireStructure();
  if (!stockee) return Erreur{stockee.erreur()};
  return json::object{{"compte", vueCompte(compte)}, {"structure", std::move(stockee).valeur()}};
}

//! The account whose identifiant matches, compared in lower case; nullopt when none.
Resultat<std::optional<json::object>> compteParIdentifiant(Pont& pont, std::string_view identifiant) {
  const Resultat<json::array> comptes = pont.magasin().lireComptes();
  if (!comptes) return Erreur{comptes.erreur()};
  for (const json::value& compte : *comptes) {
    const json::value* nom = compte.as_object().if_contains("identifiant");
    if (nom != nullptr && nom->is_string() && minusculesAscii(nom->get_string()) == identifiant)
      return std::optional(compte.as_object());
  }
  return std::optional<json::object>();
}

//! "ECHECS_DEVERROUILLAGE" on the account, with the wait that starts; a failed write is logged.
bool journaliserEchecs(Pont& pont, const std::string& identifiant, std::int64_t attenteMs) {
  const Resultat<json::object> entree = pont.magasin().journaliser(
      "verrouillage", "ECHECS_DEVERROUILLAGE", identifiant, "attente_s=" + std::to_string((attenteMs + 999) / 1000));
  if (!entree) pont.erreurs().noter("déverrouillage", entree.erreur());
  return entree.ok();
}

Resultat<json::object> deverrouiller(Pont& pont, const Arguments& a) {
  const std::string identifiant = minusculesAscii(rogner(a.texte("identifiant")));
  if (identifiant.empty()) return Erreur{"Sélectionnez ou saisissez votre identifiant."};
  const std::string_view pin = a.texte("pin");
  if (!estCodeSixChiffres(pin)) return Erreur{"Saisissez votre code PIN personnel à 6 chiffres."};
  const Resultat<std::optional<json::object>> trouve = compteParIdentifiant(pont, identifiant);
  if (!trouve) return Erreur{trouve.erreur()};
  const std::optional<json::object>& compte = *trouve;
  if (!compte) return Erreur{"Identifiant introuvable sur cet appareil."};
  const json::value* actif = compte->if_contains("actif");
  if (actif == nullptr || !actif->is_bool() || !actif->get_bool())
    return Erreur{"Ce compte a été révoqué par le Propriétaire."};
  // Someone holding the page could try every PIN: past a few failures each account waits longer.
  Ralentisseur& tentatives = pont.tentativesPin();
  if (const std::int64_t attente = tentatives.attenteMs(identifiant, pont.environnement().maintenantMs())) {
    return Erreur{lan::messageAttente(attente)};
  }
  const json::value* sel = compte->if_contains("sel_hex");
  const json::value* attendu = compte->if_contains("pin_hash_hex");
  const std::string calcule = sel != nullptr && sel->is_string() ? hacherSecret(pin, sel->get_string()) : std::string();
  if (calcule.empty() || attendu == nullptr || !attendu->is_string() ||
      !egauxEnTempsConstant(calcule, attendu->get_string())) {
    const std::int64_t maintenant = pont.environnement().maintenantMs();
    if (tentatives.noterEchec(identifiant, maintenant)) {
      // One entry per blocked period, not per attempt: the journal shows the attack without filling up.
      const std::int64_t attente = tentatives.attenteMs(identifiant, maintenant);
      (void)journaliserEchecs(pont, identifiant, attente);
    }
    return Erreur{"Code PIN incorrect. Veuillez réessayer.", "pin_incorrect"};
  }
  tentatives.noterSucces(identifiant);
  pont.connecter(*compte);
  return json::object{{"compte", vueCompte(*compte)}};
}

Resultat<json::object> verrouiller(Pont& pont, const Arguments&) {
  pont.deconnecter();
  return json::object{};
}

//! "BLV-" and the first 8 hexadecimal digits, upper case, of SHA-256("{source}|com.tavrin.blanvello"),
//! the source being the machine identifier, else an "APP-{uuid}" kept in the device preferences.
std::string identifiantCourt(Pont& pont) {
  return tavrin::identifiantCourt(sourceIdentifiant(lireSourceAppareil(), pont.preferences(), pont.environnement()));
}

Resultat<json::object> lirePreferences(Pont& pont, const Arguments&) {
  Resultat<json::object> preferences = pont.preferences().lire();
  if (!preferences || pont.compteConnecte()) return avec("preferences", std::move(preferences));
  // A record form's draft holds a customer's name and number: it waits for a signed-in account.
  json::object avantConnexion;
  for (const auto& membre : *preferences) {
    if (!membre.key().starts_with("tavrin-draft-")) avantConnexion.emplace(membre.key(), membre.value());
  }
  return json::object{{"preferences", std::move(avantConnexion)}};
}

Resultat<json::object> ecrirePreference(Pont& pont, const Arguments& a) {
  Resultat<bool> ecrite = pont.preferences().ecrire(a.texte("cle"), a.valeur("valeur"));
  if (!ecrite) return Erreur{ecrite.erreur()};
  return json::object{};
}

}  // namespace

std::vector<CommandeHote> commandesAcces() {
  return {
      {"etat_demarrage",
       "Ce que la séquence de démarrage lit : comptes sans secrets, identité, invitations, compte connecté, "
       "identifiant court de l'appareil.",
       {},
       Acces::libre,
       "{ok, comptes, structure, invitations, connecte, idCourt}",
       etatDemarrage},
      {"creer_proprietaire",
       "Crée le compte Propriétaire au premier démarrage et le connecte.",
       {{"identifiant", A::texte, true, "identifiant saisi"},
        {"pin", A::texte, true, "code PIN de 6 chiffres"},
        {"structure", A::objet, true, "identité de l'entreprise"}},
       Acces::libre,
       "{ok, compte, structure}",
       creerProprietaire,
       true},
      {"deverrouiller",
       "Vérifie le code PIN d'un compte actif et le connecte.",
       {{"identifiant", A::texte, true, "identifiant saisi ou choisi"}, {"pin", A::texte, true, "code PIN"}},
       Acces::libre,
       "{ok, compte}",
       deverrouiller,
       true},
      {"verrouiller", "Verrouille l'application : plus aucun compte connecté.", {}, Acces::libre, "{ok}", verrouiller},
      {"lire_preferences",
       "Préférences de l'appareil (clés « tavrin-… »).",
       {},
       Acces::libre,
       "{ok, preferences}",
       lirePreferences},
      {"ecrire_preference",
       "Écrit ou retire (valeur absente ou null) une préférence de l'appareil.",
       {{"cle", A::texte, true, "clé « tavrin-… »"}, {"valeur", A::valeur, false, "valeur JSON"}},
       Acces::libre,
       "{ok}",
       ecrirePreference}};
}

}  // namespace tavrin
