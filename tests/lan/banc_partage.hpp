#pragma once
//! A principal on loopback: a real store in a temporary folder with an owner and two collaborators,
//! its bridge, and LAN sharing started through the bridge's own command; raw HTTP to both sides.

#include "commun/client_http.hpp"
#include "commun/dossier_temporaire.hpp"
#include "commun/environnement_fictif.hpp"
#include "pont/pont.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tavrin::test {

inline const std::string pinCollaborateur(64, 'a');

//! The owner "awa" and, beside it, Moussa who manages and Léa who operates (both past their first
//! access); written once in the folder's store.
inline void equiperBoutique(Magasin& magasin) {
  const json::object proprietaire{{"id", "c0"},
                                  {"identifiant", "awa"},
                                  {"nom_complet", "Awa D."},
                                  {"role", "proprietaire"},
                                  {"sel_hex", "00"},
                                  {"pin_hash_hex", "ff"},
                                  {"actif", true}};
  if (!magasin.creerProprietaire(proprietaire, json::object{{"nomOrganisme", "Pressing Étoile"}})) return;
  for (const auto& [id, identifiant, role] :
       {std::tuple{"c1", "moussa", "gestionnaire"}, std::tuple{"c2", "lea", "operateur"}}) {
    (void)magasin.enregistrerCompte({{"id", id},
                                     {"identifiant", identifiant},
                                     {"nom_complet", std::string(identifiant) + " K."},
                                     {"role", role},
                                     {"actif", true},
                                     {"premier_acces", false},
                                     {"sel_hex", "0011"},
                                     {"pin_hash_hex", pinCollaborateur},
                                     {"mot_de_passe_hash_hex", ""}});
  }
}

class BancPartage {
 public:
  BancPartage() {
    magasin = std::move(Magasin::ouvrir(dossier.chemin() / "donnees", horloge)).valeur();
    equiperBoutique(*magasin);
    pont = std::make_unique<Pont>(
        *magasin, horloge,
        OptionsPont{dossier.chemin() / "donnees", dossier.chemin() / "Documents", 0, {}, dossier.chemin(), {}});
    const json::array comptes = magasin->lireComptes().valeur();
    pont->connecter(comptes.at(0).as_object());
  }

  //! Starts sharing as the owner's screen does; the LAN port.
  std::uint16_t partager() {
    const ReponseLue reponse = commande("demarrer_serveur_wifi", R"({"port": 0})");
    EXPECT_EQ(reponse.code, 200) << reponse.corps;
    port = static_cast<std::uint16_t>(json::parse(reponse.corps).at("port").as_int64());
    return port;
  }

  ReponseLue commande(const std::string& nom, const std::string& corps) {
    const std::string hote = "127.0.0.1:" + std::to_string(pont->port());
    return lireReponse(envoyerBrut(
        pont->port(), "POST /hote/" + nom + " HTTP/1.1\r\nHost: " + hote + "\r\nX-Tavrin-Jeton: " + pont->jeton() +
                          "\r\nContent-Length: " + std::to_string(corps.size()) + "\r\n\r\n" + corps));
  }

  //! A request of a phone to the LAN server.
  ReponseLue telephone(const std::string& methode, const std::string& cible, const json::object& corps = {},
                       const std::string& jeton = {}) {
    const std::string texte = methode == "GET" ? std::string() : json::serialize(corps);  // as a browser sends it
    std::string requete = methode + " " + cible + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
    if (!jeton.empty()) requete += "Authorization: Bearer " + jeton + "\r\n";
    return lireReponse(
        envoyerBrut(port, requete + "Content-Length: " + std::to_string(texte.size()) + "\r\n\r\n" + texte));
  }

  std::string connecter(const std::string& identifiant = "moussa") {
    const ReponseLue lue =
        telephone("POST", "/api/wifi/login",
                  {{"identifiant", identifiant}, {"pin_hash_hex", pinCollaborateur}, {"device_label", "Téléphone"}});
    EXPECT_EQ(lue.code, 200) << lue.corps;
    return std::string(json::parse(lue.corps).at("token").as_string());
  }

  DossierTemporaire dossier;
  EnvironnementFictif horloge;
  std::unique_ptr<Magasin> magasin;
  std::unique_ptr<Pont> pont;
  std::uint16_t port = 0;
};

}  // namespace tavrin::test
