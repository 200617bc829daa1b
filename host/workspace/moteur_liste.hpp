#pragma once
//! The principal's list engine: one page of a module's shown rows with the header text, the key
//! figures and the phone total, by the core's list rules, fast at a hundred thousand records.
//!
//! Each table's records are read once and kept with what every keystroke would otherwise redo:
//! the normalised search text of each record (made on the first search), its status, its terms of
//! the key figures (the core's, added up at each view as the core's list adds them), and per sorted
//! column the rank of each record. The cache is rebuilt when the store's generation of the table
//! moves.

#include "commun/resultat.hpp"
#include "store/magasin.hpp"
#include "workspace/liste.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

struct RequeteListe {
  std::string module = {};
  std::string recherche = {};
  std::string filtre = "TOUS";
  Tri tri = {};
  bool formation = false;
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
  json::array ids;  //!< with `identifiants` only
};

class MoteurListe {
 public:
  explicit MoteurListe(Magasin& magasin) : magasin_(magasin) {}
  Resultat<PageListe> vue(const RequeteListe& requete);

 private:
  struct Cache {
    std::uint64_t generation = 0;
    std::optional<json::array> fiches;       //!< as read (in its own arena), kept alive for the pointers below
    std::vector<const json::object*> ordre;  //!< newest modification first
    std::vector<std::string> textes;         //!< normalised search texts, made on the first search
    std::vector<std::string> nomsStatuts;    //!< each status text met, by id
    std::vector<std::uint16_t> statuts;      //!< each record's status id
    std::uint16_t idStatut(std::string_view statut);
    std::vector<bool> exemples;
    std::size_t nombreTermes = 0;
    std::vector<double> termes;  //!< each record's terms of the key figures, nombreTermes each
    std::map<std::string, std::vector<std::uint32_t>> groupes;  //!< per column: rank of equal keys
  };

  Resultat<Cache*> cacheAJour(const Module& module, bool formation);
  const std::vector<std::uint32_t>& groupesDe(const Module& module, Cache& cache, const std::string& colonne);

  Magasin& magasin_;
  std::mutex verrou_;
  std::map<std::pair<std::string, bool>, Cache> caches_;
};

}  // namespace tavrin
