#pragma once
//! The rules of the record form: its check on saving, the record it writes, the unit price copied
//! from a linked record, and the quick-create dialog's fields and check.

#include "catalogue/definition.hpp"
#include "commun/json.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavrin {

//! The errors of a save attempt, field by field in order, one per field at most, checked on the
//! computed view of the values. `devise` labels the amounts of the messages.
std::vector<std::pair<std::string_view, std::string>> validerFormulaire(const Module& module,
                                                                        const json::object& valeurs,
                                                                        std::string_view devise = "FCFA");

//! The record the form writes: the computed view, `est_exemple` false, and the edited `id`.
json::object ficheAEcrire(const Module& module, const json::object& valeurs, std::string_view idEdite);

//! After a `reference` field changed: the linked record named by the display key gives its
//! `prix_unitaire` to the form's own, when both have one. Returns the values, changed or not.
json::object copierPrixReference(const Module& module, std::string_view cle, const json::object& valeurs,
                                 const std::vector<const json::object*>& fichesReferencees);

//! The first six fields of a module that are neither computed nor multi-line.
std::vector<const Champ*> champsCreationRapide(const Module& module);

//! The quick-create check over every field of the target: the first missing required field or
//! the first invalid date; empty when the record may be written.
std::string verifierCreationRapide(const Module& module, const json::object& valeurs);

//! What the read-only box of each computed field shows, by field key: a number as an amount with
//! the currency label, anything else as its text (nothing computed: the empty text).
json::object textesCalcules(const Module& module, const json::object& vue, std::string_view devise);

}  // namespace tavrin
