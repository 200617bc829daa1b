#pragma once
//! The merge of a synchronisation package, record by record: what another principal device sends
//! is added when it is new here, replaces an older version, and becomes a conflict when both
//! devices hold the same version with different contents. (The store adds one more kind: a record
//! new here that this device deleted.)

#include "commun/json.hpp"

#include <string_view>
#include <vector>

namespace tavrin {

struct ComparaisonVersions {
  std::vector<json::object> aAjouter;    //!< records this device does not hold, as received
  std::vector<json::object> aRemplacer;  //!< newer versions of held records, as received
  json::array conflits;                  //!< {table, id, local, distant, source: "paquet"}
};

//! Compares the incoming records of one table, in their order, with the local ones by `id` and
//! `version_enregistrement`. `modifie_le`, `op_uuid`, `est_exemple` and the order of the members
//! never make a conflict: two devices that applied the same change hold the same record. Entries
//! that are not objects with a text id, and practice records (which never travel), are left out.
//! An id listed twice is compared the second time against what the first made of it.
ComparaisonVersions comparerVersions(std::string_view table, const json::array& locales, const json::array& entrantes);

}  // namespace tavrin
