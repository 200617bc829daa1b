#include "workspace/table.hpp"

#include "commun/densites.hpp"
#include "commun/texte.hpp"

#include <array>
#include <initializer_list>

namespace tavrin {

namespace {

bool parmi(std::string_view valeur, std::initializer_list<std::string_view> permises) {
  for (std::string_view p : permises) {
    if (valeur == p) return true;
  }
  return false;
}

//! The settings {h, v, pad} of an entry, keeping only known values.
json::object reglagesValides(const json::value& valeur) {
  json::object reglages;
  if (!valeur.is_object()) return reglages;
  const auto garder = [&](std::string_view nom, std::initializer_list<std::string_view> permises) {
    const json::value* v = valeur.get_object().if_contains(nom);
    if (v != nullptr && v->is_string() && parmi(v->get_string(), permises)) reglages[nom] = v->get_string();
  };
  garder("h", {"left", "center", "right"});
  garder("v", {"top", "middle", "bottom"});
  const json::value* pad = valeur.get_object().if_contains("pad");
  if (pad != nullptr && pad->is_string() && estDensite(pad->get_string())) reglages["pad"] = pad->get_string();
  return reglages;
}

json::object tableDeReglages(const json::value* valeur) {
  json::object resultat;
  if (valeur == nullptr || !valeur->is_object()) return resultat;
  for (const auto& membre : valeur->get_object()) {
    json::object reglages = reglagesValides(membre.value());
    if (!reglages.empty()) resultat[membre.key()] = std::move(reglages);
  }
  return resultat;
}

std::string_view reglage(const json::object& table, std::string_view cle, std::string_view nom) {
  const json::value* entree = table.if_contains(cle);
  if (entree == nullptr || !entree->is_object()) return {};
  const json::value* v = entree->get_object().if_contains(nom);
  return v != nullptr && v->is_string() ? std::string_view(v->get_string()) : std::string_view();
}

}  // namespace

namespace {

// The default alignment of a column: figures to the right, so that their digits line up; codes,
// dates and statuses centred; free text to the left. Its key lists are its own, wider than the
// amount flag of the catalogue: a quantity, a rate or a mark is a figure without being money.

//! Key fragments of the computed columns that are figures.
constexpr std::array<std::string_view, 21> clesCalculeesChiffrees = {
    "total", "reste",   "valeur", "montant", "cout", "recette", "solde", "net",      "brut", "prix",  "part",
    "ecart", "arriere", "avance", "moyenne", "note", "taux",    "qte",   "quantite", "nb",   "nombre"};

//! Key fragments of the other columns that hold figures although their kind does not say so.
constexpr std::array<std::string_view, 16> clesChiffrees = {
    "montant", "prix",  "total",   "reste",   "solde",     "tarif", "cout",     "recette",
    "salaire", "frais", "ecolage", "acompte", "versement", "qte",   "quantite", "moyenne"};

//! Key beginnings of reference codes and numbers.
constexpr std::array<std::string_view, 9> debutsDeCode = {
    "code", "ref", "reference", "numero", "num", "matricule", "immatriculation", "prefixe", "identifiant"};

//! Key fragments of the other centred columns.
constexpr std::array<std::string_view, 3> clesCentrees = {"date", "statut", "etat"};

}  // namespace

std::string_view alignementParDefaut(std::string_view cleChamp, TypeChamp type) {
  const std::string cle = minusculesAscii(cleChamp);
  if (type == TypeChamp::montant || type == TypeChamp::entier) return "right";
  const bool chiffree =
      type == TypeChamp::calcule ? contientUnDe(cle, clesCalculeesChiffrees) : contientUnDe(cle, clesChiffrees);
  if (chiffree) return "right";
  if (type == TypeChamp::date || type == TypeChamp::statut) return "center";
  for (std::string_view debut : debutsDeCode) {
    if (cle.rfind(debut, 0) == 0) return "center";
  }
  // The word id: "id" itself or "id_…", not a key that merely starts with the letters.
  if (cle == "id" || cle.rfind("id_", 0) == 0) return "center";
  if (contientUnDe(cle, clesCentrees)) return "center";
  return "left";
}

json::object lireDispositionTable(const json::value* stocke, std::string_view moduleId) {
  json::object disposition{{"densiteGlobale", "normal"}, {"colonnes", json::object()}, {"cellules", json::object()}};
  if (stocke == nullptr || !stocke->is_object()) return disposition;
  const json::value* module = stocke->get_object().if_contains(moduleId);
  if (module == nullptr || !module->is_object()) return disposition;
  const json::value* densite = module->get_object().if_contains("densiteGlobale");
  if (densite != nullptr && densite->is_string() && estDensite(densite->get_string())) {
    disposition["densiteGlobale"] = densite->get_string();
  }
  disposition["colonnes"] = tableDeReglages(module->get_object().if_contains("colonnes"));
  disposition["cellules"] = tableDeReglages(module->get_object().if_contains("cellules"));
  return disposition;
}

DispositionCellule dispositionCellule(const json::object& disposition, std::string_view idFiche, std::string_view cle,
                                      TypeChamp type) {
  static const json::object vide;
  const json::value* c = disposition.if_contains("colonnes");
  const json::value* l = disposition.if_contains("cellules");
  const json::object& colonnes = c != nullptr && c->is_object() ? c->get_object() : vide;
  const json::object& cellules = l != nullptr && l->is_object() ? l->get_object() : vide;
  const std::string cleCellule = std::string(idFiche) + "::" + std::string(cle);
  const auto choisir = [&](std::string_view nom, std::string_view defaut) {
    std::string_view v = reglage(cellules, cleCellule, nom);
    if (v.empty()) v = reglage(colonnes, cle, nom);
    return std::string(v.empty() ? defaut : v);
  };
  const json::value* densite = disposition.if_contains("densiteGlobale");
  const std::string_view parDefaut =
      densite != nullptr && densite->is_string() ? std::string_view(densite->get_string()) : std::string_view("normal");
  DispositionCellule resultat{
      choisir("h", alignementParDefaut(cle, type)), choisir("v", "middle"), choisir("pad", parDefaut), {}};
  resultat.marge = margeDensite(resultat.pad);
  return resultat;
}

int nombreReglages(const json::object& disposition) {
  int nombre = 0;
  for (std::string_view nom : {"colonnes", "cellules"}) {
    const json::value* table = disposition.if_contains(nom);
    if (table != nullptr && table->is_object()) nombre += static_cast<int>(table->get_object().size());
  }
  const json::value* densite = disposition.if_contains("densiteGlobale");
  if (densite != nullptr && densite->is_string() && densite->get_string() != "normal") ++nombre;
  return nombre;
}

}  // namespace tavrin
