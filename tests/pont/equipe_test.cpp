// The team commands over the real bridge: who may call them, the creation checks, the invitations
// list, the code check and revoke / reactivate; and the QR code the host draws for a link.

#include "access/code_qr.hpp"
#include "access/invitations.hpp"
#include "commun/client_http.hpp"
#include "commun/crypto.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "pont/pont.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace tavrin {
namespace {

// Fixture giving each test a fresh temporary folder, a fictive environment whose random draws and
// clock the tests set, a store under "donnees" and a bridge over that store. SetUp creates the
// owner "Patron" with PIN 123456 through the bridge. From then on every command runs as that
// owner, which is why the journal later names "Patron" as the author.
class EquipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Magasin::ouvrir returns a result wrapper, and valeur() takes the store out of it. The store
    // must exist before the bridge because the bridge is built on a reference to it.
    magasin = std::move(Magasin::ouvrir(dossier.chemin() / "donnees", environnement)).valeur();
    // Port 0 here is never used as an address: every request goes to pont->port(), which reports
    // the port the bridge actually listens on.
    pont = std::make_unique<Pont>(
        *magasin, environnement,
        OptionsPont{dossier.chemin() / "donnees", dossier.chemin() / "Documents", 0, {}, {}, {}});
    // The structure's signataireNom is stored with the owner. The locked-PC test reads it back
    // after unlocking to show the structure returns.
    const auto r = commande("creer_proprietaire",
                            R"({"identifiant": "Patron", "pin": "123456", "structure": {"signataireNom": "Jean"}})");
    ASSERT_EQ(r.code, 200) << r.corps;
  }

  test::ReponseLue commande(const std::string& nom, const std::string& corps) {
    const std::string requete =
        "POST /hote/" + nom + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(pont->port()) +
        "\r\nX-Tavrin-Jeton: " + pont->jeton() +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps;
    return test::lireReponse(test::envoyerBrut(pont->port(), requete));
  }
  // Expects 200 and returns the body as an object. If the body is not a JSON object it returns an
  // empty object, so the EXPECT above reports the failure and later lookups fail inside the test.
  json::object resultat(const std::string& nom, const json::object& arguments) {
    const auto r = commande(nom, json::serialize(arguments));
    EXPECT_EQ(r.code, 200) << nom << " " << r.corps;
    const auto lu = lireJson(r.corps);
    return lu && lu->is_object() ? lu->get_object() : json::object{};
  }
  // Expects a refusal and returns the text under "erreur". If there is none it returns the raw
  // body, so an unexpected reply still shows in the comparison.
  std::string refus(const std::string& nom, const json::object& arguments) {
    const auto r = commande(nom, json::serialize(arguments));
    EXPECT_NE(r.code, 200) << nom << " " << r.corps;
    const auto lu = lireJson(r.corps);
    return lu && lu->is_object() && lu->get_object().contains("erreur") ? std::string(lu->at("erreur").as_string())
                                                                        : r.corps;
  }
  // Creates a collaborator with fixed details; only the identifier and the role vary. The phone
  // number is padded with spaces to show that it is stored trimmed. The base ends in a slash, and
  // the invitation link is built from it without a doubled slash.
  json::object creer(std::string_view identifiant, std::string_view role = "operateur") {
    return resultat("creer_collaborateur", {{"nom_complet", "Awa Diallo"},
                                            {"identifiant", identifiant},
                                            {"mot_de_passe", "secret1"},
                                            {"pin", "246810"},
                                            {"role", role},
                                            {"telephone_whatsapp", " +242 06 123 "},
                                            {"base", "http://127.0.0.1:47819/"}});
  }
  // Reads the account straight from the store, past the bridge, so the salt and hashes the page
  // never sees can be checked. The comparison is exact. An unmatched identifier gives an empty
  // object.
  json::object compteStocke(std::string_view identifiant) {
    const json::array comptes = magasin->lireComptes().valeur();
    for (const json::value& c : comptes) {
      if (c.at("identifiant").as_string() == identifiant) return c.get_object();
    }
    return {};
  }
  // Returns the actions of up to 100 journal entries in the order lireJournal gives them, which
  // the revoke test shows to be newest first.
  std::vector<std::string> actionsDuJournal() {
    std::vector<std::string> actions;
    const json::array entrees = magasin->lireJournal(100).valeur();
    for (const json::value& e : entrees) actions.emplace_back(e.at("action").as_string().c_str());
    return actions;
  }

  test::DossierTemporaire dossier;
  test::EnvironnementFictif environnement;
  // Declared before pont, so the bridge is destroyed first while the store it references still
  // exists. Keep this order.
  std::unique_ptr<Magasin> magasin;
  std::unique_ptr<Pont> pont;
};

