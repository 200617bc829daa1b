// The LAN server driven as the phones drive it: raw HTTP on loopback, a clock the test moves.

#include "lan/banc_wifi.hpp"
#include "store/enveloppe.hpp"

#include "commun/contenu.hpp"
#include "commun/crypto.hpp"
#include "commun/enfant.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <boost/asio.hpp>

#include <filesystem>
#include <fstream>
#include <tuple>
#include <vector>

namespace tavrin::test {
namespace {

constexpr std::string_view table = "depots_tickets_linge";

std::int64_t versionDe(const json::object& reponse, std::string_view membre = "record") {
  return reponse.at(membre).as_object().at("version_enregistrement").as_int64();
}

TEST(ServeurWifi, VersionsConflitsEtForcage) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  // Two edits started from version 1 of a new record: the second is a conflict, then forced.
  EXPECT_EQ(versionDe(banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-1", "n1"), jeton)), 1);
  EXPECT_EQ(versionDe(banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-2", "n1", 1), jeton)), 2);
  const json::object conflit = banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-3", "n1", 1), jeton, 409);
  EXPECT_EQ(conflit.at("conflit"), true);
  EXPECT_EQ(conflit.at("erreur"), "Conflit de version : cette fiche a été modifiée ailleurs.");
  EXPECT_EQ(versionDe(conflit, "current"), 2);
  EXPECT_EQ(versionDe(banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-3", "n1", 1, true), jeton)), 3);
  // t1 is stored in version 5: no base, then a base ahead of it.
  EXPECT_EQ(versionDe(banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-4", "t1"), jeton)), 6);
  const json::object apres = banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-5", "t1", 7), jeton);
  EXPECT_EQ(versionDe(apres), 8);
  EXPECT_EQ(apres.at("record").as_object().at("cree_le"), "2026-12-01T08:00:00.000Z");
  EXPECT_EQ(apres.at("record").as_object().at("est_formation"), false);

  // The same change twice: answered, nothing changes.
  const std::int64_t revision = apres.at("revision").to_number<std::int64_t>();
  const json::object encore = banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-5", "t1", 7), jeton);
  EXPECT_EQ(encore.at("idempotent"), true);
  EXPECT_EQ(encore.at("revision").to_number<std::int64_t>(), revision);

  // An edit made before the record's deletion is a conflict that shows the deletion; the record comes
  // back, without its tombstone, only when the person insists.
  const json::object suppression{{"type", "delete"}, {"table", table}, {"op_uuid", "op-6"}, {"id", "n1"}};
  banc.envoyerJson("POST", "/api/wifi/mutate", suppression, jeton);
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton).at("tombstones").as_array().size(), 1U);
  const json::object refus = banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-7", "n1", 3), jeton, 409);
  EXPECT_EQ(refus.at("erreur"), "Conflit : cette fiche a été supprimée sur l'appareil maître.");
  EXPECT_EQ(refus.at("supprimee"), true);
  EXPECT_EQ(refus.at("current").at("deleted_at"), "2026-12-13T00:00:00.000Z");
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton).at("tombstones").as_array().size(), 1U);
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-7", "n1", 3, true), jeton);
  EXPECT_TRUE(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton).at("tombstones").as_array().empty());

  // A deletion then a creation under the same id (no base version) leaves no tombstone.
  json::object encoreSupprimee = suppression;
  encoreSupprimee["op_uuid"] = "op-8";
  banc.envoyerJson("POST", "/api/wifi/mutate", encoreSupprimee, jeton);
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-9", "n1"), jeton);
  EXPECT_TRUE(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton).at("tombstones").as_array().empty());
}

TEST(ServeurWifi, RefusDesChangements) {
  BancWifi banc;
  const std::string gestionnaire = banc.connecter();
  const std::string operateur = banc.connecter("lea");
  const std::string lecteur = banc.connecter("paul");
  const json::object suppression{{"type", "delete"}, {"table", table}, {"op_uuid", "s1"}, {"id", "t1"}};
  struct Cas {
    std::string jeton;
    json::object corps;
    int code;
    std::string erreur;
  };
  const std::vector<Cas> cas = {
      {lecteur, ecriture("r1", "x"), 403, "Rôle Lecteur : accès strictement en lecture seule."},
      {operateur, suppression, 403, "Rôle Opérateur : suppression réservée au Gestionnaire ou au Propriétaire."},
      {gestionnaire, {{"type", "upsert"}, {"table", table}}, 400, "Paramètres de mutation incomplets (table/op_uuid)."},
      {gestionnaire, {{"type", "renommer"}, {"table", table}, {"op_uuid", "r2"}}, 400, "Type de mutation inconnu."},
      {gestionnaire,
       {{"type", "delete"}, {"table", table}, {"op_uuid", "r3"}},
       400,
       "Identifiant à supprimer manquant."},
      {gestionnaire, {{"type", "upsert"}, {"table", table}, {"op_uuid", "r4"}}, 400, "Enregistrement manquant."},
      {gestionnaire,
       {{"type", "upsert"}, {"table", table}, {"op_uuid", "r5"}, {"record", {{"id", ""}}}},
       400,
       "Identifiant d'enregistrement manquant."},
      // The price list is changed by those who may delete: an operator's new price is refused.
      {operateur,
       {{"type", "upsert"}, {"table", "tarifs_articles"}, {"op_uuid", "r8"}, {"record", {{"id", "t9"}, {"prix", 1}}}},
       403,
       "Rôle Opérateur : la modification des « Tarifs » est réservée au Gestionnaire ou au Propriétaire."},
      // Only the registers' tables: not the accounts, not a table of one's own invention.
      {gestionnaire,
       {{"type", "upsert"}, {"table", "comptes"}, {"op_uuid", "r6"}, {"record", {{"id", "c1"}}}},
       400,
       "Table inconnue : seules les fiches des registres se modifient depuis un appareil collaborateur."},
      // Every phone's copy holds each record whole: one of a megabyte would weigh on all of them.
      {gestionnaire,
       {{"type", "upsert"},
        {"table", table},
        {"op_uuid", "r7"},
        {"record", {{"id", "lourde"}, {"observations", std::string(maxOctetsFiche, 'x')}}}},
       413,
       "Fiche trop volumineuse (plus de 64 Ko) : raccourcissez ses textes."},
  };
  for (const Cas& c : cas) {
    const json::object reponse = banc.envoyerJson("POST", "/api/wifi/mutate", c.corps, c.jeton, c.code);
    EXPECT_EQ(reponse.at("erreur").as_string(), c.erreur);
  }
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, gestionnaire).at("tables").as_object().size(), 1U);
  const json::object prix{
      {"type", "upsert"}, {"table", "tarifs_articles"}, {"op_uuid", "r9"}, {"record", {{"id", "t9"}, {"prix", 1}}}};
  EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/mutate", prix, gestionnaire).at("ok"), true);
}

TEST(ServeurWifi, LaFileSurvitAuxCopiesEtSeRemetUneFois) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-1", "n1"), jeton);
  // A copy pushed before the principal applied the change still shows it.
  {
    std::lock_guard verrou(banc.runtime->verrou);
    lan::appliquerSnapshot(banc.runtime->etat, snapshotBoutique(banc.horloge.maintenantMs()));
  }
  const json::array fiches = banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton).at("tables").at(table).as_array();
  ASSERT_EQ(fiches.size(), 2U);
  EXPECT_EQ(fiches[1].at("id"), "n1");

  const json::object premier = banc.tirer();
  ASSERT_EQ(premier.at("mutations").as_array().size(), 1U);
  EXPECT_EQ(premier.at("mutations").at(0).at("utilisateur"), "Moussa");
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
  // Pulled, it is the principal's now: its next copy decides, the old change is not replayed over it.
  {
    std::lock_guard verrou(banc.runtime->verrou);
    lan::appliquerSnapshot(banc.runtime->etat, snapshotBoutique(banc.horloge.maintenantMs()));
  }
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton).at("tables").at(table).as_array().size(), 1U);
  // Confirmed, it leaves the state file; unconfirmed, it would come back after a restart.
  std::lock_guard verrou(banc.runtime->verrou);
  EXPECT_EQ(lan::confirmerMutations(banc.runtime->etat, {"op-1"}), 1U);
  EXPECT_TRUE(banc.runtime->etat.mutations.empty());
}

