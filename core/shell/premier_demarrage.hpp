#pragma once
//! The first-start form's rules: its initial values, the saved progress read back, and the identity
//! settings that its answers make.

#include "commun/json.hpp"

namespace tavrin {

//! The form as it opens: step 1, identifiant "proprietaire", country "CG", the default signature city,
//! function "Le Directeur", the other texts empty. From a saved progress, every item whose JSON type
//! is right (the step 1 or 2, the texts) replaces its initial value; anything else is ignored.
json::object brouillonPremierDemarrage(const json::value* sauvegarde);

//! The identity settings built from the form's answers (a draft as above): texts trimmed, the empty
//! ones replaced by their defaults, currency and header mentions taken from the chosen country.
json::object structurePremierDemarrage(const json::object& reponses);

}  // namespace tavrin
