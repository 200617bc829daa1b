/*
 * Derives the identifiers a device shows and signs with: sourceIdentifiant picks a stable source
 * text, from the machine when it gives a usable one or else from a value kept in the preferences,
 * and identifiantCourt turns any source into a short tag.
 */
#include "access/identifiant_appareil.hpp"
#include "commun/fabricant.hpp"

#include "commun/crypto.hpp"
#include "commun/environnement.hpp"
#include "commun/texte.hpp"
#include "pont/preferences.hpp"

#include <cctype>

namespace tavrin {

namespace {

constexpr std::string_view cleIdentifiantAppareil = "tavrin-device-id";

}  // namespace

std::string identifiantCourt(std::string_view source) {
  // Only the first 8 hexadecimal digits of the digest are kept and then upper-cased, so digits
  // 3fa9c2e1 give BLV-3FA9C2E1; the package identifier is hashed with the source, after a "|".
  std::string empreinte = sha256Hex(std::string(source) + "|" + std::string(fabricant::identifiantPaquet)).substr(0, 8);
  for (char& c : empreinte) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "BLV-" + empreinte;
}

std::string sourceIdentifiant(std::string_view sourceMachine, Preferences& preferences, Environnement& environnement) {
  const std::string_view machine = rogner(sourceMachine);
  // The text lireSourceAppareil returns when the machine has no identifier counts as empty here,
  // so machines without one do not all share that one source.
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

}  // namespace tavrin