// Each team command, sent by a role that does not manage the team, must get 403 with the role
// message and change nothing.
TEST_F(EquipeTest, SeulUnRoleQuiGereLEquipeEnvoieLesCommandes) {
  // Fixes the next draw so the invitation created for awa gets code 000055. The
  // verifier_invitation call below names that real code.
  environnement.tirer(55);
  const std::string id(creer("awa").at("compte").at("id").as_string());
  // Well-formed calls, so that only the role can be what refuses them.
  const std::pair<const char*, json::object> appels[] = {
      {"lire_equipe", {}},
      {"creer_collaborateur",
       {{"nom_complet", "Kofi"},
        {"identifiant", "kofi2"},
        {"mot_de_passe", "secret1"},
        {"pin", "135790"},
        {"role", "gestionnaire"},
        {"base", "http://h"}}},
      {"renouveler_invitation", {{"id", id}, {"base", "http://h"}}},
      {"verifier_invitation", {{"code", "000055"}}},
      {"basculer_collaborateur", {{"id", id}}},
      {"qr_code_invitation", {{"texte", "http://h"}}},
  };
  // "Proprietaire" with a capital is refused like the other roles, so only the exact owner role
  // passes the check.
  for (const char* role : {"gestionnaire", "operateur", "lecteur", "Proprietaire"}) {
    // connecter swaps the signed-in identity directly, without a PIN, for the calls that follow.
    pont->connecter(json::object{{"identifiant", "kofi"}, {"role", role}});
    for (const auto& [nom, arguments] : appels) {
      const auto r = commande(nom, json::serialize(arguments));
      EXPECT_EQ(r.code, 403) << role << " " << nom;
      EXPECT_NE(r.corps.find("Votre rôle ne permet pas de gérer l'équipe."), std::string::npos) << r.corps;
    }
  }
  // Still two accounts, the owner and awa: the refused creer_collaborateur added nobody, the
  // refused toggle left awa active, and the refused renewal and check left the only invitation
  // "active".
  EXPECT_EQ(magasin->lireComptes()->size(), 2u);
  EXPECT_EQ(compteStocke("awa").at("actif"), true);
  EXPECT_EQ(magasin->lireMeta("invitations_equipe").valeur()->as_array().at(0).at("statut"), "active");
}

