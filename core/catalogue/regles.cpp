#include "catalogue/regles.hpp"

#include "catalogue/formats.hpp"
#include "commun/texte.hpp"

#include <array>
#include <cstdio>

namespace tavrin {

namespace {

std::string codeReference(std::string_view prefixe, std::string_view aujourdhui, std::int64_t maintenantMs) {
  const std::optional<DateCivile> date = lireDateFr(aujourdhui);
  const int annee = date ? date->annee : 1970;
  const auto quatreChiffres = static_cast<int>(((maintenantMs % 10000) + 10000) % 10000);
  std::array<char, 48> tampon{};
  std::snprintf(tampon.data(), tampon.size(), "-%04d-%04d", annee, quatreChiffres);
  return std::string(prefixe) + tampon.data();
}

}  // namespace

json::object valeursInitiales(const Module& module, std::string_view aujourdhui, std::int64_t maintenantMs) {
  json::object valeurs;
  for (const Champ& champ : module.champs) {
    if (champ.automatique == Generateur::codeReference) {
      valeurs[champ.cle] = codeReference(module.prefixe, aujourdhui, maintenantMs);
    } else if (champ.automatique == Generateur::aujourdhui || champ.type == TypeChamp::date) {
      valeurs[champ.cle] = aujourdhui;
    } else if ((champ.type == TypeChamp::statut || champ.type == TypeChamp::select) && !champ.options.empty()) {
      valeurs[champ.cle] = champ.options.front();
    } else {
      valeurs[champ.cle] = "";
    }
  }
  return valeurs;
}

json::object calculerChamps(const Module& module, const json::object& valeurs) {
  json::object resultat = valeurs;
  for (const Champ& champ : module.champs) {
    if (champ.type == TypeChamp::calcule && champ.calcule != nullptr) {
      resultat[champ.cle] = valeurNombre(champ.calcule(resultat));
    }
  }
  return resultat;
}

bool estExemple(const json::object& fiche) {
  const json::value* valeur = fiche.if_contains("est_exemple");
  return valeur != nullptr && valeur->is_bool() && valeur->get_bool();
}

std::vector<ValeurIndicateur> evaluerIndicateurs(const Module& module, const std::vector<const json::object*>& fiches) {
  std::vector<const json::object*> reelles;
  reelles.reserve(fiches.size());
  for (const json::object* fiche : fiches) {
    if (!estExemple(*fiche)) reelles.push_back(fiche);
  }
  // Samples count only while nothing else is shown.
  const std::vector<const json::object*>& retenues = reelles.empty() ? fiches : reelles;
  std::vector<ValeurIndicateur> resultats;
  resultats.reserve(module.indicateurs.size());
  for (const Indicateur& indicateur : module.indicateurs) {
    resultats.push_back({indicateur.libelle, indicateur.formule(retenues), indicateur.estMontant});
  }
  return resultats;
}

json::array indicateursEnJson(const std::vector<ValeurIndicateur>& valeurs, std::string_view devise) {
  json::array cartes;
  for (const ValeurIndicateur& v : valeurs) {
    const json::value nombre = valeurNombre(v.valeur);
    cartes.emplace_back(json::object{{"libelle", v.libelle},
                                     {"valeur", nombre},
                                     {"estMontant", v.estMontant},
                                     {"texte", v.estMontant ? formaterMontant(nombre, devise) : texteDe(nombre)}});
  }
  return cartes;
}

std::string_view couleurStatut(std::string_view statut) {
  struct Regle {
    std::string_view couleur;
    std::array<std::string_view, 6> fragments;
  };
  static constexpr std::array<Regle, 4> regles = {{
      {"vert", {"pay", "valid", "term", "actif", "service", "confirm"}},
      {"orange", {"attent", "cours", "bas", "planif", "garage", "suivi"}},
      {"rouge", {"annul", "rejet", "retard", "suspend"}},
      {"gris", {"archiv"}},
  }};
  const std::string minuscules = minusculesAscii(statut);
  for (const Regle& regle : regles) {
    for (std::string_view fragment : regle.fragments) {
      if (!fragment.empty() && contient(minuscules, fragment)) return regle.couleur;
    }
  }
  return "neutre";
}

std::string cleAffichage(const json::object& fiche) {
  // The `id` is the last resort only: were it among the preferred names, it would always win over
  // the record's own reference (a workshop lot must read as its `reference_lot`, not its UUID).
  static constexpr std::array<std::string_view, 11> preferees = {
      "numero_evenement", "numero_contrat", "immatriculation", "nom_complet",       "designation", "libelle",
      "numero_dossier",   "code_client",    "code_produit",    "reference_article", "numero"};
  const auto texteNonVide = [](const json::value* valeur) -> std::string {
    return valeur == nullptr ? std::string() : std::string(rogner(texteDe(*valeur)));
  };
  for (std::string_view cle : preferees) {
    std::string texte = texteNonVide(fiche.if_contains(cle));
    if (!texte.empty()) return texte;
  }
  for (const auto& membre : fiche) {
    const std::string_view cle = membre.key();
    if (cle.rfind("numero", 0) == 0 || cle.rfind("reference", 0) == 0 || cle.rfind("code", 0) == 0) {
      std::string texte = texteNonVide(&membre.value());
      if (!texte.empty()) return texte;
    }
  }
  return texteNonVide(fiche.if_contains("id"));
}

bool estChampMontant(std::string_view cle, TypeChamp type) {
  if (type == TypeChamp::montant) return true;
  if (type != TypeChamp::calcule) return false;
  static constexpr std::array<std::string_view, 6> clesDeMontant = {"total",   "reste", "valeur",
                                                                    "montant", "cout",  "recette"};
  return contientUnDe(cle, clesDeMontant);
}

}  // namespace tavrin
