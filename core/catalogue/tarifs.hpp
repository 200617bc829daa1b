#pragma once
//! The price list as the counter reads it: the active prices, the suggestions for an article being
//! typed, and the promised date a ticket's lines give. Built once from the register's records and
//! asked at every keystroke.

#include "catalogue/formats.hpp"
#include "commun/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

//! One active price: what a ticket line copies from it, and its standard delay in days.
struct Tarif {
  std::string article;
  std::string traitement;
  std::string unite;
  double prix = 0.0;
  int delaiJours = 0;
  std::u32string articlePlie;  //!< lower case without accents, for matching
};

class GrilleTarifs {
 public:
  //! The records whose status is "Actif" and whose article is not empty; the others are kept
  //! for the history of the register, not offered at the counter.
  explicit GrilleTarifs(const json::array& fiches);

  //! Up to `nombre` prices whose article matches what is typed, neither case nor accents
  //! mattering: those that begin with it first, then those with a word that does, then those that
  //! contain it, each group in alphabetical order. An empty text gives the first articles.
  std::vector<const Tarif*> suggerer(std::string_view texte, std::size_t nombre) const;

  //! The price a line names: same article and treatment, else same article; none when unknown.
  const Tarif* trouver(std::string_view article, std::string_view traitement) const;

  //! The promised date of a ticket deposited on `depot` (JJ/MM/AAAA): that day plus the longest
  //! standard delay of the lines' prices. None when the date is unreadable or no line has a price.
  std::optional<std::string> dateRetraitPromise(std::string_view depot, const json::array& lignes) const;

  std::size_t taille() const { return tarifs_.size(); }

 private:
  std::vector<Tarif> tarifs_;  //!< in alphabetical order of the folded articles
};

//! A line filled from a price: article, treatment, unit and unit price; quantity 1.
json::object ligneDuTarif(const Tarif& tarif);

//! The calendar date `jours` days after `date`.
DateCivile ajouterJours(DateCivile date, int jours);

}  // namespace tavrin
