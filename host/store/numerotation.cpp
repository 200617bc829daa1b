// The store's side of the reference codes: which device code this PC and each phone hold, how far
// this PC's counters went, and the highest counter stored under each code.

#include "catalogue/definition.hpp"
#include "catalogue/formats.hpp"
#include "catalogue/numeros.hpp"
#include "commun/instants.hpp"
#include "commun/nombres.hpp"
#include "store/magasin.hpp"
#include "store/magasin_interne.hpp"

#include <algorithm>

namespace tavrin {

namespace {

using interne::Curseur;
using interne::protege;

//! The key of `meta`: {"appareil": "A", "appareils": {id: code}, "derniers": {"DEP-26-A": 42}}.
constexpr std::string_view cleNumerotation = "numerotation";
//! Device identifiers are drawn by the phones themselves: a short text of letters, digits and dashes.
constexpr std::size_t longueurIdAppareilMin = 8;
constexpr std::size_t longueurIdAppareilMax = 64;

const Champ* champNumero(const Module& module) {
  for (const Champ& champ : module.champs) {
    if (champ.automatique == Generateur::codeReference) return &champ;
  }
  return nullptr;
}

std::string cleMaximum(const NumeroReference& numero) {
  return cleCompteur(numero.prefixe, numero.annee) + "-" + numero.appareil;
}

std::string_view appareilDeCle(std::string_view cle) { return cle.substr(cle.rfind('-') + 1); }

json::object& membreObjet(json::object& objet, std::string_view cle) {
  json::value& membre = objet[cle];
  if (!membre.is_object()) membre = json::object();
  return membre.get_object();
}

std::int64_t entierDe(const json::object& objet, std::string_view cle) {
  return static_cast<std::int64_t>(std::max(0.0, nombreOuZero(objet.if_contains(cle))));
}

bool idAppareilValide(std::string_view id) {
  if (id.size() < longueurIdAppareilMin || id.size() > longueurIdAppareilMax) return false;
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

}  // namespace

const Magasin::MaximaNumeros& Magasin::maximaNumeros() {
  if (maximaNumeros_) return *maximaNumeros_;
  MaximaNumeros maxima;
  for (const Module& module : catalogue()) {
    const Champ* champ = champNumero(module);
    if (champ == nullptr) continue;
    Curseur c(requete("SELECT json_extract(enregistrement, '$." + std::string(champ->cle) + "') FROM " +
                      sqlite::identifiant(module.table)));
    while (c->ligne()) {
      const std::optional<NumeroReference> numero = lireNumero(c->texte(0));
      if (!numero) continue;
      std::int64_t& maximum = maxima[cleMaximum(*numero)];
      maximum = std::max(maximum, numero->compteur);
    }
  }
  maximaNumeros_ = std::move(maxima);
  return *maximaNumeros_;
}

void Magasin::noterNumeroStocke(std::string_view table, const json::object& fiche) {
  if (!maximaNumeros_) return;
  const Module* module = moduleParTable(table);
  const Champ* champ = module != nullptr ? champNumero(*module) : nullptr;
  const json::value* code = champ != nullptr ? fiche.if_contains(champ->cle) : nullptr;
  if (code == nullptr || !code->is_string()) return;
  const std::optional<NumeroReference> numero = lireNumero(code->get_string());
  if (!numero) return;
  std::int64_t& maximum = (*maximaNumeros_)[cleMaximum(*numero)];
  maximum = std::max(maximum, numero->compteur);
}

json::object Magasin::etatNumerotation() {
  const std::optional<json::value> lu = lireCleValeur("meta", cleNumerotation);
  return lu && lu->is_object() ? lu->get_object() : json::object();
}

std::string Magasin::codeDuPc(json::object& etat) {
  const json::value* code = etat.if_contains("appareil");
  if (code != nullptr && code->is_string() && estCodeAppareil(code->get_string()))
    return std::string(code->get_string());
  // A code nobody has used in the records here nor holds: a PC set up from another's backup or
  // package never numbers under that PC's code.
  std::set<std::string, std::less<>> pris;
  for (const auto& [cle, maximum] : maximaNumeros()) pris.emplace(appareilDeCle(cle));
  for (const auto& [id, codePhone] : membreObjet(etat, "appareils")) {
    if (codePhone.is_string()) pris.emplace(codePhone.get_string());
  }
  std::string choisi = codeLibre(pris);
  etat["appareil"] = choisi;
  return choisi;
}

std::string Magasin::numeroSuivant(const Module& module, int annee) {
  json::object etat = etatNumerotation();
  NumeroReference numero{std::string(module.prefixe), annee, codeDuPc(etat), 0};
  const std::string cle = cleMaximum(numero);
  json::object& derniers = membreObjet(etat, "derniers");
  const MaximaNumeros& maxima = maximaNumeros();
  const auto stocke = maxima.find(cle);
  numero.compteur = std::max(entierDe(derniers, cle), stocke != maxima.end() ? stocke->second : 0) + 1;
  derniers[cle] = numero.compteur;
  ecrireCleValeur("meta", cleNumerotation, etat);
  return ecrireNumero(numero);
}

void Magasin::numeroterSiVide(const Module& module, json::object& fiche) {
  const Champ* champ = champNumero(module);
  if (champ == nullptr) return;
  const json::value* code = fiche.if_contains(champ->cle);
  if (code != nullptr && !(code->is_string() && code->get_string().empty()) && !code->is_null()) return;
  // The host reads no local date: the UTC year is the local one but for a few hours a year.
  const int annee = std::stoi(isoDepuisMs(environnement_.maintenantMs()).substr(0, 4)) % 100;
  fiche[champ->cle] = numeroSuivant(module, annee);
}

void Magasin::quitterCodeSiPris(const Module& module, const std::vector<const json::object*>& nouvelles) {
  const Champ* champ = champNumero(module);
  if (champ == nullptr || nouvelles.empty()) return;
  json::object etat = etatNumerotation();
  const json::value* code = etat.if_contains("appareil");
  if (code == nullptr || !code->is_string()) return;
  for (const json::object* fiche : nouvelles) {
    const json::value* recu = fiche->if_contains(champ->cle);
    const std::optional<NumeroReference> numero =
        recu != nullptr && recu->is_string() ? lireNumero(recu->get_string()) : std::nullopt;
    if (numero && numero->appareil == code->get_string()) {
      // Another PC numbers under the same code: the next number here is drawn under a free one.
      etat.erase("appareil");
      ecrireCleValeur("meta", cleNumerotation, etat);
      return;
    }
  }
}

Resultat<std::string> Magasin::reserverNumero(std::string_view table, std::string_view aujourdhui) {
  const Module* module = moduleParTable(table);
  if (module == nullptr || champNumero(*module) == nullptr) {
    return Erreur{"Table inconnue ou sans numéro : « " + std::string(table) + " »."};
  }
  const std::optional<int> annee = anneeDeNumero(aujourdhui);
  if (!annee) return Erreur{"La date du jour doit être une date JJ/MM/AAAA valide."};
  std::lock_guard verrou(verrou_);
  return protege<std::string>(erreurs_, "Attribution d'un numéro", [&]() -> Resultat<std::string> {
    sqlite::Transaction transaction(*db_);
    std::string numero = numeroSuivant(*module, *annee);
    transaction.valider();
    return numero;
  });
}

Resultat<json::object> Magasin::numerotationAppareil(std::string_view idAppareil) {
  if (!idAppareilValide(idAppareil)) return Erreur{"Identifiant d'appareil invalide."};
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Attribution d'un code d'appareil", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    json::object etat = etatNumerotation();
    const std::string codePc = codeDuPc(etat);
    json::object& appareils = membreObjet(etat, "appareils");
    const json::value* tenu = appareils.if_contains(idAppareil);
    std::string code;
    if (tenu != nullptr && tenu->is_string() && estCodeAppareil(tenu->get_string())) {
      code = std::string(tenu->get_string());
    } else {
      std::set<std::string, std::less<>> pris{codePc};
      for (const auto& [cle, maximum] : maximaNumeros()) pris.emplace(appareilDeCle(cle));
      for (const auto& [id, autre] : appareils) {
        if (autre.is_string()) pris.emplace(autre.get_string());
      }
      code = codeLibre(pris);
      appareils[idAppareil] = code;
    }
    ecrireCleValeur("meta", cleNumerotation, etat);
    transaction.valider();
    json::object derniers;
    for (const auto& [cle, maximum] : maximaNumeros()) {
      if (appareilDeCle(cle) == code) derniers[cle.substr(0, cle.rfind('-'))] = maximum;
    }
    return json::object{{"appareil", code}, {"derniers", std::move(derniers)}};
  });
}

}  // namespace tavrin
