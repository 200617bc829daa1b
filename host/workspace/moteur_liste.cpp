#include "workspace/moteur_liste.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/formats.hpp"
#include "catalogue/regles.hpp"
#include "commun/arene.hpp"

#include <algorithm>
#include <numeric>
#include <span>

namespace tavrin {

namespace {

std::string_view texteOuVide(const json::object& fiche, std::string_view cle) {
  const json::value* valeur = fiche.if_contains(cle);
  return valeur != nullptr && valeur->is_string() ? std::string_view(valeur->get_string()) : std::string_view();
}

}  // namespace

Resultat<MoteurListe::Cache*> MoteurListe::cacheAJour(const Module& module, bool formation) {
  Cache& cache = caches_[{std::string(module.table), formation}];
  // The generation is read before the records: a write landing in between makes the next call reload.
  const std::uint64_t generation = magasin_.generation(module.table) + 1;
  if (cache.generation == generation) return &cache;
  cache = Cache{};
  // What each record gives the cache is taken while the store parses it, still in the processor's
  // cache; only what is kept by value survives, the record moves into the array afterwards.
  struct Lue {
    std::pair<std::uint64_t, std::uint64_t> prefixe{};  //!< modifie_le's first sixteen bytes
    std::string modifieLe;
    std::uint16_t statut = 0;
    bool exemple = false;
  };
  std::vector<Lue> lues;
  std::vector<std::size_t> positions;
  const std::size_t nombre = nombreTermes(module);
  std::vector<double> termesLus;  //!< in reading order, `nombre` per record
  const auto visiter = [&](std::size_t position, const json::value& valeur) {
    if (!valeur.is_object()) return;
    const json::object& fiche = valeur.get_object();
    Lue lue;
    const std::string_view modifie = texteOuVide(fiche, "modifie_le");
    for (std::size_t k = 0; k < 16; ++k) {
      std::uint64_t& moitie = k < 8 ? lue.prefixe.first : lue.prefixe.second;
      moitie = (moitie << 8) | static_cast<unsigned char>(k < modifie.size() ? modifie[k] : 0);
    }
    if (modifie.size() > 16) lue.modifieLe = modifie.substr(16);
    lue.statut = cache.idStatut(texteOuVide(fiche, "statut"));
    lue.exemple = estExemple(fiche);
    // A record's terms of the key figures depend on it alone: computed once here, added up at each view.
    termesLus.resize(termesLus.size() + nombre);
    termesIndicateurs(module, fiche, std::span(termesLus).last(nombre));
    lues.push_back(std::move(lue));
    positions.push_back(position);
  };
  // Read into one arena by the store; moved in by construction, since assigning an array that
  // lives in another storage would copy every record.
  Resultat<json::array> fiches = magasin_.lireFiches(module.table, formation, visiter);
  if (!fiches) return Erreur{fiches.erreur()};
  cache.generation = generation;
  cache.fiches.emplace(std::move(fiches).valeur());
  // Newest modification first (ISO instants compare as texts; most comparisons stop at the two
  // integers of the prefix), and equal ones keep the read order.
  std::vector<std::uint32_t> rangs(lues.size());
  std::iota(rangs.begin(), rangs.end(), 0U);
  std::sort(rangs.begin(), rangs.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (lues[a].prefixe != lues[b].prefixe) return lues[a].prefixe > lues[b].prefixe;
    if (lues[a].modifieLe != lues[b].modifieLe) return lues[a].modifieLe > lues[b].modifieLe;
    return a < b;
  });
  cache.ordre.reserve(rangs.size());
  cache.statuts.reserve(rangs.size());
  cache.exemples.reserve(rangs.size());
  cache.nombreTermes = nombre;
  cache.termes.reserve(termesLus.size());
  for (std::uint32_t r : rangs) {
    cache.ordre.push_back(&(*cache.fiches)[positions[r]].get_object());
    cache.statuts.push_back(lues[r].statut);
    cache.exemples.push_back(lues[r].exemple);
    const auto debut = termesLus.begin() + static_cast<std::ptrdiff_t>(r * nombre);
    cache.termes.insert(cache.termes.end(), debut, debut + static_cast<std::ptrdiff_t>(nombre));
  }
  return &cache;
}

std::uint16_t MoteurListe::Cache::idStatut(std::string_view statut) {
  const auto trouve = std::find(nomsStatuts.begin(), nomsStatuts.end(), statut);
  if (trouve != nomsStatuts.end()) return static_cast<std::uint16_t>(trouve - nomsStatuts.begin());
  // Free texts outside the option list are possible; past the limit they share the last id.
  if (nomsStatuts.size() == UINT16_MAX) return UINT16_MAX - 1;
  nomsStatuts.emplace_back(statut);
  return static_cast<std::uint16_t>(nomsStatuts.size() - 1);
}