TEST(ServeurWifi, SessionsInactiviteExpirationEtRevocation) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const std::string autre = banc.connecter("moussa", pinMoussa, "Tablette");
  EXPECT_NE(jeton, autre);
  EXPECT_EQ(jeton.size(), 64U);

  banc.horloge.avancer(300'000);
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);  // exactly 5 minutes idle: still valid
  banc.horloge.avancer(300'001);
  // Idle too long: locked, not closed; every route refuses it alike until its PIN.
  const json::object verrouillee = banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton, 401);
  EXPECT_EQ(verrouillee.at("erreur"), "Session verrouillée après 5 minutes d'inactivité : saisissez votre code PIN.");
  EXPECT_EQ(verrouillee.at("verrouillee"), true);
  EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("v1", "v1"), jeton, 401).at("verrouillee"), true);
  banc.envoyerJson("POST", "/api/wifi/logout", {}, jeton);
  banc.envoyerJson("POST", "/api/wifi/logout", {}, autre);
  EXPECT_FALSE(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton, 401).contains("verrouillee"));

  // Signing out one device leaves the other; the status lists only valid sessions.
  const std::string un = banc.connecter();
  const std::string deux = banc.connecter("moussa", pinMoussa, "Tablette");
  banc.envoyerJson("POST", "/api/wifi/logout", {}, un);
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, un, 401);
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, deux);
  {
    std::lock_guard verrou(banc.runtime->verrou);
    const json::object etat = lan::etatServeur(banc.runtime->etat, true, banc.horloge.maintenantMs());
    ASSERT_EQ(etat.at("sessions").as_array().size(), 1U);
    // Shown by an identifier, never by the token that would let the page act as the phone.
    const json::object session = etat.at("sessions").at(0).as_object();
    EXPECT_EQ(session.at("session").as_string(), sha256Hex(deux).substr(0, 16));
    EXPECT_FALSE(session.contains("token"));
    EXPECT_FALSE(session.contains("jeton_sha256"));
    EXPECT_EQ(json::serialize(etat).find(deux), std::string::npos);
    EXPECT_EQ(etat.at("url_base").as_string(), "http://" + banc.runtime->etat.ip + ":" + std::to_string(banc.port));
  }

  // A copy in which the account is inactive revokes its sessions at once.
  json::object snapshot = snapshotBoutique(banc.horloge.maintenantMs());
  snapshot["comptes"].as_array()[0].as_object()["actif"] = false;
  {
    std::lock_guard verrou(banc.runtime->verrou);
    lan::appliquerSnapshot(banc.runtime->etat, snapshot);
  }
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, deux, 401).at("erreur"),
            "Session révoquée par le Propriétaire.");

  // 24 hours after sign-in, however active.
  const std::string lea = banc.connecter("lea");
  for (int i = 0; i < 288; ++i) {
    banc.horloge.avancer(299'999);
    std::lock_guard verrou(banc.runtime->verrou);
    ASSERT_TRUE(lan::validerSession(banc.runtime->etat, lea, banc.horloge.maintenantMs()));
  }
  banc.horloge.avancer(289);  // 24 hours and 1 ms after sign-in
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, lea, 401).at("erreur"),
            "Session expirée (durée maximale de 24 heures atteinte).");
}

