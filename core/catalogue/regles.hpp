#pragma once
//! The rules by which the engine reads a module definition: initial values, computed fields, key
//! figures, status colours and display keys (the amount flag is declared with the field).

#include "catalogue/definition.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! Initial values of a new record. The local date (JJ/MM/AAAA) and the instant in ms are given:
//! reference codes are prefix, local year and the last four digits of the ms clock.
json::object valeursInitiales(const Module& module, std::string_view aujourdhui, std::int64_t maintenantMs);

//! A copy of the values with every computed field set, in field order.
json::object calculerChamps(const Module& module, const json::object& valeurs);

struct ValeurIndicateur {
  std::string_view libelle;
  double valeur = 0.0;
  bool estMontant = false;
};

//! Each indicator over the shown records, sample records left out unless all shown are samples.
std::vector<ValeurIndicateur> evaluerIndicateurs(const Module& module, const std::vector<const json::object*>& fiches);

//! The key-figure cards as the screens get them: {libelle, valeur, estMontant, texte}, the text
//! being the amount with the currency label or the plain number.
json::array indicateursEnJson(const std::vector<ValeurIndicateur>& valeurs, std::string_view devise);

//! True when the record is a sample (its `est_exemple` is true).
bool estExemple(const json::object& fiche);

//! Colour class of a status: "vert", "orange", "rouge", "gris" or "neutre".
std::string_view couleurStatut(std::string_view statut);

//! The one text that names a record in suggestions, action sheets and confirmations.
std::string cleAffichage(const json::object& fiche);

}  // namespace tavrin
