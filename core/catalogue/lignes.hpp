#pragma once
//! The lines of a deposit ticket: `lignes`, a list of {article, traitement, quantite, unite,
//! prix_unitaire, montant}, and the ticket's discount `remise`. A ticket with lines takes its
//! quantity and total from them, and its description when none was typed; a ticket without lines
//! (every ticket made before them) keeps its one quantity and unit price.

#include "commun/json.hpp"

#include <string>
#include <string_view>

namespace tavrin {

//! A quantity as French speakers read it: 2.5 → "2,5".
std::string texteQuantite(double quantite);

//! True when `lignes` holds at least one line (an object); other members of the list count for nothing.
bool aDesLignes(const json::object& fiche);

//! A ticket's total: the sum of its lines' amounts, or without lines its one quantity times its
//! one unit price, less its `remise`; never below 0. A ticket without lines nor discount (every
//! ticket made before them) keeps the total it always had.
double totalDuTicket(const json::object& fiche);

//! One text line per ticket line, as the record's sheet and its document show them:
//! "4 pièce(s) · Chemise · Repassage manuel seul · 700 FCFA → 2 800 FCFA".
std::string texteDesLignes(const json::value& lignes, std::string_view devise);

//! "2 Costume 2 pièces + 2,5 kg Linge au kilo": the quantities with their unit unless "pièce", and
//! the articles, in the lines' order.
std::string resumeDesLignes(const json::array& lignes);

//! What a form refuses in a ticket's lines, the first fault in the lines' order ("Ligne 2 : …"),
//! or empty: an article, a quantity above 0 and a unit price on each line, and a discount that
//! does not exceed what the lines come to.
std::string verifierLignes(const json::object& fiche);

//! For a ticket with lines: each line's `montant` (quantity × unit price, never below 0), the
//! ticket's `quantite` (their sum) and, when empty, its `designation` (resumeDesLignes). A ticket
//! without lines is left as it is.
void appliquerLignes(json::object& fiche);

}  // namespace tavrin