// A phone left idle locks; the collaborator's PIN, checked here, opens it again within the session's
// 24 hours, slowed like a sign-in; a revoked account or a closed session goes back to sign-in.
TEST(ServeurWifi, UnTelephoneVerrouilleSeRouvreParSonPin) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const json::object juste{{"pin_hash_hex", pinMoussa}};
  const json::object faux{{"pin_hash_hex", pinAwa}};
  banc.envoyerJson("POST", "/api/wifi/verrouiller", {}, jeton);
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton, 401).at("verrouillee"), true);
  // The lock holds across a restart of the PC.
  banc.redemarrer();
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton, 401).at("verrouillee"), true);

  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/deverrouiller", faux, jeton, 401).at("erreur"),
              "Code PIN incorrect.");
  }
  EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/deverrouiller", juste, jeton, 429).at("erreur"),
            "Trop de tentatives. Réessayez dans 30 secondes.");
  banc.horloge.avancer(30'000);
  const json::object ouverte = banc.envoyerJson("POST", "/api/wifi/deverrouiller", juste, jeton);
  EXPECT_EQ(ouverte.at("compte").at("identifiant"), "Moussa");
  EXPECT_FALSE(ouverte.at("compte").as_object().contains("pin_hash_hex"));
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);

  // Idle again past 5 minutes, then opened by the PIN without signing in.
  banc.horloge.avancer(300'001);
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton, 401);
  banc.envoyerJson("POST", "/api/wifi/deverrouiller", juste, jeton);

  // Ten wrong PINs on one session close it, from whatever addresses they came.
  const std::string vole = banc.connecter("paul");
  banc.envoyerJson("POST", "/api/wifi/verrouiller", {}, vole);
  for (int i = 0; i < 9; ++i) {
    const std::string source = "127.0.5." + std::to_string(i + 1);
    const std::string corps = json::serialize(json::object{{"pin_hash_hex", std::string(64, 'f')}});
    const test::ReponseLue r = lireReponse(
        envoyerBrut(banc.port,
                    "POST /api/wifi/deverrouiller HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc.port) +
                        "\r\nAuthorization: Bearer " + vole + "\r\nContent-Length: " + std::to_string(corps.size()) +
                        "\r\n\r\n" + corps,
                    source));
    EXPECT_EQ(r.code, 401) << r.corps;
  }
  const json::object ferme =
      banc.envoyerJson("POST", "/api/wifi/deverrouiller", {{"pin_hash_hex", std::string(64, 'f')}}, vole, 401);
  EXPECT_FALSE(ferme.contains("verrouillee"));
  EXPECT_FALSE(banc.envoyerJson("POST", "/api/wifi/deverrouiller", juste, vole, 401).contains("verrouillee"));

  // Past its 24 hours the PIN opens nothing: back to sign-in.
  banc.horloge.avancer(lan::dureeSessionMs);
  EXPECT_FALSE(banc.envoyerJson("POST", "/api/wifi/deverrouiller", juste, jeton, 401).contains("verrouillee"));

  // A revoked account neither.
  const std::string lea = banc.connecter("lea");
  banc.envoyerJson("POST", "/api/wifi/verrouiller", {}, lea);
  json::object snapshot = snapshotBoutique(banc.horloge.maintenantMs());
  for (json::value& c : snapshot["comptes"].as_array()) {
    if (c.at("identifiant") == "lea") c.as_object()["actif"] = false;
  }
  {
    std::lock_guard verrou(banc.runtime->verrou);
    lan::appliquerSnapshot(banc.runtime->etat, snapshot);
  }
  const json::object refus =
      banc.envoyerJson("POST", "/api/wifi/deverrouiller", {{"pin_hash_hex", pinMoussa}}, lea, 401);
  EXPECT_FALSE(refus.contains("verrouillee"));  // the revocation closed the session: back to sign-in
}

