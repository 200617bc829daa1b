#pragma once
// Realistic deposit tickets in bulk for the benchmarks, written straight into a store's file.

#include "commun/json.hpp"

namespace tavrin {
class Magasin;
}

namespace tavrin::banc {

//! Ticket number n: the samples' texts and varied amounts, statuses, names and dates.
json::object ticket(int n);

//! The ticket's `nombre` lines (a suit, shirts, linen by the kilo, …), its total computed from them.
json::object avecLignes(json::object ticket, int nombre);

//! Writes tickets 0 to nombre - 1 into the store's file in one transaction; with `lignes`, three
//! tickets in ten have three lines.
void remplirTickets(Magasin& magasin, int nombre, bool lignes = false);

}  // namespace tavrin::banc
