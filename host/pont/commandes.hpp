#pragma once
//! The table of the bridge's commands: name, arguments with their JSON types, who may call it,
//! and the function that runs it. The dispatcher and the documentation come from it.

#include "appel/appel.hpp"
#include "commun/resultat.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

class Pont;

//! Who may run a command.
enum class Acces {
  libre,        //!< also before anyone is signed in (start-up, first start, lock screen)
  connecte,     //!< any signed-in account
  ecriture,     //!< peutEcrire
  suppression,  //!< peutSupprimer
  parametres,   //!< peutGererParametres
  audit,        //!< peutVoirAudit
  equipe,       //!< peutGererEquipe
};

struct CommandeHote {
  std::string_view nom;
  std::string_view description;
  std::vector<Argument> arguments;
  Acces acces = Acces::connecte;
  std::string_view resultat;
  Resultat<json::object> (*traitement)(Pont&, const Arguments&) = nullptr;
  bool lourde = false;  //!< long work (a PIN derivation): runs off the threads that serve requests
};

const std::vector<CommandeHote>& commandesHote();
const CommandeHote* commandeHote(std::string_view nom);

//! Empty when the signed-in account may run the command with these arguments; else the refusal.
std::string verifierAcces(Pont& pont, const CommandeHote& commande, const json::object& arguments);

//! The table as Markdown, for docs/commandes-hote.md.
std::string documentationDesCommandes();

}  // namespace tavrin
