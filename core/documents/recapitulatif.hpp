#pragma once
//! The WhatsApp recap of one record: the text sent and to whom.

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <string>
#include <string_view>

namespace tavrin {

struct Recapitulatif {
  std::string texte;
  //! The record's own telephone (its customer), as stored; empty when the module has none or it is
  //! blank: the link then names no recipient and WhatsApp lets the user pick the contact.
  std::string numero;
};

//! "*{nomOrganisme} — {objetCentral}*", then "- {libelle} : {valeur}" for each filled field in
//! definition order, amounts written with the currency.
Recapitulatif recapitulatifWhatsApp(const Module& module, const json::object& fiche, const json::object& structure);

}  // namespace tavrin