// Signing in again and again keeps a few sessions per account, the oldest closed first, so the
// state file keeps its size; a sign-out that ends nothing leaves the file alone.
TEST(ServeurWifi, LesSessionsDUnCompteSontBornees) {
  BancWifi banc;
  std::vector<std::string> jetons;
  for (std::size_t i = 0; i < lan::sessionsParCompteMax + 2; ++i) jetons.push_back(banc.connecter());
  const std::string lea = banc.connecter("lea");
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jetons[i], 401).at("erreur"),
              "Session fermée : ce compte s'est connecté depuis sur d'autres appareils.");
  }
  for (std::size_t i = 2; i < jetons.size(); ++i) banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jetons[i]);
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, lea);
  {
    std::lock_guard verrou(banc.runtime->verrou);
    const json::object etat = lan::etatServeur(banc.runtime->etat, true, banc.horloge.maintenantMs());
    EXPECT_EQ(etat.at("sessions").as_array().size(), lan::sessionsParCompteMax + 1);
  }

  const std::filesystem::path fichier = *banc.runtime->fichierEtat();
  const auto ecrit = std::filesystem::last_write_time(fichier);
  const std::string contenu = lireTexte(fichier);
  banc.envoyerJson("POST", "/api/wifi/logout", {});
  banc.envoyerJson("POST", "/api/wifi/logout", {}, jetons[0]);
  EXPECT_EQ(std::filesystem::last_write_time(fichier), ecrit);
  banc.envoyerJson("POST", "/api/wifi/logout", {}, lea);
  EXPECT_NE(lireTexte(fichier), contenu);
}

// The owner's account, whose only secret is a 6-digit PIN, does not sign in over the Wi-Fi.
TEST(ServeurWifi, LeProprietaireNeSeConnectePasDepuisUnTelephone) {
  BancWifi banc;
  json::object snapshot = snapshotBoutique(banc.horloge.maintenantMs());
  snapshot["comptes"].as_array()[4].as_object()["role"] = "proprietaire";
  {
    std::lock_guard verrou(banc.runtime->verrou);
    lan::appliquerSnapshot(banc.runtime->etat, snapshot);
  }
  const json::object refus =
      banc.envoyerJson("POST", "/api/wifi/login", {{"identifiant", "awa"}, {"pin_hash_hex", pinAwa}}, {}, 403);
  EXPECT_EQ(refus.at("erreur"),
            "Le compte Propriétaire s'ouvre sur le PC principal. Sur un téléphone, connectez-vous avec un compte "
            "collaborateur.");
  EXPECT_EQ(json::serialize(refus).find("token"), std::string::npos);
}

TEST(ServeurWifi, UneSessionSeRevoqueParSonJetonSonEmpreinteOuSonIdentifiant) {
  const std::string jeton(64, 'e');
  const std::string empreinte = sha256Hex(jeton);
  const std::pair<std::string, std::size_t> cas[] = {
      {jeton, 1},
      {empreinte, 1},
      {empreinte.substr(0, 16), 1},
      {empreinte.substr(0, 15), 0},  // too short to name one session
      {"0123456789abcdef", 0},
      {"", 0},
  };
  for (const auto& [designation, revoquees] : cas) {
    lan::EtatWifi etat;
    etat.sessions.push_back({{"jeton_sha256", empreinte}, {"revoquee", false}});
    EXPECT_EQ(lan::revoquerSession(etat, designation), revoquees) << designation;
    EXPECT_EQ(etat.sessions[0].at("revoquee"), revoquees == 1) << designation;
  }
}

