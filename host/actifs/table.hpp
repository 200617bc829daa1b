#pragma once
//! The asset table: the interface's files compiled into the program, Brotli-compressed, looked up
//! by their exact path as the page sees it ("/index.html", "/icones/dossier.svg").

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavrin::actifs {

struct Entree {
  const char* chemin;
  const unsigned char* donnees;  //!< Brotli-compressed bytes
  std::size_t taille;
  std::size_t tailleOriginale;
};

//! Every entry, sorted by path (generated at build time).
std::span<const Entree> table();

//! The decompressed bytes of a path; nullopt when the path is not in the table.
std::optional<std::string> lire(std::string_view chemin);

}  // namespace tavrin::actifs
