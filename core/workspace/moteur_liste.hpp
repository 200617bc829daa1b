#pragma once
//! The list engine: one page of a module's shown rows with the header text, the key figures and the
//! phone total, fast at a hundred thousand records. The PC feeds it from its store, a phone from the
//! tables the PC sent; both show the same page for the same records.
//!
//! A table keeps its records with what every keystroke would otherwise redo: the modification order,
//! each record's status, its terms of the key figures (added up at each page in the order of the
//! shown rows, as every list adds them), the normalised search texts (made on the first search), and
//! per sorted column the rank of each record.

#include "workspace/liste.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrin {

struct RequeteListe {
  std::string module = {};
  std::string recherche = {};
  std::string filtre = "TOUS";
  Tri tri = {};
  bool formation = false;  //!< which of the PC's two tables is asked; a phone keeps one
  std::size_t debut = 0;
  std::size_t nombre = 50;
  bool identifiants = false;  //!< also the id of every shown row, for "select all"
  bool peutEcrire = true;
  std::string devise = "FCFA";
};

struct PageListe {
  std::size_t total = 0;
  json::array lignes;
  std::string entete;
  json::array indicateurs;
  json::array totalTelephone;
  json::array ids;  //!< with `identifiants` only; "" for a record without an id
};

//! One table of a module, as the list engine keeps it.
class TableListe {
 public:
  explicit TableListe(const Module& module);
  // The rows point into the records the table holds: moved whole, the array keeps its elements
  // where they are; copied or assigned, the pointers would lead into another table's records.
  TableListe(TableListe&&) noexcept = default;
  TableListe(const TableListe&) = delete;
  TableListe& operator=(const TableListe&) = delete;
  TableListe& operator=(TableListe&&) = delete;

  //! One record as it is read, at its position in the array later handed to `terminer`: what the
  //! table keeps of it is taken while the record is still in the processor's cache.
  void noter(std::size_t position, const json::object& fiche);
  //! The records noted, which the table keeps alive for its rows; anything not an object is skipped.
  void terminer(json::array fiches);
  //! Every record noted and kept at once.
  static TableListe depuis(const Module& module, json::array fiches);

  //! Every search text made now rather than at the first search (a phone, when the table arrives).
  void preparerRecherche();

  PageListe page(const RequeteListe& requete);
  std::size_t taille() const { return ordre_.size(); }

 private:
  struct Lue {
    std::pair<std::uint64_t, std::uint64_t> prefixe{};  //!< modifie_le's first sixteen bytes
    std::string suite;                                  //!< and the rest
    std::size_t position = 0;
    std::uint16_t statut = 0;
    bool exemple = false;
  };

  std::uint16_t idStatut(std::string_view statut);
  const std::vector<std::uint32_t>& groupesDe(const std::string& colonne);
  std::vector<std::uint32_t> lignesAffichees(const RequeteListe& requete);

  const Module* module_;
  std::vector<Lue> lues_;                   //!< while reading
  std::vector<double> termesLus_;           //!< while reading, in reading order
  std::optional<json::array> fiches_;       //!< as read (in its own arena), kept alive for the pointers below
  std::vector<const json::object*> ordre_;  //!< newest modification first
  std::vector<std::string> textes_;         //!< normalised search texts, made on the first search
  //! The id of each status text, looked up without a copy of the text.
  struct HachageTexte {
    using is_transparent = void;
    std::size_t operator()(std::string_view texte) const { return std::hash<std::string_view>{}(texte); }
  };
  std::unordered_map<std::string, std::uint16_t, HachageTexte, std::equal_to<>> idsStatuts_;
  std::vector<std::uint16_t> statuts_;  //!< each record's status id
  std::vector<bool> exemples_;
  std::size_t nombreTermes_ = 0;
  std::vector<double> termes_;  //!< each record's terms of the key figures, nombreTermes_ each
  std::map<std::string, std::vector<std::uint32_t>, std::less<>> groupes_;  //!< per column: rank of equal keys
};

}  // namespace tavrin