TEST(ServeurWifi, LeRedemarrageRestaureLesSessionsSansGarderLesJetons) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const std::string dormeur = banc.connecter("lea");
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-1", "n1"), jeton);
  banc.horloge.avancer(200'000);
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-2", "n2"), jeton);  // persists the activity

  const std::filesystem::path fichier = banc.dossier.chemin() / "TAVRIN" / "com.tavrin.blanvello" / "wifi_state.json";
  std::ifstream entree(fichier);
  const std::string contenu((std::istreambuf_iterator<char>(entree)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contenu.find(jeton), std::string::npos);
  EXPECT_EQ(contenu.find(dormeur), std::string::npos);
  EXPECT_EQ(contenu.find("\"token\""), std::string::npos);

  banc.redemarrer();
  banc.horloge.avancer(110'000);  // Léa's last activity was 310 s ago, Moussa's 110 s
  banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton);
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, dormeur, 401).at("verrouillee"), true);
  // The applied identifiers came back: the phone's retry is recognised.
  EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-1", "n1"), jeton).at("idempotent"), true);
  // Both changes were never confirmed: they are handed over, once.
  EXPECT_EQ(banc.tirer().at("mutations").as_array().size(), 2U);
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
}

TEST(ServeurWifi, ConnexionInvitationEtPremierAcces) {
  BancWifi banc;
  struct Cas {
    std::string identifiant, pin;
    int code;
    std::string erreur;
  };
  for (const Cas& c :
       std::vector<Cas>{{"inconnu", pinMoussa, 401, "Identifiant introuvable sur l'appareil maître."},
                        {"ibou", pinMoussa, 403, "Ce compte collaborateur a été révoqué par le Propriétaire."},
                        {"moussa", "", 401, "Code PIN incorrect."},
                        {"moussa", pinMoussa + "0", 401, "Code PIN incorrect."}}) {
    EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/login", {{"identifiant", c.identifiant}, {"pin_hash_hex", c.pin}}, {},
                               c.code)
                  .at("erreur")
                  .as_string(),
              c.erreur);
  }
  // A body that is not JSON is refused as such, before any account is looked up.
  const ReponseLue nonJson = banc.envoyer("POST", "/api/wifi/login", "identifiant=moussa");
  EXPECT_EQ(nonJson.code, 400);
  EXPECT_NE(nonJson.corps.find("Demande illisible : un objet JSON est attendu."), std::string::npos);

  const json::object sel = banc.envoyerJson("GET", "/api/wifi/salt?identifiant=%20MOUSSA%20");
  EXPECT_EQ(sel.at("sel_hex"), "0011");
  EXPECT_EQ(sel.at("a_mot_de_passe"), false);
  banc.envoyerJson("GET", "/api/wifi/salt?identifiant=ibou", {}, {}, 403);

  const json::object rejoint = banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", " 123456 "}});
  EXPECT_EQ(rejoint.at("role"), "gestionnaire");
  EXPECT_FALSE(rejoint.contains("pin_hash_hex"));
  const json::object connexion = banc.envoyerJson(
      "POST", "/api/wifi/login", {{"identifiant", "Moussa"}, {"pin_hash_hex", pinMoussa}, {"code_invite", "123456"}});
  EXPECT_FALSE(connexion.at("compte").as_object().contains("sel_hex"));
  EXPECT_EQ(connexion.at("structure").at("nomOrganisme"), "Pressing Étoile");
  EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "123456"}}, {}, 400).at("erreur"),
            "Cette invitation a déjà été utilisée.");
  const json::object tirage = banc.tirer();
  EXPECT_EQ(tirage.at("invitations_maj").at(0).at("statut"), "consommee");
  EXPECT_TRUE(tirage.at("comptes_maj").is_null());
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/info").at("structure_nom"), "Pressing Étoile");
}

TEST(ServeurWifi, LesDevinettesSontRalenties) {
  BancWifi banc;
  const json::object faux{{"identifiant", "awa"}, {"pin_hash_hex", pinMoussa}};
  const json::object juste{{"identifiant", "awa"}, {"pin_hash_hex", pinAwa}};
  for (int i = 0; i < 5; ++i) banc.envoyerJson("POST", "/api/wifi/login", faux, {}, 401);
  EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/login", faux, {}, 429).at("erreur"),
            "Trop de tentatives. Réessayez dans 30 secondes.");
  banc.envoyerJson("POST", "/api/wifi/login", juste, {}, 429);  // even the right PIN waits
  banc.connecter("moussa");                                     // other accounts are not slowed
  banc.horloge.avancer(30'000);
  banc.envoyerJson("POST", "/api/wifi/login", faux, {}, 401);  // the sixth failure doubles the wait
  EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/login", juste, {}, 429).at("erreur"),
            "Trop de tentatives. Réessayez dans 60 secondes.");
  banc.horloge.avancer(60'000);
  banc.connecter("awa", pinAwa);
  banc.envoyerJson("POST", "/api/wifi/login", faux, {}, 401);  // a success started the count again

  for (int i = 0; i < 5; ++i)
    banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "00000" + std::to_string(i)}}, {}, 404);
  banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "123456"}}, {}, 429);
}

