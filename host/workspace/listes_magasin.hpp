#pragma once
//! The principal's lists: the core's list engine fed from the store, one table per register and
//! per kind (real or training), read again when the store's generation of the table moves.

#include "commun/resultat.hpp"
#include "store/magasin.hpp"
#include "workspace/moteur_liste.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tavrin {

class ListesMagasin {
 public:
  explicit ListesMagasin(Magasin& magasin) : magasin_(magasin) {}
  Resultat<PageListe> vue(const RequeteListe& requete);

 private:
  struct Cache {
    std::uint64_t generation = 0;
    std::optional<TableListe> table;
  };

  Resultat<TableListe*> tableAJour(const Module& module, bool formation);

  Magasin& magasin_;
  std::mutex verrou_;
  std::map<std::pair<std::string, bool>, Cache> caches_;
};

}  // namespace tavrin