// Checks creer_collaborateur's input validation, then the stored account, the secrets kept out of
// the page's answers, the invitation and the journal.
TEST_F(EquipeTest, CreationControlesEtCompteRange) {
  // Every fault in name, identifier, password or PIN gets this one combined message.
  const std::string combine =
      "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 "
      "chiffres.";
  // A valid base: "secret" has exactly 6 characters, the minimum length. Each case below changes
  // one key.
  const json::object base{{"nom_complet", "Awa"}, {"identifiant", "awa"}, {"mot_de_passe", "secret"},
                          {"pin", "246810"},      {"role", "lecteur"},    {"base", "http://h"}};
  auto avec = [&](std::string_view cle, std::string_view valeur) {
    json::object a = base;
    a[cle] = valeur;
    return a;
  };
  // Blank name or identifier after trimming. A password of 5 characters, one short. A PIN of 5
  // digits, or of 6 characters that are not all digits. The owner role. "PATRON", which matches
  // the owner's "Patron" when case is ignored.
  const std::pair<json::object, std::string> cas[] = {
      {avec("nom_complet", "  "), combine},
      {avec("identifiant", " "), combine},
      {avec("mot_de_passe", "12345"), combine},
      {avec("pin", "24681"), combine},
      {avec("pin", "24681a"), combine},
      // The page offers three roles; a second owner must not come in through the bridge.
      {avec("role", "proprietaire"), "Rôle inconnu : choisissez Gestionnaire, Opérateur ou Lecteur."},
      {avec("identifiant", "PATRON"), "Cet identifiant existe déjà sur cet appareil."},
  };
  for (const auto& [arguments, message] : cas) EXPECT_EQ(refus("creer_collaborateur", arguments), message);
  // Only the owner's account exists: every refused case left the accounts as they were.
  EXPECT_EQ(magasin->lireComptes()->size(), 1u);

  // The next invitation gets code 000007, shown zero-padded to 6 digits in the message.
  environnement.tirer(7);
  // "Awa " is stored as "awa", so trimming and lower case apply. The next line's "AWA" is then
  // refused as a duplicate.
  const json::object cree = creer("Awa ");
  EXPECT_EQ(cree.at("message"),
            "Collaborateur créé (premier accès protégé). Invitation 000007 valable 15 minutes prête.");
  EXPECT_EQ(refus("creer_collaborateur", avec("identifiant", "AWA")), "Cet identifiant existe déjà sur cet appareil.");

  const json::object compte = compteStocke("awa");
  EXPECT_EQ(compte.at("nom_affiche"), "awa");
  EXPECT_EQ(compte.at("nom_complet"), "Awa Diallo");
  EXPECT_EQ(compte.at("role"), "operateur");
  EXPECT_EQ(compte.at("actif"), true);
  EXPECT_EQ(compte.at("premier_acces"), true);
  EXPECT_EQ(compte.at("telephone_whatsapp"), "+242 06 123");
  const std::string sel(compte.at("sel_hex").as_string());
  // The PIN and the password are both hashed with the same stored salt.
  EXPECT_EQ(compte.at("pin_hash_hex").as_string(), hacherSecret("246810", sel));
  EXPECT_EQ(compte.at("mot_de_passe_hash_hex").as_string(), hacherSecret("secret1", sel));
  // What goes back to the page carries no salt and no hash.
  const json::object equipe = resultat("lire_equipe", {});
  for (const char* secret : {"sel_hex", "pin_hash_hex", "mot_de_passe_hash_hex"}) {
    EXPECT_FALSE(cree.at("compte").as_object().contains(secret)) << secret;
    for (const json::value& c : equipe.at("comptes").as_array()) EXPECT_FALSE(c.as_object().contains(secret)) << secret;
  }
  const json::object& invitation = cree.at("invitation").as_object();
  // The link joins the base's trailing slash to "rejoindre-equipe?invite=" and the code.
  EXPECT_EQ(invitation.at("lien_local"), "http://127.0.0.1:47819/rejoindre-equipe?invite=000007");
  EXPECT_EQ(invitation.at("collaborateur_id"), compte.at("id"));
  // lireJournal(1) gives the newest entry, and its author is the owner who created the account.
  const json::object journal = magasin->lireJournal(1)->at(0).as_object();
  EXPECT_EQ(journal.at("action"), "AJOUT_COLLABORATEUR");
  EXPECT_EQ(journal.at("utilisateur"), "Patron");
}