TEST(ServeurWifi, UnAppareilQuiDevineNeBloqueQueLuiDansUnBudgetCommun) {
  BancWifi banc;
  const json::object faux{{"identifiant", "awa"}, {"pin_hash_hex", pinMoussa}};
  // Another device guesses Awa's PIN: it waits, Awa's own phone does not.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(banc.envoyerDepuis("127.0.0.2", "/api/wifi/login", faux).code, 401);
  EXPECT_EQ(banc.envoyerDepuis("127.0.0.2", "/api/wifi/login", faux).code, 429);
  banc.connecter("awa", pinAwa);

  // Many devices, a few guesses each: every device together stops at the common budget.
  struct Cas {
    const char* route;
    json::object corps;
    int dejaComptes;  //!< failures of the budget before the loop
  };
  const Cas cas[] = {{"/api/wifi/login", faux, 5}, {"/api/wifi/rejoindre", {{"code", "000000"}}, 0}};
  for (const Cas& c : cas) {
    int refusees = 0;
    for (int appareil = 0; appareil < 40; ++appareil) {
      const std::string source = "127.0.1." + std::to_string(appareil + 1);
      for (int essai = 0; essai < 3; ++essai) refusees += banc.envoyerDepuis(source, c.route, c.corps).code == 429;
    }
    EXPECT_EQ(refusees, 40 * 3 - (static_cast<int>(lan::echecsGlobauxMax) - c.dejaComptes)) << c.route;
  }
  // The budget spent, a phone that signed in to its account lately still does; a new device waits.
  banc.connecter("awa", pinAwa);
  const json::object moussa{{"identifiant", "moussa"}, {"pin_hash_hex", pinMoussa}};
  const test::ReponseLue attente = banc.envoyerDepuis("127.0.2.1", "/api/wifi/login", moussa);
  EXPECT_EQ(attente.code, 429);
  EXPECT_NE(attente.corps.find("tous appareils confondus"), std::string::npos) << attente.corps;
  banc.horloge.avancer(lan::fenetreEchecsGlobauxMs);
  EXPECT_EQ(banc.envoyerDepuis("127.0.2.1", "/api/wifi/login", moussa).code, 200);

  // A restart of the PC forgets the failures, never the devices it knows.
  banc.redemarrer();
  for (int appareil = 0; appareil < 15; ++appareil) {
    const std::string source = "127.0.3." + std::to_string(appareil + 1);
    for (int essai = 0; essai < 2; ++essai) banc.envoyerDepuis(source, "/api/wifi/login", faux);
  }
  EXPECT_EQ(banc.envoyerDepuis("127.0.4.1", "/api/wifi/login", moussa).code, 429);
  banc.connecter("awa", pinAwa);
}

TEST(ServeurWifi, UnCodeDejaUtiliseNeRemetPasLesEchecsAZero) {
  BancWifi banc;
  {
    std::lock_guard verrou(banc.runtime->verrou);
    banc.runtime->etat.invitations.emplace_back(
        json::object{{"code", "999999"}, {"statut", "consommee"}, {"collaborateur_id", "c2"}, {"identifiant", "lea"}});
  }
  // Wrong codes with a known but spent code between them: the count goes on.
  for (int i = 0; i < 5; ++i) {
    banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "00000" + std::to_string(i)}}, {}, 404);
    if (i < 4) banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "999999"}}, {}, 400);
  }
  banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "000009"}}, {}, 429);
  // An active code, once the wait is over, clears it.
  banc.horloge.avancer(30'000);
  banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "123456"}});
  banc.envoyerJson("POST", "/api/wifi/rejoindre", {{"code", "000010"}}, {}, 404);
}

TEST(ServeurWifi, LaVersionDeBaseEstUnEntierEtLesVersionsNeRecculentJamais) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const json::value mauvaises[] = {"1",
                                   1.5,
                                   -5,
                                   nullptr,
                                   json::value(true),
                                   std::int64_t{9'007'199'254'740'993},
                                   std::int64_t{9'223'372'036'854'775'807}};
  for (const json::value& base : mauvaises) {
    json::object corps = ecriture("b-" + json::serialize(base), "t1");
    corps["base_version"] = base;
    EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/mutate", corps, jeton, 400).at("erreur"),
              "Version de base invalide : un entier positif ou nul est attendu.")
        << json::serialize(base);
  }
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
  // A record already at the largest version stays there instead of wrapping to a negative one.
  {
    std::lock_guard verrou(banc.runtime->verrou);
    banc.runtime->etat.tables[std::string(table)][0].as_object()["version_enregistrement"] =
        std::int64_t{9'223'372'036'854'775'807};
  }
  const json::object apres = banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("b-fin", "t1"), jeton);
  EXPECT_EQ(versionDe(apres), 9'223'372'036'854'775'807);
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("b-vieille", "t1", 3), jeton, 409);
}

