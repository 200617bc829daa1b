// The store's side of the reference codes: which device code this PC and each phone hold, how far
// this PC's counters went, and the highest counter stored under each code.

#include "catalogue/definition.hpp"
#include "catalogue/formats.hpp"
#include "catalogue/numeros.hpp"
#include "catalogue/regles.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"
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
//! Phones given a code: far more than a shop ever has, few enough that the list stays small.
constexpr std::size_t appareilsNumerotesMax = 1000;
constexpr std::string_view messageCodesEpuises =
    "Plus aucun code d'appareil libre pour la numérotation : contactez l'assistance.";

std::string cleMaximum(const NumeroReference& numero) {
  return cleCompteur(numero.prefixe, numero.annee) + "-" + numero.appareil;
}

std::string_view appareilDeCle(std::string_view cle) { return cle.substr(cle.rfind('-') + 1); }

//! The object under `cle`, made when missing. Making it may move the other members: a pointer
//! into `objet` taken before does not survive the call.
json::object& membreObjet(json::object& objet, std::string_view cle) {
  json::value* membre = objet.if_contains(cle);
  if (membre == nullptr) membre = &objet.emplace(cle, json::object()).first->value();
  if (!membre->is_object()) *membre = json::object();
  return membre->get_object();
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
  maximaNumeros_.emplace();
  for (const Module& module : catalogue()) {
    const Champ* champ = champNumero(module);
    if (champ == nullptr) continue;
    Curseur c(requete("SELECT json_extract(enregistrement, '$." + std::string(champ->cle) + "') FROM " +
                      sqlite::identifiant(module.table)));
    while (c->ligne()) noterNumero(module, c->texte(0));
  }
  return *maximaNumeros_;
}

void Magasin::noterNumero(const Module& module, std::string_view code) {
  const std::optional<NumeroReference> numero = lireNumero(code);
  if (!numero || numero->prefixe != module.prefixe) return;
  std::int64_t& maximum = (*maximaNumeros_)[cleMaximum(*numero)];
  maximum = std::max(maximum, numero->compteur);
}

void Magasin::noterNumeroStocke(std::string_view table, const json::object& fiche) {
  if (!maximaNumeros_) return;
  const Module* module = moduleParTable(table);
  const Champ* champ = module != nullptr ? champNumero(*module) : nullptr;
  const json::value* code = champ != nullptr ? fiche.if_contains(champ->cle) : nullptr;
  if (code != nullptr && code->is_string()) noterNumero(*module, code->get_string());
}

json::object Magasin::etatNumerotation() {
  const std::optional<json::value> lu = lireCleValeur("meta", cleNumerotation);
  return lu && lu->is_object() ? lu->get_object() : json::object();
}

std::set<std::string, std::less<>> Magasin::codesPris(json::object& etat) {
  std::set<std::string, std::less<>> pris;
  if (const json::value* code = etat.if_contains("appareil"); code != nullptr && code->is_string()) {
    pris.emplace(code->get_string());
  }
  for (const auto& [cle, maximum] : maximaNumeros()) pris.emplace(appareilDeCle(cle));
  for (const auto& [cle, dernier] : membreObjet(etat, "derniers")) pris.emplace(appareilDeCle(cle));
  for (const auto& [id, code] : membreObjet(etat, "appareils")) {
    if (code.is_string()) pris.emplace(code.get_string());
  }
  const json::value* quittes = etat.if_contains("quittes");
  if (quittes != nullptr && quittes->is_array()) {
    for (const json::value& code : quittes->get_array()) {
      if (code.is_string()) pris.emplace(code.get_string());
    }
  }
  return pris;
}

std::optional<std::string> Magasin::nouveauCode(json::object& etat) {
  const std::set<std::string, std::less<>> pris = codesPris(etat);
  // Once another device numbered under a code of ours, the next free code is no longer one that
  // nobody else would take: the PC that parted from us would take it too.
  const json::value* quittes = etat.if_contains("quittes");
  if (quittes != nullptr && quittes->is_array() && !quittes->get_array().empty()) {
    return codeLibreAuHasard(pris, environnement_.aleatoire32());
  }
  return codeLibre(pris);
}

std::optional<std::string> Magasin::codeDuPc(json::object& etat) {
  const json::value* code = etat.if_contains("appareil");
  if (code != nullptr && code->is_string() && estCodeAppareil(code->get_string())) {
    return std::string(code->get_string());
  }
  // A code nobody has used in the records here nor holds: a PC set up from another's backup or
  // package never numbers under that PC's code.
  std::optional<std::string> choisi = nouveauCode(etat);
  if (choisi) etat["appareil"] = *choisi;
  return choisi;
}

