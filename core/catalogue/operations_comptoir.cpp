// The counter's operations: the price list kept inside the core, the suggestions for an article
// being typed, and the promised date a ticket's lines give.

#include "catalogue/operations_comptoir.hpp"

#include "catalogue/tarifs.hpp"

#include <memory>

namespace tavrin {

namespace {

using A = TypeArgument;

//! Suggestions offered at once: more would not fit beside the line being typed on a phone.
constexpr std::int64_t suggestionsMax = 50;

//! The price list the screens last gave, kept so that each keystroke reads it without the records
//! crossing the boundary again. Replaced whole when the register changes.
std::unique_ptr<GrilleTarifs>& grilleGardee() {
  static std::unique_ptr<GrilleTarifs> grille = std::make_unique<GrilleTarifs>(json::array{});
  return grille;
}

json::object opGarderTarifs(const Arguments& a) {
  grilleGardee() = std::make_unique<GrilleTarifs>(a.liste("fiches"));
  return {{"ok", true}, {"nombre", grilleGardee()->taille()}};
}

json::object opSuggererArticles(const Arguments& a) {
  const auto nombre = static_cast<std::size_t>(std::clamp<std::int64_t>(a.entier("nombre", 8), 0, suggestionsMax));
  json::array suggestions;
  for (const Tarif* tarif : grilleGardee()->suggerer(a.texte("texte"), nombre)) {
    json::object ligne = ligneDuTarif(*tarif);
    ligne["delai_jours"] = tarif->delaiJours;
    suggestions.emplace_back(std::move(ligne));
  }
  return {{"ok", true}, {"suggestions", std::move(suggestions)}};
}

json::object opTarifDeLigne(const Arguments& a) {
  const Tarif* tarif = grilleGardee()->trouver(a.texte("article"), a.texte("traitement"));
  return {{"ok", true}, {"ligne", tarif != nullptr ? json::value(ligneDuTarif(*tarif)) : json::value(nullptr)}};
}

json::object opDateRetraitPromise(const Arguments& a) {
  const std::optional<std::string> date = grilleGardee()->dateRetraitPromise(a.texte("date_depot"), a.liste("lignes"));
  return {{"ok", true}, {"date", date.value_or("")}};
}

}  // namespace

std::vector<Operation> operationsComptoir() {
  return {
      {"garderTarifs",
       "Garde dans le cœur les fiches du registre des tarifs : les suggestions et les délais les lisent à chaque "
       "frappe.",
       {{"fiches", A::liste, true, "fiches du registre des tarifs"}},
       "{ok, nombre}",
       opGarderTarifs},
      {"suggererArticles",
       "Les tarifs actifs dont l'article répond au texte tapé (début, puis début d'un mot, puis contenu ; ni "
       "casse ni accents), en lignes de ticket prêtes à copier.",
       {{"texte", A::texte, true, "texte tapé"}, {"nombre", A::entier, false, "suggestions au plus (8, 50 au plus)"}},
       "{ok, suggestions: [{article, traitement, quantite, unite, prix_unitaire, delai_jours}]}",
       opSuggererArticles},
      {"tarifDeLigne",
       "Le tarif actif qu'une ligne nomme (même article et traitement, sinon même article), en ligne à copier.",
       {{"article", A::texte, true, "article de la ligne"}, {"traitement", A::texte, false, "traitement de la ligne"}},
       "{ok, ligne: {article, traitement, quantite, unite, prix_unitaire} | null}",
       opTarifDeLigne},
      {"dateRetraitPromise",
       "Date de dépôt plus le plus long délai standard des tarifs des lignes ; vide sans date lisible ni tarif.",
       {{"date_depot", A::texte, true, "JJ/MM/AAAA"}, {"lignes", A::liste, true, "lignes du ticket"}},
       "{ok, date}",
       opDateRetraitPromise},
  };
}

}  // namespace tavrin
