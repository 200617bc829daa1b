#include "workspace/moteur_liste.hpp"

#include "catalogue/formats.hpp"
#include "catalogue/regles.hpp"
#include "commun/arene.hpp"

#include <algorithm>
#include <numeric>

namespace tavrin {

namespace {

//! What the cache keeps of one record, made while it is parsed.
struct LigneLue {
  const json::object* fiche = nullptr;
  std::string_view modifieLe;
  std::string statut;
  bool exemple = false;
  std::array<double, 8> parts{};
};

//! What the cache keeps of one parsed record.
LigneLue lireLigne(const Module& module, const json::object& fiche) {
  LigneLue ligne;
  ligne.fiche = &fiche;
  const json::value* modifie = fiche.if_contains("modifie_le");
  if (modifie != nullptr && modifie->is_string()) ligne.modifieLe = modifie->get_string();
  const json::value* statut = fiche.if_contains("statut");
  if (statut != nullptr && statut->is_string()) ligne.statut = statut->get_string();
  ligne.exemple = estExemple(fiche);
  // Every key figure of the catalogue is a sum or a count over records, so a set's figure is the
  // sum of its records' shares: each share is computed once here, not at every keystroke.
  const std::array<const json::object*, 1> seule = {&fiche};
  for (std::size_t k = 0; k < module.indicateurs.size() && k < ligne.parts.size(); ++k) {
    ligne.parts[k] = module.indicateurs[k].formule(seule);
  }
  return ligne;
}

}  // namespace

Resultat<MoteurListe::Cache*> MoteurListe::cacheAJour(const Module& module, bool formation) {
  Cache& cache = caches_[{std::string(module.table), formation}];
  // The generation is read before the records: a write landing in between makes the next call reload.
  const std::uint64_t generation = magasin_.generation(module.table) + 1;
  if (cache.generation == generation) return &cache;
  // Read into one arena by the store; moved in by construction, since assigning an array that
  // lives in another storage would copy every record.
  Resultat<json::array> fiches = magasin_.lireFiches(module.table, formation);
  if (!fiches) return Erreur{fiches.erreur()};
  cache = Cache{};
  cache.generation = generation;
  cache.fiches.emplace(std::move(fiches).valeur());
  std::vector<LigneLue> lignes;
  lignes.reserve(cache.fiches->size());
  for (const json::value& valeur : *cache.fiches) {
    if (valeur.is_object()) lignes.push_back(lireLigne(module, valeur.get_object()));
  }
  std::stable_sort(lignes.begin(), lignes.end(),
                   [](const LigneLue& a, const LigneLue& b) { return a.modifieLe > b.modifieLe; });
  for (LigneLue& ligne : lignes) {
    cache.ordre.push_back(ligne.fiche);
    cache.statuts.push_back(std::move(ligne.statut));
    cache.exemples.push_back(ligne.exemple);
    std::array<double, maxIndicateurs> parts{};
    std::copy(ligne.parts.begin(), ligne.parts.end(), parts.begin());
    cache.parts.push_back(parts);
  }
  return &cache;
}

const std::vector<std::uint32_t>& MoteurListe::groupesDe(const Module& module, Cache& cache,
                                                         const std::string& colonne) {
  auto trouve = cache.groupes.find(colonne);
  if (trouve != cache.groupes.end()) return trouve->second;
  const std::size_t n = cache.ordre.size();
  std::vector<CleTri> cles(n);
  for (std::size_t i = 0; i < n; ++i) cles[i] = cleTri(module, colonne, *cache.ordre[i]);
  const Champ* champ = module.champ(colonne);
  const bool numerique =
      champ != nullptr && (estChampMontant(champ->cle, champ->type) || champ->type == TypeChamp::entier);
  const bool date = champ != nullptr && champ->type == TypeChamp::date;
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
  std::vector<std::size_t> tries(n);
  std::iota(tries.begin(), tries.end(), 0);
  std::stable_sort(tries.begin(), tries.end(), [&](std::size_t a, std::size_t b) { return comparer(a, b) < 0; });
  // Equal keys share a group, so that a descending sort keeps their modification order too.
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
  std::vector<std::uint32_t> lignes;
  lignes.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (filtrer && cache.statuts[i] != requete.filtre) continue;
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
  bool tousExemples = !lignes.empty();
  std::array<double, maxIndicateurs> reelles{};
  std::array<double, maxIndicateurs> echantillons{};
  for (std::uint32_t i : lignes) {
    tousExemples = tousExemples && cache.exemples[i];
    std::array<double, maxIndicateurs>& somme = cache.exemples[i] ? echantillons : reelles;
    for (std::size_t k = 0; k < maxIndicateurs; ++k) somme[k] += cache.parts[i][k];
  }
  page.entete = texteEnTete(lignes.size(), tousExemples, requete.peutEcrire);
  // Samples count only while nothing else is shown.
  const std::array<double, maxIndicateurs>& retenues = tousExemples ? echantillons : reelles;
  std::vector<ValeurIndicateur> valeurs;
  for (std::size_t k = 0; k < module->indicateurs.size() && k < maxIndicateurs; ++k) {
    valeurs.push_back({module->indicateurs[k].libelle, retenues[k], module->indicateurs[k].estMontant});
  }
  page.indicateurs = indicateursEnJson(valeurs, requete.devise);
  std::vector<const json::object*> affichees;
  affichees.reserve(lignes.size());
  for (std::uint32_t i : lignes) affichees.push_back(cache.ordre[i]);
  for (const std::string& cellule : ligneTotalTelephone(*module, affichees, requete.devise)) {
    page.totalTelephone.emplace_back(cellule);
  }
  const std::size_t fin = std::min(lignes.size(), requete.debut + requete.nombre);
  for (std::size_t k = std::min(requete.debut, fin); k < fin; ++k) page.lignes.emplace_back(*cache.ordre[lignes[k]]);
  return page;
}

}  // namespace tavrin
