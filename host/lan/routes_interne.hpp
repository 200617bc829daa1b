#pragma once
//! What the LAN server's route files share: the answers' shapes and each route's handler, which
//! the route table in routes.cpp names.

#include "commun/json.hpp"
#include "http/requete.hpp"
#include "lan/etat.hpp"
#include "lan/routes.hpp"

#include <string_view>

namespace tavrin::lan::route {

using http::Reponse;
using http::Requete;

inline constexpr std::string_view messageEcritureImpossible =
    "L'appareil maître n'a pas pu enregistrer votre demande sur son disque. Réessayez dans un instant.";

Reponse enJson(int code, const json::object& corps);
Reponse refus(int code, std::string_view message);
//! 401 for a session that serves nothing; a locked one says so, for the phone to ask its PIN.
Reponse refusDeSession(const Resultat<SessionValidee>& session);
Reponse enTexte(int code, std::string_view texte);
bool aMotDePasse(const json::object& compte);

// Each route's handler, with the request's body already read as the table declares it.
Reponse info(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse sel(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse rejoindre(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse connexion(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse deconnexion(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse verrouillage(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse deverrouillage(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse instantane(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse numerotation(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse mutation(WifiRuntime& runtime, const Requete& requete, const json::object& corps);
Reponse pdf(WifiRuntime& runtime, const Requete& requete, const json::object& corps);

//! A file of the interface, or the start page for a page's address.
Reponse statique(const Requete& requete, const FichiersInterface& fichiers);

}  // namespace tavrin::lan::route
