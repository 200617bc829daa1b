/*
 * Turns the price register's records into an in-memory list of active prices sorted by folded
 * article, then answers three read-only queries on it. These are suggestions ranked by where the
 * typed text matches, the price a ticket line names, and the promised pick-up date of a ticket.
 * Articles and typed text are folded the same way by plie, so all matching compares like with
 * like.
 */
#include "catalogue/tarifs.hpp"

#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace tavrin {

namespace {

//! No price list promises a deposit for more than a year: a delay beyond it is a typing slip.
constexpr int delaiMaxJours = 366;

// Trimmed before folding, so surrounding spaces never block a match.
std::u32string plie(std::string_view texte) { return plier(versCodePoints(rogner(texte))); }

//! 0 when the article begins with the text, 1 when one of its words does, 2 when it holds it.
std::optional<int> rang(const std::u32string& article, const std::u32string& texte) {
  const std::size_t position = article.find(texte);
  if (position == std::u32string::npos) return std::nullopt;
  if (position == 0) return 0;
  // Every occurrence is tried, not just the first. For "cover over" and "over", the hit at 1
  // follows 'c' but the one at 6 follows a space, giving 1. Here p is at least 1, so p - 1 stays
  // inside the string.
  for (std::size_t p = position; p != std::u32string::npos; p = article.find(texte, p + 1)) {
    const char32_t avant = article[p - 1];
    if (avant == U' ' || avant == U'-' || avant == U'(' || avant == U'/' || avant == U'\'') return 1;
  }
  return 2;
}

}  // namespace

// Skips non-objects, statuses other than exactly "Actif", and articles empty after trimming. A
// negative price becomes 0. The delay is rounded and clamped to 0..366, so 2.6 gives 3, 400 gives
// 366 and -5 gives 0.
GrilleTarifs::GrilleTarifs(const json::array& fiches) {
  for (const json::value& valeur : fiches) {
    const json::object* fiche = valeur.if_object();
    if (fiche == nullptr || texteOu(*fiche, "statut") != "Actif") continue;
    Tarif tarif;
    tarif.article = std::string(rogner(texteOu(*fiche, "article")));
    if (tarif.article.empty()) continue;
    tarif.traitement = texteOu(*fiche, "type_service");
    tarif.unite = texteOu(*fiche, "unite", "pièce");
    tarif.prix = std::max(0.0, nombreOuZero(fiche->if_contains("prix")));
    const double delai = nombreOuZero(fiche->if_contains("delai_jours"));
    tarif.delaiJours = static_cast<int>(std::clamp(std::round(delai), 0.0, static_cast<double>(delaiMaxJours)));
    tarif.articlePlie = plie(tarif.article);
    tarifs_.push_back(std::move(tarif));
  }
  // The sort is stable, so records with the same folded article keep register order, and trouver's
  // same-article fallback picks the earliest.
  std::stable_sort(tarifs_.begin(), tarifs_.end(),
                   [](const Tarif& a, const Tarif& b) { return a.articlePlie < b.articlePlie; });
}

// An empty text is found at position 0 of every article, so all prices rank 0 and the first
// `nombre` come back. With `nombre` 0 the result is empty.
std::vector<const Tarif*> GrilleTarifs::suggerer(std::string_view texte, std::size_t nombre) const {
  const std::u32string cherche = plie(texte);
  std::array<std::vector<const Tarif*>, 3> groupes;
  for (const Tarif& tarif : tarifs_) {
    if (const std::optional<int> r = rang(tarif.articlePlie, cherche)) {
      groupes[static_cast<std::size_t>(*r)].push_back(&tarif);
      if (*r == 0 && groupes[0].size() >= nombre) break;  // the best group alone fills the list
    }
  }
  std::vector<const Tarif*> suggestions;
  for (const std::vector<const Tarif*>& groupe : groupes) {
    for (const Tarif* tarif : groupe) {
      if (suggestions.size() == nombre) return suggestions;
      suggestions.push_back(tarif);
    }
  }
  return suggestions;
}

// Folded articles must be equal; the treatment is compared as typed, case and accents included.
const Tarif* GrilleTarifs::trouver(std::string_view article, std::string_view traitement) const {
  const std::u32string cherche = plie(article);
  if (cherche.empty()) return nullptr;
  const Tarif* memeArticle = nullptr;
  for (const Tarif& tarif : tarifs_) {
    if (tarif.articlePlie != cherche) continue;
    if (tarif.traitement == traitement) return &tarif;
    if (memeArticle == nullptr) memeArticle = &tarif;
  }
  return memeArticle;
}

// Takes the longest delay of the lines that find a price. A matched price with 0 days still yields
// the deposit day itself. Deposit 29/01/2025 with delays 2 and 5 gives 03/02/2025.
std::optional<std::string> GrilleTarifs::dateRetraitPromise(std::string_view depot, const json::array& lignes) const {
  const std::optional<DateCivile> date = lireDateFr(depot);
  if (!date) return std::nullopt;
  std::optional<int> delai;
  for (const json::value& valeur : lignes) {
    const json::object* ligne = valeur.if_object();
    if (ligne == nullptr) continue;
    const Tarif* tarif = trouver(texteOu(*ligne, "article"), texteOu(*ligne, "traitement"));
    if (tarif != nullptr) delai = std::max(delai.value_or(0), tarif->delaiJours);
  }
  if (!delai) return std::nullopt;
  const DateCivile promise = ajouterJours(*date, *delai);
  return aujourdhuiFr(promise.annee, promise.mois, promise.jour);
}

// `delai_jours` is left out; opSuggererArticles adds it to suggestions only.
json::object ligneDuTarif(const Tarif& tarif) {
  return {{"article", tarif.article},
          {"traitement", tarif.traitement},
          {"quantite", 1},
          {"unite", tarif.unite},
          {"prix_unitaire", valeurNombre(tarif.prix)}};
}

// Steps one day at a time, rolling over month and year; zero or negative `jours` returns the date
// unchanged.
DateCivile ajouterJours(DateCivile date, int jours) {
  for (int i = 0; i < jours; ++i) {
    if (++date.jour <= joursDansMois(date.annee, date.mois)) continue;
    date.jour = 1;
    if (++date.mois <= 12) continue;
    date.mois = 1;
    ++date.annee;
  }
  return date;
}

}  // namespace tavrin
