#pragma once
//! The interface's two clients, written as JavaScript from the tables that declare them: one
//! function per core operation, one per host command. A view calls through these functions, so an
//! operation renamed or removed in a table shows up in the generated file and in the test that
//! holds the views to it, never first in a user's hands.

#include "appel/appel.hpp"
#include "commun/resultat.hpp"

#include <string>
#include <string_view>

namespace tavrin {

//! `ui/clients/operations-coeur.mjs`, from the core's table of operations.
Resultat<std::string> clientDuCoeur();

//! `ui/clients/commandes-hote.mjs`, from the host's table of commands as `tavrin --table-commandes`
//! writes it: {"commandes": [{nom, description, acces, resultat, arguments: [{nom, type, obligatoire, role}]}]}.
Resultat<std::string> clientDeLHote(std::string_view tableJson);

//! `ui/clients/routes-wifi.mjs`, from the LAN server's route table as `tavrin --table-routes-wifi`
//! writes it: {"routes": [{nom, methode, chemin, description, session, corps, parametres, resultat}]}.
Resultat<std::string> clientWifi(std::string_view tableJson);

}  // namespace tavrin