// Checks that the invitation list keeps 30 entries, newest first, and how verifying a code
// consumes it, refuses reuse and honours the 15-minute expiry.
TEST_F(EquipeTest, TrenteInvitationsEtVerificationDUnCode) {
  environnement.tirer(100);
  const json::object cree = creer("awa");
  const std::string id(cree.at("compte").at("id").as_string());
  // The creation gave 000100, and these 30 renewals give 000101 to 000130. That makes 31
  // invitations, so the list keeps 000130 down to 000101 and drops 000100.
  for (std::uint32_t i = 101; i <= 130; ++i) {
    environnement.tirer(i);
    resultat("renouveler_invitation", {{"id", id}, {"base", "http://h"}});
  }
  const json::array invitations = resultat("lire_equipe", {}).at("invitations").as_array();
  ASSERT_EQ(invitations.size(), 30u);
  EXPECT_EQ(invitations.front().at("code"), "000130");
  EXPECT_EQ(invitations.back().at("code"), "000101");
  // The first invitation fell out of the list: its code is no longer known here.
  EXPECT_EQ(refus("verifier_invitation", {{"code", "000100"}}),
            "Aucun code d'invitation correspondant trouvé sur cet appareil maître.");
  // A 5-digit code is refused for its format before any lookup.
  EXPECT_EQ(refus("verifier_invitation", {{"code", "12345"}}), "Saisissez le code d'invitation à 6 chiffres.");

  // The spaces around the code are trimmed before the lookup.
  const json::object verifie = resultat("verifier_invitation", {{"code", " 000101 "}});
  EXPECT_EQ(verifie.at("message"),
            "Invitation 000101 vérifiée et validée pour Awa Diallo (awa). Ce collaborateur peut se connecter.");
  // The back of the list is 000101, now marked consumed.
  EXPECT_EQ(verifie.at("invitations").as_array().back().at("statut"), "consommee");
  EXPECT_EQ(refus("verifier_invitation", {{"code", "000101"}}), "Cette invitation a déjà été utilisée.");
  // The validation is logged under the collaborator, not the owner who is signed in.
  const json::object journal = magasin->lireJournal(1)->at(0).as_object();
  EXPECT_EQ(journal.at("action"), "INVITATION_VALIDEE");
  EXPECT_EQ(journal.at("utilisateur"), "awa");

  // Earlier invitations of the same collaborator stay valid until their own expiry, and not a moment longer.
  environnement.avancer(900'000);
  // All the invitations were issued at the same instant. At exactly 900 000 ms, which is 15
  // minutes, 000102 is still accepted, so consuming 000101 did not cancel the collaborator's other
  // codes. The list still holds 30 entries.
  EXPECT_EQ(resultat("verifier_invitation", {{"code", "000102"}}).at("invitations").as_array().size(), 30u);
  // One millisecond more and 000103 is expired, so the bound is inclusive at 900 000 ms.
  environnement.avancer(1);
  EXPECT_EQ(refus("verifier_invitation", {{"code", "000103"}}),
            "Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.");
}

// A locked PC tells its lock screen whom to propose, and nothing about the team, its invitation
// codes, the business or the drafts of its forms; signed in again, everything is back.
TEST_F(EquipeTest, UnPcVerrouilleNeMontreQueLesIdentifiants) {
  // The code becomes "424242". Its digits contain "242", as the phone number "+242 06 123" does,
  // so the check for "242" below covers both.
  environnement.tirer(424242);
  const std::string code(creer("awa").at("invitation").at("code").as_string());
  // A draft of a form, holding client data, is saved as a device preference before locking.
  resultat("ecrire_preference", {{"cle", "tavrin-draft-module1-op"}, {"valeur", {{"client_nom", "Mme Essomba"}}}});
  resultat("ecrire_preference", {{"cle", "tavrin-theme"}, {"valeur", "sombre"}});
  ASSERT_EQ(commande("verrouiller", "{}").code, 200);
  // While locked, lire_preferences still gives the theme but not the draft.
  const std::string preferences = commande("lire_preferences", "{}").corps;
  EXPECT_EQ(preferences.find("Essomba"), std::string::npos);
  EXPECT_NE(preferences.find("sombre"), std::string::npos);
  // etat_demarrage answers while locked, because the lock screen needs the list of identifiers.
  const auto avant = commande("etat_demarrage", "{}");
  ASSERT_EQ(avant.code, 200) << avant.corps;
  EXPECT_EQ(avant.corps.find(code), std::string::npos);
  EXPECT_EQ(avant.corps.find("242"), std::string::npos);
  // No role leaks: "operateur" appears nowhere in the body.
  EXPECT_EQ(avant.corps.find("operateur"), std::string::npos);
  const json::object etat = lireJson(avant.corps)->as_object();
  ASSERT_EQ(etat.at("comptes").as_array().size(), 2u);
  // Each account exposes only identifiant, nom_complet and actif.
  for (const json::value& compte : etat.at("comptes").as_array()) {
    for (const auto& membre : compte.as_object()) {
      EXPECT_TRUE(membre.key() == "identifiant" || membre.key() == "nom_complet" || membre.key() == "actif")
          << membre.key();
    }
  }
  EXPECT_TRUE(etat.at("invitations").as_array().empty());
  // The business structure is null while locked.
  EXPECT_TRUE(etat.at("structure").is_null());

  // Unlocking as the owner restores the invitations, the structure, the roles and the draft.
  ASSERT_EQ(commande("deverrouiller", R"({"identifiant": "Patron", "pin": "123456"})").code, 200);
  const json::object apres = resultat("etat_demarrage", {});
  EXPECT_EQ(apres.at("invitations").as_array().size(), 1u);
  EXPECT_EQ(apres.at("structure").at("signataireNom"), "Jean");
  // Index 1 is the collaborator; the owner comes first.
  EXPECT_EQ(apres.at("comptes").as_array().at(1).at("role"), "operateur");
  EXPECT_NE(commande("lire_preferences", "{}").corps.find("Essomba"), std::string::npos);
}

// basculer_collaborateur toggles an account between revoked and active, keeps the account's other
// fields, refuses the owner, and journals each toggle.
TEST_F(EquipeTest, RevoquerReactiverJamaisLeProprietaire) {
  const json::object cree = creer("awa", "gestionnaire");
  const std::string id(cree.at("compte").at("id").as_string());
  // A phone changed the salt and hashes meanwhile: revoking lays only the flag over them.
  ASSERT_TRUE(magasin->fusionnerCompte(id, {{"sel_hex", "00"}, {"premier_acces", false}}).ok());

  // The first toggle revokes, since the account was active.
  EXPECT_EQ(resultat("basculer_collaborateur", {{"id", id}}).at("message"), "Accès de awa révoqué immédiatement.");
  json::object compte = compteStocke("awa");
  EXPECT_EQ(compte.at("actif"), false);
  EXPECT_EQ(compte.at("sel_hex"), "00");
  EXPECT_EQ(compte.at("premier_acces"), false);
  // A revoked account gets no new invitation.
  EXPECT_EQ(refus("renouveler_invitation", {{"id", id}, {"base", "http://h"}}),
            "Ce compte a été révoqué par le Propriétaire.");

  // The same command again reactivates.
  EXPECT_EQ(resultat("basculer_collaborateur", {{"id", id}}).at("message"), "Compte awa réactivé.");
  EXPECT_EQ(compteStocke("awa").at("actif"), true);

  const std::string proprietaire(compteStocke("Patron").at("id").as_string());
  EXPECT_EQ(refus("basculer_collaborateur", {{"id", proprietaire}}),
            "Le compte Propriétaire ne peut pas être révoqué.");
  // The owner is not found among the collaborators, so no invitation can be renewed for it.
  EXPECT_EQ(refus("renouveler_invitation", {{"id", proprietaire}, {"base", "http://h"}}),
            "Collaborateur introuvable sur cet appareil.");
  EXPECT_EQ(compteStocke("Patron").at("actif"), true);

  // The journal is newest first: the reactivation comes before the revocation.
  const std::vector<std::string> actions = actionsDuJournal();
  ASSERT_GE(actions.size(), 2u);
  EXPECT_EQ(actions[0], "REACTIVATION_COLLAB");
  EXPECT_EQ(actions[1], "REVOCATION_COLLAB");
}

// Checks the QR version chosen for each byte length, the size and layout of the SVG drawing, and
// the cut at 192 bytes.
TEST(CodeQr, VersionMargeEtDessin) {
  struct Cas {
    std::size_t octets;
    int version;
  };
  // Byte-mode capacities at level L: 17, 32, 53 … 192 bytes for versions 1, 2, 3 … 8.
  const Cas cas[] = {{17, 1}, {18, 2}, {53, 3}, {54, 4}, {192, 8}, {500, 8}};
  for (const Cas& c : cas) {
    const CodeQr qr = codeQrSvg(std::string(c.octets, 'a'));
    EXPECT_EQ(qr.version, c.version) << c.octets;
    // A side of 17 + 4 × version modules, e.g. 21 for version 1 and 49 for version 8.
    EXPECT_EQ(qr.taille, 17 + 4 * c.version) << c.octets;
  }
  // This 56-byte link needs version 4, so 33 modules per side. With a 4-module quiet zone on each
  // side that gives 33 + 8 = 41, the viewBox, drawn at 200 px.
  const CodeQr qr = codeQrSvg("http://192.168.1.10:47820/rejoindre-equipe?invite=000042");
  ASSERT_EQ(qr.version, 4);  // 56 bytes: one more than version 3 holds
  EXPECT_EQ(
      qr.svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\" viewBox=\"0 0 41 41\"", 0),
      0u);
  EXPECT_NE(qr.svg.find("<rect width=\"41\" height=\"41\" fill=\"#FFFFFF\"/>"), std::string::npos);
  // One unit square per dark module, all inside the symbol: the 4-module quiet zone stays empty.
  const std::regex carre("M(\\d+),(\\d+)h1v1h-1z");
  int carres = 0;
  bool hautGauche = false;
  for (auto it = std::sregex_iterator(qr.svg.begin(), qr.svg.end(), carre); it != std::sregex_iterator(); ++it) {
    const int x = std::stoi((*it)[1]), y = std::stoi((*it)[2]);
    // The symbol spans 4 to 36 on both axes, because 4 + 33 = 37.
    EXPECT_TRUE(x >= 4 && x < 37 && y >= 4 && y < 37) << x << "," << y;
    hautGauche = hautGauche || (x == 4 && y == 4);  // corner of the top-left finder pattern
    ++carres;
  }
  EXPECT_TRUE(hautGauche);
  // A finder pattern has 7 × 7 = 49 modules, 16 of them in its light ring, so 33 are dark. Three
  // finders make 99, and the drawing must hold strictly more.
  EXPECT_GT(carres, 3 * 49 - 3 * 16);  // at least the three finder patterns' dark modules
  // Dark modules use this fill, over the white background rect.
  EXPECT_NE(qr.svg.find("fill=\"#111318\""), std::string::npos);
  // Past 192 bytes only the first 192 are encoded: the drawing is that of the cut link.
  EXPECT_EQ(codeQrSvg(std::string(192, 'b') + "suite").svg, codeQrSvg(std::string(192, 'b')).svg);
}

}  // namespace
}  // namespace tavrin
