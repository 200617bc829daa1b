#pragma once
//! The synchronisation package between two principal devices: every working record and every
//! deletion one of them knows, in a JSON file the other imports. The layout is shared with the
//! other devices of the product family.

#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin {

class Magasin;

inline constexpr std::string_view messagePaquetInvalide = "Fichier de synchronisation invalide.";

//! The newest package format this program reads. A package says the oldest format that holds
//! what it carries (1 without price list records, 2 with them, 3 with the day's closes), so that
//! the programs before a format still import the packages they can read whole. Programs from the
//! price list on refuse a newer format whole; those made before it never read the format and take
//! the five registers they know.
inline constexpr std::int64_t formatPaquetLu = 3;

//! How the refusal of a package of a newer format begins (its format and what to do follow).
inline constexpr std::string_view debutRefusFormatRecent = "Ce paquet vient d'une version plus récente du logiciel";

//! The package text: version_format, appareil_emetteur, genere_le, the records of each module
//! table that are not practice records (samples included), and the whole tombstone list.
struct PaquetExporte {
  std::string texte;
  std::size_t tombstones = 0;
};
Resultat<PaquetExporte> textePaquet(Magasin& magasin, std::string_view appareil, std::int64_t maintenantMs);

//! "sync-blv-{ms}.json"
std::string nomFichierPaquet(std::int64_t maintenantMs);

struct BilanImport {
  std::int64_t ajoutes = 0;
  std::int64_t misAJour = 0;
  std::int64_t supprimes = 0;
  json::array conflits;  //!< {table, id, local, distant, source: "paquet"}, `supprimee` for a record deleted here
};

//! Reading and applying a package takes about this many bytes of memory for each of its bytes (the
//! text, its parsed records, the store's work on them), 6.8 measured on 100 000 records.
inline constexpr std::uint64_t memoireParOctetDePaquet = 8;

//! Why a package of `octets` cannot be applied with `libre` bytes of memory free, or nothing: the
//! PC would swap for minutes or the program fail half-way.
std::optional<std::string> refusPaquetTropLourd(std::uint64_t octets, std::uint64_t libre);

//! Applies a package: its deletions first (but of the records it also carries), then, table by
//! table in catalogue order, the records to add and the newer versions, through the store's rules
//! (Magasin::fusionnerFichesRecues). Conflicts are returned, never written. A failure gives
//! messagePaquetInvalide; what was written before it stays. A package of a newer format is refused
//! before anything is written.
Resultat<BilanImport> importerPaquet(Magasin& magasin, std::string_view texte, std::string_view auteur);

}  // namespace tavrin
