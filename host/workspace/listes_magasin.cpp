#include "workspace/listes_magasin.hpp"
#include "catalogue/definition.hpp"

namespace tavrin {

Resultat<TableListe*> ListesMagasin::tableAJour(const Module& module, bool formation) {
  Cache& cache = caches_[{std::string(module.table), formation}];
  // The generation is read before the records: a write landing in between makes the next call reload.
  const std::uint64_t generation = magasin_.generation(module.table) + 1;
  if (cache.generation == generation && cache.table) return &*cache.table;
  cache.table.reset();
  cache.generation = 0;
  TableListe table(module);
  // Each record is noted while the store parses it; it moves into the array afterwards.
  Resultat<json::array> fiches =
      magasin_.lireFiches(module.table, formation, [&](std::size_t position, const json::value& valeur) {
        if (valeur.is_object()) table.noter(position, valeur.get_object());
      });
  if (!fiches) return Erreur{fiches.erreur()};
  // Moved in, since assigning an array that lives in another storage would copy every record.
  table.terminer(std::move(fiches).valeur());
  cache.generation = generation;
  cache.table.emplace(std::move(table));
  return &*cache.table;
}

Resultat<PageListe> ListesMagasin::vue(const RequeteListe& requete) {
  const Module* module = moduleParId(requete.module);
  if (module == nullptr) module = moduleParTable(requete.module);
  if (module == nullptr) return Erreur{"Module inconnu : « " + requete.module + " »."};
  std::lock_guard verrou(verrou_);
  Resultat<TableListe*> table = tableAJour(*module, requete.formation);
  if (!table) return Erreur{table.erreur()};
  return table.valeur()->page(requete);
}

}  // namespace tavrin
