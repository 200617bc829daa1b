#include "exchange/paquet.hpp"

#include "catalogue/definition.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "exchange/fichiers_echange.hpp"
#include "pont/preferences.hpp"
#include "store/magasin.hpp"

#include <cctype>

namespace tavrin {

namespace {

constexpr std::string_view cleIdentifiantAppareil = "tavrin-device-id";

std::string_view rogner(std::string_view texte) {
  while (!texte.empty() && std::isspace(static_cast<unsigned char>(texte.front()))) texte.remove_prefix(1);
  while (!texte.empty() && std::isspace(static_cast<unsigned char>(texte.back()))) texte.remove_suffix(1);
  return texte;
}

}  // namespace

std::string identifiantCourt(std::string_view source) {
  std::string empreinte = sha256Hex(std::string(source) + "|com.tavrin.blanvello").substr(0, 8);
  for (char& c : empreinte) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "BLV-" + empreinte;
}

std::string sourceIdentifiant(std::string_view sourceMachine, Preferences& preferences, Environnement& environnement) {
  const std::string_view machine = rogner(sourceMachine);
  if (!machine.empty() && machine != "POSTE-LOCAL-FALLBACK") return std::string(machine);
  const Resultat<json::object> lues = preferences.lire();
  const json::value* gardee = lues ? lues->if_contains(cleIdentifiantAppareil) : nullptr;
  if (gardee != nullptr && gardee->is_string() && !gardee->get_string().empty()) {
    return std::string(gardee->get_string());
  }
  const json::value nouvelle("APP-" + environnement.nouvelUuid());
  (void)preferences.ecrire(cleIdentifiantAppareil, &nouvelle);
  return std::string(nouvelle.get_string());
}

Resultat<PaquetExporte> textePaquet(Magasin& magasin, std::string_view appareil, std::int64_t maintenantMs) {
  PaquetExporte paquet;
  std::string& texte = paquet.texte;
  texte = "{\n";
  ecrireCle("version_format", texte, 1);
  texte += "1,\n";
  ecrireCle("appareil_emetteur", texte, 1);
  texte += json::serialize(json::string_view(appareil.data(), appareil.size()));
  texte += ",\n";
  ecrireCle("genere_le", texte, 1);
  texte += "\"" + isoDepuisMs(maintenantMs) + "\",\n";
  ecrireCle("tables", texte, 1);
  texte += "{\n";
  bool premiere = true;
  for (const Module& module : catalogue()) {
    // Practice records stay on the device where they were made.
    Resultat<json::array> fiches = magasin.lireFiches(module.table, false);
    if (!fiches) return Erreur{fiches.erreur()};
    if (!premiere) texte += ",\n";
    premiere = false;
    ecrireCle(module.table, texte, 2);
    ecrireIndente(*fiches, texte, 2);
  }
  texte += "\n  },\n";
  const Resultat<json::array> tombstones = magasin.lireTombstones();
  if (!tombstones) return Erreur{tombstones.erreur()};
  paquet.tombstones = tombstones->size();
  ecrireCle("tombstones", texte, 1);
  ecrireIndente(*tombstones, texte, 1);
  texte += "\n}";
  return paquet;
}

std::string nomFichierPaquet(std::int64_t maintenantMs) { return "sync-blv-" + std::to_string(maintenantMs) + ".json"; }

Resultat<BilanImport> importerPaquet(Magasin& magasin, std::string_view texte, std::string_view auteur) {
  const std::optional<json::value> lu = lireJson(texte);
  if (!lu || !lu->is_object()) return Erreur{std::string(messagePaquetInvalide)};
  const json::object& paquet = lu->get_object();
  BilanImport bilan;
  const json::value* tombstones = paquet.if_contains("tombstones");
  if (tombstones != nullptr && tombstones->is_array() && !tombstones->get_array().empty()) {
    const Resultat<std::int64_t> supprimes = magasin.appliquerTombstones(*tombstones, auteur);
    if (!supprimes) return Erreur{std::string(messagePaquetInvalide)};
    bilan.supprimes = *supprimes;
  }
  const json::value* tables = paquet.if_contains("tables");
  if (tables == nullptr || !tables->is_object()) return bilan;
  for (const Module& module : catalogue()) {
    const json::value* entrantes = tables->get_object().if_contains(module.table);
    if (entrantes == nullptr || !entrantes->is_array()) continue;
    Resultat<FusionRecue> fusionnee = magasin.fusionnerFichesRecues(module.table, entrantes->get_array());
    if (!fusionnee) return Erreur{std::string(messagePaquetInvalide)};
    FusionRecue fusion = std::move(fusionnee).valeur();
    bilan.ajoutes += fusion.ajoutes;
    bilan.misAJour += fusion.misAJour;
    for (json::value& conflit : fusion.conflits) bilan.conflits.push_back(std::move(conflit));
  }
  return bilan;
}

}  // namespace tavrin
