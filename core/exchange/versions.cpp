#include "exchange/versions.hpp"

#include "commun/nombres.hpp"
#include "store/enveloppe.hpp"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace tavrin {

namespace {

std::int64_t versionDe(const json::object& fiche) { return versionBornee(fiche.if_contains("version_enregistrement")); }

//! True when a member other than modifie_le, op_uuid and est_exemple differs. Whether a record is a
//! sample is each device's own: a package never makes one (a sample goes with the next clearing of
//! the samples).
bool different(const json::object& a, const json::object& b) {
  return differentHors(a, b, {"modifie_le", "op_uuid", "est_exemple"});
}

std::string_view idDe(const json::value& fiche) {
  if (!fiche.is_object()) return {};
  const json::value* id = fiche.get_object().if_contains("id");
  return id != nullptr && id->is_string() ? std::string_view(id->get_string()) : std::string_view();
}

}  // namespace

ComparaisonVersions comparerVersions(std::string_view table, const json::array& locales, const json::array& entrantes) {
  ComparaisonVersions resultat;
  std::unordered_map<std::string_view, const json::object*> parId;
  parId.reserve(locales.size());
  for (const json::value& fiche : locales) {
    const std::string_view id = idDe(fiche);
    if (!id.empty()) parId[id] = &fiche.get_object();
  }
  // What this import already decided for an id, when the package lists it twice.
  std::unordered_map<std::string, json::object> decidees;
  for (const json::value& valeur : entrantes) {
    const std::string_view id = idDe(valeur);
    if (id.empty()) continue;
    const json::object& entrante = valeur.get_object();
    if (estFormation(entrante)) continue;
    const json::object* locale = nullptr;
    if (auto d = decidees.find(std::string(id)); d != decidees.end()) {
      locale = &d->second;
    } else if (auto l = parId.find(id); l != parId.end()) {
      locale = l->second;
    }
    if (locale == nullptr) {
      resultat.aAjouter.push_back(entrante);
    } else {
      const std::int64_t versionLocale = versionDe(*locale);
      const std::int64_t versionEntrante = versionDe(entrante);
      if (versionEntrante > versionLocale) {
        resultat.aRemplacer.push_back(entrante);
      } else {
        if (versionEntrante == versionLocale && different(*locale, entrante)) {
          resultat.conflits.emplace_back(json::object{
              {"table", table}, {"id", id}, {"local", *locale}, {"distant", entrante}, {"source", "paquet"}});
        }
        continue;
      }
    }
    decidees[std::string(id)] = entrante;
  }
  return resultat;
}

}  // namespace tavrin