void Magasin::quitterCode(json::object& etat, const std::set<std::string, std::less<>>& utilises) {
  std::vector<std::string> quittes;
  const std::string code = texteOu(etat, "appareil");
  if (!code.empty() && utilises.contains(code)) {
    quittes.push_back(code);
    etat.erase("appareil");
  }
  // A phone numbering under a code another PC's device uses gets a new one when it asks next.
  json::object& appareils = membreObjet(etat, "appareils");
  for (auto it = appareils.begin(); it != appareils.end();) {
    if (it->value().is_string() && utilises.contains(it->value().get_string())) {
      quittes.emplace_back(it->value().get_string());
      it = appareils.erase(it);
    } else {
      ++it;
    }
  }
  if (quittes.empty()) return;
  // Once any code had to be given up, new codes are drawn at random (nouveauCode).
  json::value* liste = etat.if_contains("quittes");
  if (liste == nullptr || !liste->is_array()) liste = &(etat["quittes"] = json::array());
  for (std::string& quitte : quittes) liste->get_array().emplace_back(std::move(quitte));
  ecrireCleValeur("meta", cleNumerotation, etat);
}

void Magasin::quitterCodeSiPris(const std::set<std::string, std::less<>>& recus) {
  if (recus.empty()) return;
  json::object etat = etatNumerotation();
  quitterCode(etat, recus);
}

void Magasin::quitterCodeSiDepasse() {
  json::object etat = etatNumerotation();
  const std::string code = texteOu(etat, "appareil");
  if (code.empty()) return;
  const json::object derniers = membreObjet(etat, "derniers");
  for (const auto& [cle, maximum] : maximaNumeros()) {
    if (appareilDeCle(cle) != code) continue;
    // More numbers under this code than this PC ever handed out: another PC used it.
    if (maximum > entierDe(derniers, cle)) {
      quitterCode(etat, {code});
      return;
    }
  }
}

Resultat<std::string> Magasin::numeroSuivant(const Module& module, int annee) {
  json::object etat = etatNumerotation();
  // A counter at its end (a number typed or imported at the top of the range) sends this PC to
  // another code rather than stopping the counter.
  for (int essai = 0; essai < 2; ++essai) {
    const std::optional<std::string> code = codeDuPc(etat);
    if (!code) return Erreur{std::string(messageCodesEpuises)};
    NumeroReference numero{std::string(module.prefixe), annee, *code, 0};
    const std::string cle = cleMaximum(numero);
    const MaximaNumeros& maxima = maximaNumeros();
    const auto stocke = maxima.find(cle);
    const std::int64_t dernier =
        std::max(entierDe(membreObjet(etat, "derniers"), cle), stocke != maxima.end() ? stocke->second : 0);
    const std::optional<std::int64_t> compteur = compteurSuivant(static_cast<double>(dernier));
    if (!compteur) {
      quitterCode(etat, {*code});
      continue;
    }
    numero.compteur = *compteur;
    membreObjet(etat, "derniers")[cle] = numero.compteur;
    ecrireCleValeur("meta", cleNumerotation, etat);
    return ecrireNumero(numero);
  }
  return Erreur{std::string(messageCodesEpuises)};
}

Resultat<bool> Magasin::numeroterSiVide(const Module& module, json::object& fiche) {
  const Champ* champ = champNumero(module);
  if (champ == nullptr) return true;
  const json::value* code = fiche.if_contains(champ->cle);
  if (code != nullptr && !code->is_null() && !(code->is_string() && rogner(code->get_string()).empty())) return true;
  // The host reads no local date: the UTC year is the local one but for a few hours a year.
  const int annee = std::stoi(isoDepuisMs(environnement_.maintenantMs()).substr(0, 4)) % 100;
  Resultat<std::string> numero = numeroSuivant(module, annee);
  if (!numero) return Erreur{numero.erreur()};
  fiche[champ->cle] = *numero;
  return true;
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
    Resultat<std::string> numero = numeroSuivant(*module, *annee);
    if (numero) transaction.valider();
    return numero;
  });
}

Resultat<json::object> Magasin::numerotationAppareil(std::string_view idAppareil) {
  if (!idAppareilValide(idAppareil)) return Erreur{"Identifiant d'appareil invalide."};
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Attribution d'un code d'appareil", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    json::object etat = etatNumerotation();
    const json::object avant = etat;
    if (!codeDuPc(etat)) return Erreur{std::string(messageCodesEpuises)};
    json::object& appareils = membreObjet(etat, "appareils");
    const json::value* tenu = appareils.if_contains(idAppareil);
    std::string code;
    if (tenu != nullptr && tenu->is_string() && estCodeAppareil(tenu->get_string())) {
      code = std::string(tenu->get_string());
    } else {
      if (appareils.size() >= appareilsNumerotesMax) return Erreur{std::string(messageCodesEpuises)};
      const std::optional<std::string> nouveau = nouveauCode(etat);
      if (!nouveau) return Erreur{std::string(messageCodesEpuises)};
      code = *nouveau;
      membreObjet(etat, "appareils")[idAppareil] = code;
    }
    if (etat != avant) {
      ecrireCleValeur("meta", cleNumerotation, etat);
      transaction.valider();
    }
    json::object derniers;
    for (const auto& [cle, maximum] : maximaNumeros()) {
      if (appareilDeCle(cle) == code) derniers[cle.substr(0, cle.rfind('-'))] = maximum;
    }
    return json::object{{"appareil", code}, {"derniers", std::move(derniers)}};
  });
}

}  // namespace tavrin
