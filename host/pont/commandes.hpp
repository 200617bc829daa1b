#pragma once
//! The table of the bridge's commands: name, arguments with their JSON types, who may call it,
//! and the function that runs it. Each subsystem declares its own commands beside its code; the
//! one table, its dispatcher and its documentation are assembled here from those lists.

#include "appel/appel.hpp"
#include "commun/json.hpp"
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

// The lists of the subsystems, in the order of the documentation.
std::vector<CommandeHote> commandesAcces();      //!< start-up, owner, lock, device preferences
std::vector<CommandeHote> commandesFichiers();   //!< files, links, device
std::vector<CommandeHote> commandesMagasin();    //!< records, samples, journal, identity
std::vector<CommandeHote> commandesDocuments();  //!< A4 documents
std::vector<CommandeHote> commandesWifi();       //!< the LAN server for the collaborators' phones
std::vector<CommandeHote> commandesEquipe();     //!< collaborators and their invitations
std::vector<CommandeHote> commandesFormation();  //!< training records and certificates
std::vector<CommandeHote> commandesEchange();    //!< encrypted backup, synchronisation package
std::vector<CommandeHote> commandesCaisse();     //!< the day's close

//! The permission a level needs, as the tables and the interface's client name it ("peutEcrire"…).
std::string_view nomAcces(Acces acces);

const std::vector<CommandeHote>& commandesHote();
const CommandeHote* commandeHote(std::string_view nom);

//! Empty when the signed-in account may run the command with these arguments; else the refusal.
std::string verifierAcces(Pont& pont, const CommandeHote& commande, const json::object& arguments);

//! The table as Markdown, for docs/commandes-hote.md.
std::string documentationDesCommandes();

// What the commands of every subsystem share.

//! The signed-in account's identifiant, the author of what a command writes.
std::string auteurConnecte(Pont& pont);

//! {cle: valeur} from a result, or its refusal.
template <class T>
Resultat<json::object> avec(std::string_view cle, Resultat<T> resultat) {
  if (!resultat) return Erreur{resultat.erreur()};
  return json::object{{cle, json::value_from(std::move(resultat).valeur())}};
}

//! The argument role of a module table, shared by the record commands' documentation.
inline constexpr std::string_view roleTable = "table d'un module (\"depots_tickets_linge\", …)";

}  // namespace tavrin
