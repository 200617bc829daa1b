/*
 * Checks and prepares a module's record form. Each check first runs calculerChamps on the raw
 * values and works on that view, so computed fields and fields filled by lines are judged as they
 * will be saved. validerFormulaire collects every error by field key. verifierCreationRapide stops
 * at the first error and checks only required fields and dates. ficheAEcrire builds the record to
 * save, copierPrixReference takes the unit price from a referenced record, and textesCalcules
 * formats computed fields for display.
 */
#include "workspace/formulaire.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/formats.hpp"
#include "catalogue/lignes.hpp"
#include "catalogue/regles.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <algorithm>
#include <optional>

namespace tavrin {

namespace {

bool estVide(const json::value* valeur) {
  // Empty means absent, JSON null, or a string that is only whitespace. A 0 or a false counts as
  // filled.
  return valeur == nullptr || valeur->is_null() || (valeur->is_string() && rogner(valeur->get_string()).empty());
}

//! A required field, unless the record's lines fill it or make it needless, or the store fills it.
bool exige(const Module& module, const Champ& champ, const json::object& vue) {
  // A reference code left empty is given by the store that saves the record.
  if (!champ.obligatoire || champ.automatique == Generateur::codeReference) return false;
  const auto& remplis = module.remplisParLignes;
  // A field listed in remplisParLignes is required only while the view has no lines; once lines
  // exist they fill it.
  return std::find(remplis.begin(), remplis.end(), champ.cle) == remplis.end() || !aDesLignes(vue);
}

std::string obligatoire(const Champ& champ) {
  return "Le champ « " + std::string(champ.libelle) + " » est obligatoire.";
}

std::optional<std::string> depassePlafond(const Module& module, const Champ& champ, const json::object& vue,
                                          double montant, std::string_view devise) {
  // The amount is compared only when the field names a ceiling field that is present in the view
  // and reads as a number. An equal amount passes. For example, 120 against a ceiling of 100
  // fails, with both amounts formatted in the currency.
  const Champ* plafond = champ.plafond.empty() ? nullptr : module.champ(champ.plafond);
  const json::value* valeurPlafond = plafond ? vue.if_contains(plafond->cle) : nullptr;
  if (valeurPlafond == nullptr) return std::nullopt;
  const std::optional<double> limite = nombreDe(*valeurPlafond);
  if (!limite || montant <= *limite) return std::nullopt;
  return "Le champ « " + std::string(champ.libelle) + " » (" + formaterMontant(montant, devise) +
         ") dépasse le champ « " + std::string(plafond->libelle) + " » (" + formaterMontant(*limite, devise) +
         "). Vérifiez le montant saisi.";
}

}  // namespace

std::vector<std::pair<std::string_view, std::string>> validerFormulaire(const Module& module,
                                                                        const json::object& valeurs,
                                                                        std::string_view devise) {
  const json::object vue = calculerChamps(module, valeurs);
  std::vector<std::pair<std::string_view, std::string>> erreurs;
  for (const Champ& champ : module.champs) {
    const json::value* valeur = vue.if_contains(champ.cle);
    // A required empty field gets only the "obligatoire" error and skips the type checks. An
    // optional empty field is skipped on the next line.
    if (exige(module, champ, vue) && estVide(valeur)) {
      erreurs.emplace_back(champ.cle, obligatoire(champ));
      continue;
    }
    if (estVide(valeur)) continue;
    if (champ.type == TypeChamp::date) {
      const VerificationDate date = validerDateFr(texteDe(*valeur));
      if (!date.valide) erreurs.emplace_back(champ.cle, date.message);
    } else if (champ.type == TypeChamp::entier || champ.type == TypeChamp::montant) {
      const std::optional<double> nombre = nombreDe(*valeur);
      // A value that nombreDe cannot read gets no error here. The negative check comes first, so a
      // negative amount is never also tested against its ceiling.
      if (nombre && *nombre < 0) {
        erreurs.emplace_back(champ.cle, "Le champ « " + std::string(champ.libelle) + " » ne peut pas être négatif.");
      } else if (nombre) {
        if (auto message = depassePlafond(module, champ, vue, *nombre, devise))
          erreurs.emplace_back(champ.cle, *message);
      }
    } else if (champ.type == TypeChamp::lignes) {
      // The lines are checked on the whole view, not on this field's value.
      if (std::string message = verifierLignes(vue); !message.empty()) erreurs.emplace_back(champ.cle, message);
    }
  }
  return erreurs;
}

json::object ficheAEcrire(const Module& module, const json::object& valeurs, std::string_view idEdite) {
  json::object fiche = calculerChamps(module, valeurs);
  fiche["est_exemple"] = false;
  // An empty idEdite adds no id. A non-empty one sets "id" on the record, overwriting any value
  // already there.
  if (!idEdite.empty()) fiche["id"] = idEdite;
  return fiche;
}

json::object copierPrixReference(const Module& module, std::string_view cle, const json::object& valeurs,
                                 const std::vector<const json::object*>& fichesReferencees) {
  const Champ* champ = module.champ(cle);
  const json::value* choisi = valeurs.if_contains(cle);
  // The values come back unchanged when the key is not a reference field, nothing is chosen, or
  // the module has no prix_unitaire field.
  if (champ == nullptr || champ->type != TypeChamp::reference || choisi == nullptr ||
      module.champ("prix_unitaire") == nullptr) {
    return valeurs;
  }
  const std::string nom(rogner(texteDe(*choisi)));
  if (nom.empty()) return valeurs;
  // The first referenced record whose display key equals the trimmed name decides. If it has no
  // prix_unitaire, the search stops and nothing changes. Otherwise a copy gets the price, and
  // nombreOuZero turns a non-numeric price into 0.
  for (const json::object* fiche : fichesReferencees) {
    if (cleAffichage(*fiche) != nom) continue;
    const json::value* prix = fiche->if_contains("prix_unitaire");
    if (prix == nullptr) return valeurs;
    json::object copie = valeurs;
    copie["prix_unitaire"] = valeurNombre(nombreOuZero(prix));
    return copie;
  }
  return valeurs;
}

std::vector<const Champ*> champsCreationRapide(const Module& module) {
  std::vector<const Champ*> champs;
  for (const Champ& c : module.champs) {
    // At most six fields, in declaration order, leaving out computed and textarea fields.
    if (champs.size() == 6) break;
    if (c.type != TypeChamp::calcule && c.type != TypeChamp::textarea) champs.push_back(&c);
  }
  return champs;
}

std::string verifierCreationRapide(const Module& module, const json::object& valeurs) {
  const json::object vue = calculerChamps(module, valeurs);
  for (const Champ& champ : module.champs) {
    const json::value* valeur = vue.if_contains(champ.cle);
    if (exige(module, champ, vue) && estVide(valeur)) return obligatoire(champ);
    if (champ.type == TypeChamp::date && !estVide(valeur)) {
      const VerificationDate date = validerDateFr(texteDe(*valeur));
      if (!date.valide) return std::string(champ.libelle) + " : " + date.message;
    }
  }
  return {};
}

json::object textesCalcules(const Module& module, const json::object& vue, std::string_view devise) {
  json::object textes;
  for (const Champ& champ : module.champs) {
    if (champ.type != TypeChamp::calcule) continue;
    const json::value* valeur = vue.if_contains(champ.cle);
    if (valeur == nullptr) {
      // An absent computed field still gets an empty text, so each computed field has a key.
      // Numbers are formatted as amounts in the currency, and other values as text.
      textes[champ.cle] = "";
    } else {
      textes[champ.cle] = valeur->is_number() ? formaterMontant(*valeur, devise) : texteDe(*valeur);
    }
  }
  return textes;
}

}  // namespace tavrin
