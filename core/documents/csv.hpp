#pragma once
//! The CSV files of a module: written for a spreadsheet (byte-order mark, ";", CR LF) and read back
//! from what a spreadsheet or another program saved (";" or ",", CR LF or LF, quotes).

#include "catalogue/tables.hpp"
#include "commun/json.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! Shown when a file holds a header line and nothing else.
inline constexpr std::string_view messageCsvVide = "Le fichier CSV ne contient aucune donnée à importer.";

//! Data lines an import accepts: every record is built at once in the WebAssembly memory of a
//! phone, which never gives back what it took, so a bigger file is refused before any is built.
inline constexpr std::size_t maxLignesCsv = 100'000;

//! Shown when a file holds more than maxLignesCsv data lines.
inline constexpr std::string_view messageCsvTropLong =
    "Le fichier CSV compte plus de 100 000 lignes : découpez-le en plusieurs fichiers pour l'importer.";

//! The whole file: a byte-order mark, the labels of every field, one line per record with its raw
//! values, lines ended by CR LF and none after the last. A text that a spreadsheet would run as a
//! formula ("=", "+", "-", "@", tab, CR first) is written behind an apostrophe.
std::string ecrireCsv(const Module& module, const std::vector<const json::object*>& fiches);

//! One line of fields as the import reads it: quotes opened anywhere outside quotes, a doubled
//! quote inside, every field trimmed.
std::vector<std::string> decouperLigneCsv(std::string_view ligne, char separateur);

//! The lines of a file without its byte-order mark, split at CR LF or LF (a line break inside
//! quotes stays in its field, up to 20 line breaks and 64 KiB; past that, or when the quote is
//! never closed, the quote opens nothing and the lines are read one by one), blank lines dropped.
std::vector<std::string> lignesCsv(std::string_view texte);

struct LectureCsv {
  std::vector<json::object> fiches;  //!< one new record per data line, ready to save
  std::string erreur;                //!< messageCsvVide or messageCsvTropLong: nothing is imported
};

//! The records of a file for `module`: header cells matched to a field key or label in any case,
//! numbers read with a comma or a point and spaces, computed and automatic fields filled. A line
//! without its reference code keeps it empty: the store that saves it hands out the next one.
LectureCsv lireCsv(const Module& module, std::string_view texte, std::string_view aujourdhui);

}  // namespace tavrin
