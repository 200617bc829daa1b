/*
 * Reads a module definition to build a new record's initial values, fill its computed fields, sum
 * its key figures, and name and colour records for display. Key figures take one path:
 * termesIndicateurs writes two terms per indicator for one record, CumulIndicateurs adds them into
 * either the real or the sample sums, and valeurs subtracts each deducted term. evaluerIndicateurs
 * chains these steps over a list, and indicateursEnJson turns the result into cards.
 * CumulIndicateurs keeps a reference to its module, so the module must outlive it.
 */
#include "catalogue/regles.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/formats.hpp"
#include "catalogue/lignes.hpp"
#include "catalogue/numeros.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <array>

namespace tavrin {

// Order of tests matters: a reference-code field gets `numero` even if it is typed as a date. Then
// any date field gets today. A status or select field takes its `defaut`, or its first option when
// `defaut` is empty, so options {"A","B"} with no default give "A". Everything else starts as "".
json::object valeursInitiales(const Module& module, std::string_view aujourdhui, std::string_view numero) {
  json::object valeurs;
  for (const Champ& champ : module.champs) {
    if (champ.automatique == Generateur::codeReference) {
      valeurs[champ.cle] = numero;
    } else if (champ.automatique == Generateur::aujourdhui || champ.type == TypeChamp::date) {
      valeurs[champ.cle] = aujourdhui;
    } else if ((champ.type == TypeChamp::statut || champ.type == TypeChamp::select) && !champ.options.empty()) {
      valeurs[champ.cle] = champ.defaut.empty() ? champ.options.front() : champ.defaut;
    } else {
      valeurs[champ.cle] = "";
    }
  }
  return valeurs;
}

// First field generated as a reference code; the pointer points into module.champs and lives as
// long as the module.
const Champ* champNumero(const Module& module) {
  for (const Champ& champ : module.champs) {
    if (champ.automatique == Generateur::codeReference) return &champ;
  }
  return nullptr;
}

// None when the module has no numbering field, the record lacks it or holds a non-string,
// lireNumero rejects it, or its prefix belongs to another module.
std::optional<std::string> appareilDuNumero(const Module& module, const json::object& fiche) {
  const Champ* champ = champNumero(module);
  const json::value* code = champ != nullptr ? fiche.if_contains(champ->cle) : nullptr;
  if (code == nullptr || !code->is_string()) return std::nullopt;
  std::optional<NumeroReference> numero = lireNumero(code->get_string());
  if (!numero || numero->prefixe != module.prefixe) return std::nullopt;
  return std::move(numero->appareil);
}

// Only amount fields listed in remplisParLignes are hidden, and only while the record has lines;
// computed fields never are.
bool masqueParLignes(const Module& module, const Champ& champ, const json::object& fiche) {
  const auto& remplis = module.remplisParLignes;
  return champ.type == TypeChamp::montant && std::find(remplis.begin(), remplis.end(), champ.cle) != remplis.end() &&
         aDesLignes(fiche);
}

// `preparer` runs first on the copy so computed fields see its changes. Each computed field is
// written in field order, so a later formula reads earlier results. A computed field without a
// formula keeps its value.
json::object calculerChamps(const Module& module, const json::object& valeurs) {
  json::object resultat = valeurs;
  if (module.preparer != nullptr) module.preparer(resultat);
  for (const Champ& champ : module.champs) {
    if (champ.type == TypeChamp::calcule && champ.calcule != nullptr) {
      resultat[champ.cle] = valeurNombre(champ.calcule(resultat));
    }
  }
  return resultat;
}

// Only a JSON true counts; the string "true" or the number 1 does not.
bool estExemple(const json::object& fiche) {
  const json::value* valeur = fiche.if_contains("est_exemple");
  return valeur != nullptr && valeur->is_bool() && valeur->get_bool();
}

std::size_t nombreTermes(const Module& module) { return 2 * module.indicateurs.size(); }

// Slot 2k holds the term and slot 2k+1 the deduction (0 when none); `termes` is not checked for
// length.
void termesIndicateurs(const Module& module, const json::object& fiche, std::span<double> termes) {
  for (std::size_t k = 0; k < module.indicateurs.size(); ++k) {
    const Indicateur& indicateur = module.indicateurs[k];
    termes[2 * k] = indicateur.terme(fiche);
    termes[2 * k + 1] = indicateur.deduit != nullptr ? indicateur.deduit(fiche) : 0.0;
  }
}

CumulIndicateurs::CumulIndicateurs(const Module& module)
    : module_(module), reelles_(nombreTermes(module), 0.0), exemples_(nombreTermes(module), 0.0) {}

// Every slot of the chosen sums is added. Once a real record arrives, `reelle_` stays true for
// good.
void CumulIndicateurs::ajouter(std::span<const double> termes, bool exemple) {
  std::vector<double>& sommes = exemple ? exemples_ : reelles_;
  for (std::size_t k = 0; k < sommes.size(); ++k) sommes[k] += termes[k];
  reelle_ = reelle_ || !exemple;
}

// With a deduction the figure is term sum minus deduction sum: terms 500 and deductions 120 give
// 380. Without one, slot 2k+1 is ignored.
std::vector<ValeurIndicateur> CumulIndicateurs::valeurs() const {
  // Samples count only while nothing else is shown.
  const std::vector<double>& sommes = reelle_ ? reelles_ : exemples_;
  std::vector<ValeurIndicateur> resultats;
  resultats.reserve(module_.indicateurs.size());
  for (std::size_t k = 0; k < module_.indicateurs.size(); ++k) {
    const Indicateur& indicateur = module_.indicateurs[k];
    const double valeur = indicateur.deduit != nullptr ? sommes[2 * k] - sommes[2 * k + 1] : sommes[2 * k];
    resultats.push_back({indicateur.libelle, valeur, indicateur.estMontant});
  }
  return resultats;
}

// One term buffer is reused for every record. Pointers must be non-null, and the list order fixes
// the floating-point summing order.
std::vector<ValeurIndicateur> evaluerIndicateurs(const Module& module, const std::vector<const json::object*>& fiches) {
  CumulIndicateurs cumul(module);
  std::vector<double> termes(nombreTermes(module));
  for (const json::object* fiche : fiches) {
    termesIndicateurs(module, *fiche, termes);
    cumul.ajouter(termes, estExemple(*fiche));
  }
  return cumul.valeurs();
}

// valeurNombre is applied once so that `valeur` and `texte` show the same number.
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

// Rules are tried in order and the first fragment found in the ASCII-lowercased status wins.
// "Annulé après validation" is therefore green, via "valid", before "annul" is reached. Shorter
// fragment lists are padded with empty views, which the empty check skips.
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

// Three passes: the preferred keys in their fixed order, then any key starting with "numero",
// "reference" or "code" in the record's member order, then `id`. A whitespace-only value counts as
// empty after trimming, so {"reference_lot": "L-12", "id": …} names itself "L-12".
std::string cleAffichage(const json::object& fiche) {
  // The `id` is the last resort only: were it among the preferred names, it would always win over
  // the record's own reference (a workshop lot must read as its `reference_lot`, not its UUID).
  static constexpr std::array<std::string_view, 12> preferees = {
      "numero_evenement", "numero_contrat", "immatriculation", "nom_complet",       "designation", "libelle",
      "numero_dossier",   "code_client",    "code_produit",    "reference_article", "numero",      "article"};
  const auto texteNonVide = [](const json::value* valeur) -> std::string {
    return valeur == nullptr ? std::string() : std::string(rogner(texteDe(*valeur)));
  };
  for (std::string_view cle : preferees) {
    std::string texte = texteNonVide(fiche.if_contains(cle));
    if (!texte.empty()) return texte;
  }
  for (const auto& membre : fiche) {
    const std::string_view cle = membre.key();
    // rfind(x, 0) == 0 is a prefix test.
    if (cle.rfind("numero", 0) == 0 || cle.rfind("reference", 0) == 0 || cle.rfind("code", 0) == 0) {
      std::string texte = texteNonVide(&membre.value());
      if (!texte.empty()) return texte;
    }
  }
  return texteNonVide(fiche.if_contains("id"));
}

// Amount fields always count. Computed fields count only when their key contains one of the
// fragments, so "total_ttc" does. Any other type never counts.
bool estChampMontant(std::string_view cle, TypeChamp type) {
  if (type == TypeChamp::montant) return true;
  if (type != TypeChamp::calcule) return false;
  static constexpr std::array<std::string_view, 6> clesDeMontant = {"total",   "reste", "valeur",
                                                                    "montant", "cout",  "recette"};
  return contientUnDe(cle, clesDeMontant);
}

}  // namespace tavrin
