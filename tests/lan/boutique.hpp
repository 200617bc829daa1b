/*
 * Builds the JSON copy the principal hands to the LAN server: app identity, the organisation's
 * name, five accounts, one invitation, one ticket and no tombstones. Every account except awa
 * carries pinMoussa as its PIN hash, and awa alone carries pinAwa. The invitation expires 900 000
 * ms (15 minutes) after the maintenant given, so callers pass the clock they later move.
 */
#pragma once
//! The accounts, invitation and records of a small shop, as the principal pushes them to the LAN
//! server.

#include "commun/json.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin::test {

// Two 64-character strings used as PIN hashes; the tests only rely on their length and on their
// being different.
inline const std::string pinMoussa(64, 'a');
inline const std::string pinAwa(64, 'b');

//! Moussa manages, Léa operates, Paul reads, Ibou was revoked; one invitation for Moussa.
inline json::object snapshotBoutique(std::int64_t maintenant) {
  // Every account built here shares the salt "0011", an empty password hash and premier_acces
  // false; only id, identifiant, role, actif and the PIN hash vary.
  const auto compte = [](std::string_view id, std::string_view identifiant, std::string_view role, bool actif,
                         const std::string& pin) {
    return json::object{{"id", id},
                        {"identifiant", identifiant},
                        {"nom_complet", std::string(identifiant) + " K."},
                        {"role", role},
                        {"actif", actif},
                        {"sel_hex", "0011"},
                        {"pin_hash_hex", pin},
                        {"mot_de_passe_hash_hex", ""},
                        {"premier_acces", false}};
  };
  // Moussa's identifiant is written "Moussa" here, while the invitation and the benches' logins
  // use "moussa"; c4 is the one inactive account. Ticket t1 starts at version_enregistrement 5.
  return {{"app_nom", "TAVRIN Blanvello Pro"},
          {"app_version", "1.0.1"},
          {"identifiant_paquet", "com.tavrin.blanvello"},
          {"structure", {{"nomOrganisme", "Pressing Étoile"}}},
          {"comptes",
           {compte("c1", "Moussa", "gestionnaire", true, pinMoussa), compte("c2", "lea", "operateur", true, pinMoussa),
            compte("c3", "paul", "lecteur", true, pinMoussa), compte("c4", "ibou", "gestionnaire", false, pinMoussa),
            compte("c5", "awa", "gestionnaire", true, pinAwa)}},
          {"invitations",
           {{{"code", "123456"},
             {"statut", "active"},
             {"collaborateur_id", "c1"},
             {"identifiant", "moussa"},
             {"expire_le_ms", maintenant + 900'000}}}},
          {"tables",
           {{"depots_tickets_linge",
             {{{"id", "t1"},
               {"designation", "Draps"},
               {"version_enregistrement", 5},
               {"cree_le", "2026-12-01T08:00:00.000Z"}}}}}},
          {"tombstones", json::array()}};
}

}  // namespace tavrin::test