TEST(ServeurWifi, LaFileEtSesTracesRestentBornees) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  for (std::size_t i = 0; i < lan::maxChangementsEnAttente; ++i) {
    banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("q" + std::to_string(i), "n" + std::to_string(i)), jeton);
  }
  // Full: even a tiny deletion waits, with a message the phone shows while it retries.
  const json::object plein = banc.envoyerJson(
      "POST", "/api/wifi/mutate", {{"type", "delete"}, {"table", table}, {"op_uuid", "q-x"}, {"id", "t1"}}, jeton, 503);
  EXPECT_EQ(plein.at("erreur"),
            "L'appareil maître a trop de modifications en attente. Votre modification sera renvoyée dans un instant.");
  const json::array remises = banc.tirer().at("mutations").as_array();
  std::vector<std::string> ops;
  for (const json::value& m : remises) ops.emplace_back(m.at("op_uuid").as_string());
  {
    std::lock_guard verrou(banc.runtime->verrou);
    lan::confirmerMutations(banc.runtime->etat, ops);
  }
  banc.envoyerJson("POST", "/api/wifi/mutate", {{"type", "delete"}, {"table", table}, {"op_uuid", "q-x"}, {"id", "t1"}},
                   jeton);

  // Deletions keep no more applied identifiers nor tombstones than their bounds.
  std::lock_guard verrou(banc.runtime->verrou);
  lan::EtatWifi& etat = banc.runtime->etat;
  for (int i = 0; i < 2'100; ++i) {
    const std::string op = "d" + std::to_string(i);
    lan::accepterMutation(etat, {{"op_uuid", op}, {"type", "delete"}, {"table", table}, {"id", op}},
                          "2026-12-13T00:00:00.000Z");
  }
  EXPECT_EQ(etat.applied_op_uuids.size(), lan::maxOpAppliquees);
  EXPECT_EQ(etat.tombstones.size(), lan::maxTombstonesWifi);
  EXPECT_EQ(etat.tombstones.back().at("id"), "d2099");
}

TEST(ServeurWifi, UnCorpsInacheveNeFaitRien) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const std::string corps = json::serialize(ecriture("inacheve", "n1"));
  namespace asio = boost::asio;
  asio::io_context contexte;
  asio::ip::tcp::socket socket(contexte);
  socket.connect({asio::ip::make_address("127.0.0.1"), banc.port});
  // The whole JSON is there, but the sender announced more and then stopped sending.
  asio::write(socket, asio::buffer("POST /api/wifi/mutate HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(banc.port) +
                                   "\r\nAuthorization: Bearer " + jeton +
                                   "\r\nContent-Length: " + std::to_string(corps.size() + 10) + "\r\n\r\n" + corps));
  socket.shutdown(asio::ip::tcp::socket::shutdown_send);
  std::string reponse;
  boost::system::error_code erreur;
  asio::read(socket, asio::dynamic_buffer(reponse), erreur);
  EXPECT_TRUE(reponse.empty()) << reponse;
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
}

TEST(ServeurWifi, PortsEtDemarrages) {
  namespace asio = boost::asio;
  asio::io_context contexte;
  // A port of the system's choice, kept busy: the server takes the next one.
  asio::ip::tcp::acceptor occupe(contexte, {asio::ip::address_v4::any(), 0});
  const auto pris = occupe.local_endpoint().port();
  BancWifi banc(pris);
  EXPECT_EQ(banc.port, pris + 1);
  const auto deuxieme = banc.serveur->demarrer(pris, "pas du JSON");
  ASSERT_TRUE(deuxieme);
  EXPECT_EQ(deuxieme->at("port").as_int64(), pris + 1);
  banc.serveur->arreter();
  std::lock_guard verrou(banc.runtime->verrou);
  EXPECT_EQ(lan::etatServeur(banc.runtime->etat, banc.runtime->serveurActif, 0).at("url_base"), "");
}

TEST(ServeurWifi, UnRoleInconnuOuMalEcritNeFaitQueLire) {
  BancWifi banc;
  {
    // Roles as another version or a hand-edited account may write them: only the exact words open rights.
    std::lock_guard verrou(banc.runtime->verrou);
    for (const auto& [id, identifiant, role] :
         {std::tuple{"c6", "sali", "Lecteur"}, std::tuple{"c7", "kadi", "GESTIONNAIRE"},
          std::tuple{"c8", "fode", "chef"}}) {
      banc.runtime->etat.comptes.emplace_back(json::object{{"id", id},
                                                           {"identifiant", identifiant},
                                                           {"role", role},
                                                           {"actif", true},
                                                           {"sel_hex", "0011"},
                                                           {"pin_hash_hex", pinMoussa}});
    }
  }
  for (const char* identifiant : {"sali", "kadi", "fode"}) {
    SCOPED_TRACE(identifiant);
    const std::string jeton = banc.connecter(identifiant);
    EXPECT_EQ(banc.envoyerJson("POST", "/api/wifi/mutate", ecriture(std::string("e-") + identifiant, "x"), jeton, 403)
                  .at("erreur"),
              "Rôle Lecteur : accès strictement en lecture seule.");
    banc.envoyerJson("POST", "/api/wifi/mutate",
                     {{"type", "delete"}, {"table", table}, {"op_uuid", std::string("s-") + identifiant}, {"id", "t1"}},
                     jeton, 403);
  }
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
}

