#pragma once
//! The envelope of a module record, stamped in one place for every write: the store's saves, the
//! samples, the LAN server's copy and later imports all store what this makes.

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

//! Highest version a record reaches by saving: the largest integer every JSON reader keeps exactly.
inline constexpr std::int64_t versionMax = std::int64_t{1} << 53;

//! The heaviest record a register keeps, as JSON text: a ticket with long observations is a few
//! kilobytes. Every copy a phone pulls and every list holds each record whole, so one of a megabyte
//! costs every device and every screen.
inline constexpr std::size_t maxOctetsFiche = 64 * 1024;
inline constexpr std::string_view messageFicheTropLourde =
    "Fiche trop volumineuse (plus de 64 Ko) : raccourcissez ses textes.";

//! The version after `actuelle`. From versionMax on a version stays where it is: it never wraps
//! to a negative number and never goes backwards, so that conflicts are still seen.
//! A version as stored or received, read as a whole number within [0, versionMax]: a text that is
//! no number counts as 0, 1e300 as the bound.
std::int64_t versionBornee(const json::value* version);

inline std::int64_t versionSuivante(std::int64_t actuelle) {
  return actuelle < 0 ? 1 : actuelle >= versionMax ? actuelle : actuelle + 1;
}

//! What the writer decided for one write.
struct Estampille {
  std::string id;
  std::string opUuid;
  std::int64_t version = 1;
  std::string maintenant;            //!< ISO instant of the write
  bool formation = false;            //!< the record belongs to the training workspace
  std::optional<bool> exemple = {};  //!< est_exemple when the writer decides it (samples)
};

//! The record as it is stored: `fiche` with its computed fields recomputed by the module's formulas
//! (a page or a phone cannot store an amount that contradicts its inputs), then the envelope:
//! id, op_uuid, version_enregistrement, cree_le (the stored record's, else now), modifie_le,
//! est_exemple (the writer's choice for samples; otherwise true only while a stored sample is not
//! saved with false) and est_formation.
json::object estampiller(const Module& module, const json::object& fiche, const json::object* stockee,
                         const Estampille& estampille);

//! True when a record belongs to the training workspace (its `est_formation` is true).
bool estFormation(const json::object& fiche);

}  // namespace tavrin