const std::vector<std::uint32_t>& MoteurListe::groupesDe(const Module& module, Cache& cache,
                                                         const std::string& colonne) {
  auto trouve = cache.groupes.find(colonne);
  if (trouve != cache.groupes.end()) return trouve->second;
  const std::size_t n = cache.ordre.size();
  std::vector<CleTri> cles(n);
  for (std::size_t i = 0; i < n; ++i) cles[i] = cleTri(module, colonne, *cache.ordre[i]);
  const GenreTri genre = genreTri(module.champ(colonne));
  const bool numerique = genre == GenreTri::nombre;
  const bool date = genre == GenreTri::date;
  std::vector<CleFrancaise> francaises;
  if (!numerique && !date) {
    francaises.reserve(n);
    for (const CleTri& c : cles) francaises.push_back(cleFrancaise(c.texte));
  }
  const auto comparer = [&](std::size_t a, std::size_t b) -> int {
    if (numerique) return cles[a].nombre < cles[b].nombre ? -1 : (cles[a].nombre > cles[b].nombre ? 1 : 0);
    if (date) return cles[a].texte.compare(cles[b].texte);
    return comparerFrancais(francaises[a], francaises[b]);
  };
  // Equal keys share a group, so that a descending sort keeps their modification order too; the
  // groups depend only on which keys are equal, so an unstable sort of the positions will do.
  std::vector<std::uint32_t> tries(n);
  std::iota(tries.begin(), tries.end(), 0U);
  std::sort(tries.begin(), tries.end(), [&](std::uint32_t a, std::uint32_t b) { return comparer(a, b) < 0; });
  std::vector<std::uint32_t> groupes(n);
  std::uint32_t groupe = 0;
  for (std::size_t k = 0; k < n; ++k) {
    if (k > 0 && comparer(tries[k - 1], tries[k]) != 0) ++groupe;
    groupes[tries[k]] = groupe;
  }
  return cache.groupes.emplace(colonne, std::move(groupes)).first->second;
}

Resultat<PageListe> MoteurListe::vue(const RequeteListe& requete) {
  const Module* module = moduleParId(requete.module);
  if (module == nullptr) module = moduleParTable(requete.module);
  if (module == nullptr) return Erreur{"Module inconnu : « " + requete.module + " »."};
  std::lock_guard verrou(verrou_);
  Resultat<Cache*> lu = cacheAJour(*module, requete.formation);
  if (!lu) return Erreur{lu.erreur()};
  Cache& cache = *lu.valeur();
  const std::size_t n = cache.ordre.size();

  const std::string cherche = normaliserRecherche(requete.recherche);
  if (!cherche.empty() && cache.textes.size() != n) {
    cache.textes.resize(n);
    for (std::size_t i = 0; i < n; ++i) cache.textes[i] = texteDeRecherche(*cache.ordre[i]);
  }
  const bool filtrer = !requete.filtre.empty() && requete.filtre != "TOUS" &&
                       std::any_of(module->champs.begin(), module->champs.end(),
                                   [](const Champ& c) { return c.type == TypeChamp::statut; });
  const auto filtreConnu = std::find(cache.nomsStatuts.begin(), cache.nomsStatuts.end(), requete.filtre);
  const auto idFiltre = static_cast<std::uint16_t>(filtreConnu - cache.nomsStatuts.begin());
  const bool aucun = filtrer && filtreConnu == cache.nomsStatuts.end();  // no record has that status
  std::vector<std::uint32_t> lignes;
  lignes.reserve(n);
  for (std::size_t i = 0; i < (aucun ? 0 : n); ++i) {
    if (filtrer && cache.statuts[i] != idFiltre) continue;
    if (!cherche.empty() && cache.textes[i].find(cherche) == std::string::npos) continue;
    lignes.push_back(static_cast<std::uint32_t>(i));
  }
  if (!requete.tri.colonne.empty()) {
    const std::vector<std::uint32_t>& groupes = groupesDe(*module, cache, requete.tri.colonne);
    const bool desc = requete.tri.descendant;
    std::stable_sort(lignes.begin(), lignes.end(), [&](std::uint32_t a, std::uint32_t b) {
      return desc ? groupes[a] > groupes[b] : groupes[a] < groupes[b];
    });
  }

  PageListe page;
  page.total = lignes.size();
  // The core's figures, from the kept terms added in the order of the shown rows.
  CumulIndicateurs cumul(*module);
  const std::span<const double> termes(cache.termes);
  for (std::uint32_t i : lignes) {
    cumul.ajouter(termes.subspan(i * cache.nombreTermes, cache.nombreTermes), cache.exemples[i]);
  }
  page.entete = texteEnTete(lignes.size(), cumul.queDesExemples(), requete.peutEcrire);
  page.indicateurs = indicateursEnJson(cumul.valeurs(), requete.devise);
  std::vector<const json::object*> affichees;
  affichees.reserve(lignes.size());
  for (std::uint32_t i : lignes) affichees.push_back(cache.ordre[i]);
  for (const std::string& cellule : ligneTotalTelephone(*module, affichees, requete.devise)) {
    page.totalTelephone.emplace_back(cellule);
  }
  const std::size_t fin = std::min(lignes.size(), requete.debut + requete.nombre);
  for (std::size_t k = std::min(requete.debut, fin); k < fin; ++k) page.lignes.emplace_back(*cache.ordre[lignes[k]]);
  if (requete.identifiants) {
    page.ids.reserve(lignes.size());
    for (std::uint32_t i : lignes) {
      const json::value* id = cache.ordre[i]->if_contains("id");
      page.ids.push_back(id != nullptr ? *id : json::value(""));
    }
  }
  return page;
}

}  // namespace tavrin
