#pragma once
//! A4 documents: the record sheet of one record, the statement of several and the blank entry
//! form of a module, as one declarative `DocumentA4`; and its two renditions, the description the
//! PDF engine draws and the print page the window prints.

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

struct MetriquesPage {
  double largeurPt;
  double hauteurPt;
  double largeurUtilePt;
  double margePt;
  double margeCssMm;
  std::size_t maxColonnes;
  std::size_t maxChampsVierge;
  double taillePolicePt;
  int lignesVierge;
};

//! `orientation` is "portrait" or "landscape"; anything else reads as portrait.
MetriquesPage metriquesPage(std::string_view orientation);

//! "landscape" for `liste` and `vierge`, "portrait" for any other kind.
std::string_view orientationRecommandee(std::string_view typeDocument);

// Orientation preferences, stored by the device under "tavrin-doc-orientation-v1".
json::object orientationsParDefaut();
//! The stored value read with its defaults: not an object, or an entry that is not one of the two
//! words, gives the default.
json::object lireOrientations(const json::value* stocke);
std::string orientationDe(const json::value* stocke, std::string_view typeDocument);
//! The record to store once `typeDocument` (and `derniere`) take the orientation.
json::object memoriserOrientation(const json::value* stocke, std::string_view typeDocument,
                                  std::string_view orientation);

//! What every builder needs beside the records: the identity record, today as JJ/MM/AAAA.
struct ContexteDocument {
  const json::object& structure;
  std::string aujourdhui;
};

//! The `DocumentA4` of one record (`fiche`) or of a table of records (`liste`), with the module's
//! table layout (as lireDispositionTable gives it) for a `liste`.
json::object decrireDocument(const Module& module, const std::vector<const json::object*>& fiches,
                             std::string_view titre, std::string_view orientation, std::string_view typeDocument,
                             const ContexteDocument& contexte, const json::object& disposition);

//! The blank entry form of a module; `nomFichier` is "fiche-vierge-{module}-{orientation}.pdf".
struct FicheVierge {
  json::object document;
  std::string nomFichier;
};
FicheVierge decrireFicheVierge(const Module& module, std::string_view orientation, const ContexteDocument& contexte);

//! The name of an exported file, in French, with the date (`aujourdhui`, "JJ/MM/AAAA"): one record
//! by its number, "ticket-DEP-26-A0042-14-12-2026.pdf"; a list or selection by its register,
//! "depots-tickets-14-12-2026.csv". Only letters, digits and hyphens: every system takes it.
std::string nomFichierExport(const Module& module, const json::object* fiche, std::string_view aujourdhui,
                             std::string_view extension);

//! The largest table the PDF engine draws; it refuses a description beyond. Our widest document has
//! 11 columns, and a year of a busy workshop's tickets (25 000 rows of 9 columns) is 225 000 cells.
inline constexpr std::size_t maxColonnesPdf = 40;
inline constexpr std::size_t maxLignesPdf = 25'000;
inline constexpr std::size_t maxCellulesPdf = 250'000;  //!< header and totals rows included

//! The declarative description the PDF engine draws (pages, margins, styles, blocks, footer). A
//! table past the engine's bounds is copied only a row or a column beyond them, to be refused.
json::object construireDescriptionPdf(const json::object& document);

//! The self-contained print page, every text escaped.
std::string construirePageImpression(const json::object& document);

}  // namespace tavrin
