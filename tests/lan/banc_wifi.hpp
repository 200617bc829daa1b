/*
 * Starts a LAN server over a fresh temporary folder with a test-driven clock, seeds it with the
 * shop copy from snapshotBoutique, and talks to its loopback port in hand-written HTTP/1.1.
 * demarrer builds the shared runtime and the server, then reads back the port the server reports.
 * envoyer is the base request, envoyerJson adds a JSON body and a status check, and connecter uses
 * it to sign in and return the bearer token that later calls pass as jeton. tirer takes the
 * runtime's lock and pulls the queued changes, as the principal does. ecriture builds the upsert
 * bodies the tests send.
 */
#pragma once
//! A LAN server on loopback over a temporary folder, with a clock the test moves, the accounts and
//! records of a small shop, and raw HTTP requests to it.

#include "actifs/table.hpp"
#include "commun/client_http.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "lan/boutique.hpp"
#include "lan/serveur_wifi.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavrin::test {

class BancWifi {
 public:
  // The port in use is read from the server's reply in demarrer, not assumed equal to premierPort.
  explicit BancWifi(std::uint16_t premierPort = 0) { demarrer(premierPort); }

  void demarrer(std::uint16_t premierPort = 0) {
    // The runtime is shared: the server holds one reference, and the bench keeps another so tirer
    // can reach its lock and state.
    runtime = std::make_shared<lan::WifiRuntime>(horloge, dossier.chemin());
    serveur = std::make_unique<lan::ServeurWifi>(
        runtime, lan::FichiersInterface{[](std::string_view c) { return actifs::lire(c); }, dossier.chemin() / "dist"});
    // The shop copy is stamped with the fake clock's time, so the invitation's expiry counts from
    // the test's own clock; a failed start throws and fails the fixture.
    auto etat = serveur->demarrer(premierPort, json::serialize(snapshotBoutique(horloge.maintenantMs())));
    if (!etat) throw std::runtime_error(etat.erreur());
    this->port = static_cast<std::uint16_t>(etat->at("port").as_int64());
  }

  //! Stops the server and forgets its memory: what remains is the state file.
  void redemarrer() {
    // The server goes first because it holds a reference to the runtime; demarrer is then called
    // with port 0, so port is read again and may change.
    serveur.reset();
    runtime.reset();
    demarrer();
  }

  ReponseLue envoyer(const std::string& methode, const std::string& cible, const std::string& corps = {},
                     const std::string& jeton = {}, const std::string& autresEntetes = {}) {
    std::string requete = methode + " " + cible + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (!jeton.empty()) requete += "Authorization: Bearer " + jeton + "\r\n";
    // autresEntetes is pasted raw, so each extra header must end with its own CRLF before
    // Content-Length closes the headers.
    requete += autresEntetes;
    requete += "Content-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps;
    return lireReponse(envoyerBrut(port, requete));
  }

  //! A POST from another device of the network, known by its address.
  ReponseLue envoyerDepuis(const std::string& source, const std::string& cible, const json::object& corps) {
    // source is passed to envoyerBrut as the sending address, and no token is sent, so the server
    // sees an unauthenticated device at that address.
    const std::string texte = json::serialize(corps);
    return lireReponse(envoyerBrut(port,
                                   "POST " + cible + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                                       "\r\nContent-Length: " + std::to_string(texte.size()) + "\r\n\r\n" + texte,
                                   source));
  }

  json::object envoyerJson(const std::string& methode, const std::string& cible, const json::object& corps = {},
                           const std::string& jeton = {}, int codeAttendu = 200) {
    // A GET carries no body, as a browser's never does.
    const ReponseLue lue = envoyer(methode, cible, methode == "GET" ? std::string() : json::serialize(corps), jeton);
    // The parse below still runs when the code differs, so a non-JSON body throws after this
    // expectation has reported.
    EXPECT_EQ(lue.code, codeAttendu) << cible << " " << lue.corps;
    return json::parse(lue.corps).as_object();
  }

  std::string connecter(const std::string& identifiant = "moussa", const std::string& pin = pinMoussa,
                        const std::string& appareil = "Téléphone") {
    const json::object reponse = envoyerJson(
        "POST", "/api/wifi/login", {{"identifiant", identifiant}, {"pin_hash_hex", pin}, {"device_label", appareil}});
    return std::string(reponse.at("token").as_string());
  }

  // The lock keeps the server's request threads off runtime->etat while the pull reads and changes
  // it.
  json::object tirer() {
    std::lock_guard verrou(runtime->verrou);
    return lan::tirerMutations(runtime->etat, horloge.maintenantMs());
  }

  DossierTemporaire dossier;
  EnvironnementFictif horloge;
  std::shared_ptr<lan::WifiRuntime> runtime;
  std::unique_ptr<lan::ServeurWifi> serveur;
  std::uint16_t port = 0;
};

//! An upsert body.
inline json::object ecriture(std::string_view op, std::string_view id, json::value base = nullptr, bool force = false) {
  // base_version is added only when base is not null, so the default body is a plain create; force
  // adds a force member only when true.
  json::object corps{{"type", "upsert"},
                     {"table", "depots_tickets_linge"},
                     {"op_uuid", op},
                     {"record", {{"id", id}, {"designation", "Nappes"}}}};
  if (!base.is_null()) corps["base_version"] = base;
  if (force) corps["force"] = true;
  return corps;
}

}  // namespace tavrin::test
