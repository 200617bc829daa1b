/*
 * Builds the synchronisation package text from the store and applies a received package back to
 * it. textePaquet writes the indented JSON by hand through ecrireCle and ecrireIndente: the
 * header, the tables in catalogue order, then the tombstones. importerPaquet parses a package and
 * refuses a newer format. It then applies the tombstones through the store, leaving out those
 * whose records the package also carries, and merges each known table's records.
 * refusPaquetTropLourd is a separate size check made before any reading.
 */
#include "exchange/paquet.hpp"

#include "catalogue/definition.hpp"
#include "catalogue/tables.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "exchange/fichiers_echange.hpp"
#include "store/magasin.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace tavrin {

Resultat<PaquetExporte> textePaquet(Magasin& magasin, std::string_view appareil, std::int64_t maintenantMs) {
  PaquetExporte paquet;
  std::string& texte = paquet.texte;
  texte = "{\n";
  ecrireCle("version_format", texte, 1);
  // The format follows the records written below: its one digit is set once they are.
  const std::size_t placeFormat = texte.size();
  // A one-character placeholder, overwritten in place once the loop knows the format, so nothing
  // already written has to move.
  texte += "1,\n";
  ecrireCle("appareil_emetteur", texte, 1);
  texte += json::serialize(json::string_view(appareil.data(), appareil.size()));
  texte += ",\n";
  ecrireCle("genere_le", texte, 1);
  texte += "\"" + isoDepuisMs(maintenantMs) + "\",\n";
  ecrireCle("tables", texte, 1);
  texte += "{\n";
  bool premiere = true;
  int format = 1;
  for (const Module& module : catalogue()) {
    // Practice records stay on the device where they were made.
    Resultat<json::array> fiches = magasin.lireFiches(module.table, false);
    // A failed read abandons the whole package; no partial text is returned.
    if (!fiches) return Erreur{fiches.erreur()};
    // Only tables that carry records raise the format. If records exist only in a format-2 table,
    // the digit becomes 2, even when a format-3 table is present but empty.
    if (!fiches->empty()) format = std::max(format, module.formatPaquet);
    if (!premiere) texte += ",\n";
    premiere = false;
    ecrireCle(module.table, texte, 2);
    ecrireIndente(*fiches, texte, 2);
  }
  static_assert(formatPaquetLu <= 9, "the package format is written as one digit");
  // '0' + 2 gives the character '2'. The assertion keeps formats up to formatPaquetLu within the
  // one character reserved.
  texte[placeFormat] = static_cast<char>('0' + format);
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

namespace {

//! The tombstones of a package but those of records it also carries: a device that deleted a record
//! then brought it back may still list both, and the record it holds is the one that stands.
json::array tombstonesSansLeursFiches(const json::array& tombstones, const json::object& paquet) {
  // The pairs the package carries, gathered once: a package of 100 000 records may list 2 000 tombstones.
  std::unordered_set<std::string> portees;
  if (const json::value* tables = paquet.if_contains("tables"); tables != nullptr && tables->is_object()) {
    for (const auto& table : tables->get_object()) {
      if (!table.value().is_array()) continue;
      for (const json::value& fiche : table.value().get_array()) {
        // Each carried record is keyed "table|id", e.g. "t|42". Records that are not objects, and
        // tables that are not arrays, add no key.
        if (fiche.is_object()) portees.insert(std::string(table.key()) + "|" + texteOu(fiche.get_object(), "id"));
      }
    }
  }
  json::array gardees;
  for (const json::value& tombstone : tombstones) {
    const json::object* t = tombstone.if_object();
    // A tombstone that is not an object is kept and left to the store to judge; one naming a
    // carried pair is dropped.
    if (t == nullptr || !portees.contains(texteOu(*t, "table") + "|" + texteOu(*t, "id"))) gardees.push_back(tombstone);
  }
  return gardees;
}

}  // namespace

std::optional<std::string> refusPaquetTropLourd(std::uint64_t octets, std::uint64_t libre) {
  constexpr std::uint64_t mio = 1'048'576;
  const std::uint64_t besoin = octets * memoireParOctetDePaquet;
  // Dividing libre rather than multiplying octets cannot wrap around, and it refuses exactly when
  // octets × 8 exceeds libre. Example: 300 Mio (314 572 800 bytes) against 2 147 483 648 free: 2
  // 147 483 648 / 8 = 268 435 456 is smaller, so the package is refused with 2400 Mio needed and
  // 2048 free.
  if (octets > libre / memoireParOctetDePaquet) {
    return "Paquet trop volumineux pour la mémoire libre de ce PC : l'import demanderait environ " +
           std::to_string((besoin + mio - 1) / mio) + " Mio, " + std::to_string(libre / mio) +
           " Mio sont libres. Fermez d'autres programmes puis réessayez, ou importez ce paquet sur un PC qui a plus "
           "de mémoire.";
  }
  return std::nullopt;
}

Resultat<BilanImport> importerPaquet(Magasin& magasin, std::string_view texte, std::string_view auteur) {
  const std::optional<json::value> lu = lireJson(texte);
  if (!lu || !lu->is_object()) return Erreur{std::string(messagePaquetInvalide)};
  const json::object& paquet = lu->get_object();
  // A missing or non-numeric version_format passes unchecked. Only a number above formatPaquetLu
  // is refused, and that happens before any write.
  if (const json::value* format = paquet.if_contains("version_format");
      format != nullptr && format->is_number() && nombreOuZero(format) > formatPaquetLu) {
    return Erreur{std::string(debutRefusFormatRecent) + " (format " + texteDe(*format) +
                  ") : mettez ce PC à jour, puis importez-le de nouveau. Rien n'a été importé."};
  }
  BilanImport bilan;
  const json::value* tombstones = paquet.if_contains("tombstones");
  // Deletions go first, filtered so that a record the package brings back is not removed; an empty
  // list skips the store call.
  if (tombstones != nullptr && tombstones->is_array() && !tombstones->get_array().empty()) {
    const Resultat<std::int64_t> supprimes =
        magasin.appliquerTombstones(tombstonesSansLeursFiches(tombstones->get_array(), paquet), auteur);
    if (!supprimes) return Erreur{std::string(messagePaquetInvalide)};
    bilan.supprimes = *supprimes;
  }
  const json::value* tables = paquet.if_contains("tables");
  // Without a tables object, the report holds only the deletions.
  if (tables == nullptr || !tables->is_object()) return bilan;
  // Tables are walked in this program's module order, not the package's. A table it does not know
  // is ignored, and one missing or not an array is skipped.
  for (std::string_view table : tablesDesModules()) {
    const json::value* entrantes = tables->get_object().if_contains(table);
    if (entrantes == nullptr || !entrantes->is_array()) continue;
    Resultat<FusionRecue> fusionnee = magasin.fusionnerFichesRecues(table, entrantes->get_array(), auteur);
    if (!fusionnee) return Erreur{std::string(messagePaquetInvalide)};
    FusionRecue fusion = std::move(fusionnee).valeur();
    bilan.ajoutes += fusion.ajoutes;
    bilan.misAJour += fusion.misAJour;
    for (json::value& conflit : fusion.conflits) bilan.conflits.push_back(std::move(conflit));
  }
  return bilan;
}

}  // namespace tavrin
