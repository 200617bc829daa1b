#pragma once
//! The audit journal as a manager reads it: each action code as a short French phrase, and a
//! record's target ("{table}:{id}") named by its register and its number. The stored entries stay
//! as they are; these only say them.

#include "commun/json.hpp"

#include <span>
#include <string>
#include <string_view>

namespace tavrin {

struct ActionJournal {
  std::string_view code;
  std::string_view phrase;
};

//! Every action code this program writes, with its phrase.
std::span<const ActionJournal> actionsDuJournal();

//! The phrase of a code; a code this version does not know (a newer program's) is shown as it is.
std::string phraseAction(std::string_view code);

//! The number a person knows a record by (its reference code: the ticket's, the lot's…); empty
//! for a table that is no register or a record without one.
std::string numeroDeFiche(std::string_view table, const json::object& fiche);

//! "{objet} {numéro}" for a record's target when its number is known ("Ticket DEP-26-A0042"), the
//! register's name for a register's own table, else the target as stored.
std::string cibleLisible(std::string_view cible, std::string_view numero);

}  // namespace tavrin
