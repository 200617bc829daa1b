#pragma once
// Realistic deposit tickets in bulk for the benchmarks, written straight into a store's file.

#include "commun/json.hpp"

namespace tavrin {
class Magasin;
}

namespace tavrin::banc {

//! Ticket number n: the samples' texts and varied amounts, statuses, names and dates.
json::object ticket(int n);

//! Writes tickets 0 to nombre - 1 into the store's file in one transaction.
void remplirTickets(Magasin& magasin, int nombre);

}  // namespace tavrin::banc