TEST(ServeurWifi, LesChampsCalculesSontCeuxDeLHote) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  json::object corps = ecriture("op-calc", "n9");
  corps["record"] = {{"id", "n9"},          {"quantite", 2},      {"prix_unitaire", 1000},       {"montant_verse", 500},
                     {"montant_total", 99}, {"reste_a_payer", 0}, {"version_enregistrement", 40}};
  const json::object fiche = banc.envoyerJson("POST", "/api/wifi/mutate", corps, jeton).at("record").as_object();
  EXPECT_EQ(fiche.at("montant_total").to_number<double>(), 2000);
  EXPECT_EQ(fiche.at("reste_a_payer").to_number<double>(), 1500);
  EXPECT_EQ(fiche.at("version_enregistrement"), 1);
  const json::object remis = banc.tirer().at("mutations").at(0).at("record").as_object();
  EXPECT_EQ(remis.at("reste_a_payer").to_number<double>(), 1500);
}

TEST(ServeurWifi, UnChangementQueLeDisqueRefuseNEstNiAccepteNiGarde) {
  BancWifi banc;
  const std::string jeton = banc.connecter();
  const std::filesystem::path fichier = *banc.runtime->fichierEtat();
  // The state file cannot be replaced while a folder that is not empty stands under its name.
  std::filesystem::remove(fichier);
  std::filesystem::create_directories(fichier / "occupe");
  const std::uint64_t revision = banc.runtime->etat.revision;
  const json::object refus = banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-d", "n1"), jeton, 503);
  EXPECT_EQ(refus.at("erreur"),
            "L'appareil maître n'a pas pu enregistrer votre demande sur son disque. Réessayez dans un instant.");
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
  EXPECT_EQ(banc.runtime->etat.revision, revision);
  EXPECT_EQ(banc.envoyerJson("GET", "/api/wifi/snapshot", {}, jeton).at("tables").at(table).as_array().size(), 1U);
  // A sign-in that could not be kept hands out no session.
  banc.envoyerJson("POST", "/api/wifi/login", {{"identifiant", "lea"}, {"pin_hash_hex", pinMoussa}}, {}, 503);
  EXPECT_EQ(banc.runtime->etat.sessions.size(), 1U);

  // Once the disk takes it, the phone's retry of the same change is accepted, once.
  std::filesystem::remove_all(fichier);
  banc.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-d", "n1"), jeton);
  EXPECT_EQ(banc.tirer().at("mutations").as_array().size(), 1U);
}

TEST(ServeurWifi, UnEtatIllisibleEstMisDeCoteJamaisEcrase) {
  BancWifi banc;
  const std::filesystem::path fichier = *banc.runtime->fichierEtat();
  banc.serveur.reset();
  banc.runtime.reset();
  const std::string abime = R"({"sessions": [{"jeton_sha256": "ab")";
  std::filesystem::create_directories(fichier.parent_path());
  std::ofstream(fichier, std::ios::binary | std::ios::trunc) << abime;
  banc.demarrer();
  banc.connecter();  // writes a new state file

  std::vector<std::filesystem::path> misDeCote;
  for (const auto& entree : std::filesystem::directory_iterator(fichier.parent_path())) {
    if (entree.path().filename().string().rfind("wifi_state.json.illisible-", 0) == 0) misDeCote.push_back(entree);
  }
  ASSERT_EQ(misDeCote.size(), 1U);
  std::ifstream lu(misDeCote[0], std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(lu), {}), abime);
  EXPECT_TRUE(json::parse(lireTexte(fichier)).is_object());
}

TEST(ServeurWifi, UnChangementAccepteSurvitAUnArretBrutal) {
  BancWifi banc;
  const auto [pid, lecture] =
      lancerEnfant(test::programmeVoisin("serveur_wifi_enfant"), {banc.dossier.chemin().string()});
  const std::uint16_t port = lirePortEnfant(lecture);
  ASSERT_NE(port, 0);
  BancWifi enfant;  // only its client side: it talks to the child's port
  enfant.port = port;
  const std::string jeton = enfant.connecter();
  enfant.envoyerJson("POST", "/api/wifi/mutate", ecriture("op-brutal", "n1"), jeton);
  kill(pid, SIGKILL);
  int statut = 0;
  waitpid(pid, &statut, 0);

  banc.redemarrer();
  const json::array remises = banc.tirer().at("mutations").as_array();
  ASSERT_EQ(remises.size(), 1U);
  EXPECT_EQ(remises[0].at("op_uuid"), "op-brutal");
  EXPECT_TRUE(banc.tirer().at("mutations").as_array().empty());
}

}  // namespace
}  // namespace tavrin::test
