#include "workspace/moteur_liste.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/formats.hpp"
#include "catalogue/regles.hpp"

#include <algorithm>
#include <numeric>
#include <span>

namespace tavrin {

namespace {

std::string_view texteOuVide(const json::object& fiche, std::string_view cle) {
  const json::value* valeur = fiche.if_contains(cle);
  return valeur != nullptr && valeur->is_string() ? std::string_view(valeur->get_string()) : std::string_view();
}

//! A status filter applies to the modules whose `statut` field is a status.
bool filtreParStatut(const Module& module) {
  const Champ* statut = module.champ("statut");
  return statut != nullptr && statut->type == TypeChamp::statut;
}

}  // namespace

TableListe::TableListe(const Module& module) : module_(&module), nombreTermes_(nombreTermes(module)) {}

void TableListe::noter(std::size_t position, const json::object& fiche) {
  Lue lue;
  const std::string_view modifie = texteOuVide(fiche, "modifie_le");
  for (std::size_t k = 0; k < 16; ++k) {
    std::uint64_t& moitie = k < 8 ? lue.prefixe.first : lue.prefixe.second;
    moitie = (moitie << 8) | static_cast<unsigned char>(k < modifie.size() ? modifie[k] : 0);
  }
  if (modifie.size() > 16) lue.suite = modifie.substr(16);
  lue.position = position;
  lue.statut = idStatut(texteOuVide(fiche, "statut"));
  lue.exemple = estExemple(fiche);
  // A record's terms of the key figures depend on it alone: computed once here, added up at each page.
  termesLus_.resize(termesLus_.size() + nombreTermes_);
  termesIndicateurs(*module_, fiche, std::span(termesLus_).last(nombreTermes_));
  lues_.push_back(std::move(lue));
}

void TableListe::terminer(json::array fiches) {
  fiches_.emplace(std::move(fiches));
  // Newest modification first (ISO instants compare as texts; most comparisons stop at the two
  // integers of the prefix), and equal ones keep the read order.
  std::vector<std::uint32_t> rangs(lues_.size());
  std::iota(rangs.begin(), rangs.end(), 0U);
  std::sort(rangs.begin(), rangs.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (lues_[a].prefixe != lues_[b].prefixe) return lues_[a].prefixe > lues_[b].prefixe;
    if (lues_[a].suite != lues_[b].suite) return lues_[a].suite > lues_[b].suite;
    return a < b;
  });
  ordre_.reserve(rangs.size());
  statuts_.reserve(rangs.size());
  exemples_.reserve(rangs.size());
  termes_.reserve(termesLus_.size());
  for (std::uint32_t r : rangs) {
    ordre_.push_back(&(*fiches_)[lues_[r].position].get_object());
    statuts_.push_back(lues_[r].statut);
    exemples_.push_back(lues_[r].exemple);
    const auto debut = termesLus_.begin() + static_cast<std::ptrdiff_t>(r * nombreTermes_);
    termes_.insert(termes_.end(), debut, debut + static_cast<std::ptrdiff_t>(nombreTermes_));
  }
  lues_ = {};
  termesLus_ = {};
}

TableListe TableListe::depuis(const Module& module, json::array fiches) {
  TableListe table(module);
  for (std::size_t i = 0; i < fiches.size(); ++i) {
    if (fiches[i].is_object()) table.noter(i, fiches[i].get_object());
  }
  table.terminer(std::move(fiches));
  return table;
}

void TableListe::preparerRecherche() {
  if (textes_.size() == ordre_.size()) return;
  textes_.resize(ordre_.size());
  for (std::size_t i = 0; i < ordre_.size(); ++i) textes_[i] = texteDeRecherche(*ordre_[i]);
}

std::uint16_t TableListe::idStatut(std::string_view statut) {
  // Free texts outside the option list are possible, as many as the records: looked up by hash.
  if (const auto trouve = idsStatuts_.find(statut); trouve != idsStatuts_.end()) return trouve->second;
  // Past the limit they share an id no status text holds: a filter never shows them as another's.
  if (idsStatuts_.size() == UINT16_MAX - 1) return UINT16_MAX - 1;
  const auto id = static_cast<std::uint16_t>(idsStatuts_.size());
  idsStatuts_.emplace(std::string(statut), id);
  return id;
}

const std::vector<std::uint32_t>& TableListe::groupesDe(const std::string& colonne) {
  auto trouve = groupes_.find(colonne);
  if (trouve != groupes_.end()) return trouve->second;
  const std::size_t n = ordre_.size();
  std::vector<CleTri> cles(n);
  for (std::size_t i = 0; i < n; ++i) cles[i] = cleTri(*module_, colonne, *ordre_[i]);
  const GenreTri genre = genreTri(module_->champ(colonne));
  std::vector<CleFrancaise> francaises;
  if (genre == GenreTri::texte) {
    francaises.reserve(n);
    for (const CleTri& c : cles) francaises.push_back(cleFrancaise(c.texte));
  }
  const auto comparer = [&](std::size_t a, std::size_t b) -> int {
    if (genre == GenreTri::nombre)
      return cles[a].nombre < cles[b].nombre ? -1 : (cles[a].nombre > cles[b].nombre ? 1 : 0);
    if (genre == GenreTri::date) return cles[a].texte.compare(cles[b].texte);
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
  return groupes_.emplace(colonne, std::move(groupes)).first->second;
}

//! The shown rows, as positions in the modification order: status filter ("TOUS" keeps all),
//! search, then a stable sort.
std::vector<std::uint32_t> TableListe::lignesAffichees(const RequeteListe& requete) {
  const std::size_t n = ordre_.size();
  const std::string cherche = normaliserRecherche(requete.recherche);
  if (!cherche.empty()) preparerRecherche();
  const bool filtrer = !requete.filtre.empty() && requete.filtre != "TOUS" && filtreParStatut(*module_);
  const auto filtreConnu = idsStatuts_.find(requete.filtre);
  const bool aucun = filtrer && filtreConnu == idsStatuts_.end();  // no record has that status
  const std::uint16_t idFiltre = aucun || !filtrer ? 0 : filtreConnu->second;
  std::vector<std::uint32_t> lignes;
  lignes.reserve(aucun ? 0 : n);
  for (std::size_t i = 0; i < (aucun ? 0 : n); ++i) {
    if (filtrer && statuts_[i] != idFiltre) continue;
    if (!cherche.empty() && textes_[i].find(cherche) == std::string::npos) continue;
    lignes.push_back(static_cast<std::uint32_t>(i));
  }
  if (!requete.tri.colonne.empty()) {
    const std::vector<std::uint32_t>& groupes = groupesDe(requete.tri.colonne);
    const bool desc = requete.tri.descendant;
    std::stable_sort(lignes.begin(), lignes.end(), [&](std::uint32_t a, std::uint32_t b) {
      return desc ? groupes[a] > groupes[b] : groupes[a] < groupes[b];
    });
  }
  return lignes;
}

PageListe TableListe::page(const RequeteListe& requete) {
  const std::vector<std::uint32_t> lignes = lignesAffichees(requete);
  PageListe page;
  page.total = lignes.size();
  // The key figures, from the kept terms added in the order of the shown rows.
  CumulIndicateurs cumul(*module_);
  const std::span<const double> termes(termes_);
  for (std::uint32_t i : lignes) cumul.ajouter(termes.subspan(i * nombreTermes_, nombreTermes_), exemples_[i]);
  page.entete = texteEnTete(lignes.size(), cumul.queDesExemples(), requete.peutEcrire);
  page.indicateurs = indicateursEnJson(cumul.valeurs(), requete.devise);
  std::vector<const json::object*> affichees;
  affichees.reserve(lignes.size());
  for (std::uint32_t i : lignes) affichees.push_back(ordre_[i]);
  for (const std::string& cellule : ligneTotalTelephone(*module_, affichees, requete.devise)) {
    page.totalTelephone.emplace_back(cellule);
  }
  const std::size_t fin = std::min(lignes.size(), requete.debut + std::min(requete.nombre, lignes.size()));
  for (std::size_t k = std::min(requete.debut, fin); k < fin; ++k) page.lignes.emplace_back(*affichees[k]);
  if (requete.identifiants) {
    page.ids.reserve(lignes.size());
    for (const json::object* fiche : affichees) {
      const json::value* id = fiche->if_contains("id");
      page.ids.push_back(id != nullptr ? *id : json::value(""));
    }
  }
  return page;
}

}  // namespace tavrin
