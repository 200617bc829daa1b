/*
 * Builds benchmark deposit tickets that depend only on their number n, and writes them straight
 * into the depots_tickets_linge table of a store's SQLite file through one prepared insert. ticket
 * starts from one of the module's samples, varies its inputs by residues of n and runs
 * calculerChamps so the derived fields agree with them. avecLignes replaces the lines and
 * recomputes. remplirTickets chooses between the two for each number.
 */
#include "commun/tickets.hpp"

#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "commun/instants.hpp"
#include "store/magasin.hpp"
#include "store/sqlite.hpp"

#include <string>

namespace tavrin::banc {

//! Ticket number n: the samples' texts and varied amounts, statuses, names and dates.
json::object ticket(int n) {
  const Module& depots = *moduleParId("module1");
  static const char* statuts[] = {"Prêt pour retrait", "En lavage machine", "Retiré & Soldé", "Annulée",
                                  "Reçu — À trier"};
  static const char* clients[] = {
      "Hôtel Résidence Étoile", "Restaurant Le Fleuve", "Salon Élégance", "M. Nkouka", "Mme Ngoma",
      "Clinique du Plateau",    "Entreprise Sotraco"};
  // Cycles through samples 0, 1 and 2, so module1 must hold at least three samples.
  json::object fiche = depots.exemples[static_cast<std::size_t>(n % 3)].get_object();
  fiche["numero_ticket"] = "DEP-2026-" + std::to_string(100000 + n);
  fiche["client_nom"] = std::string(clients[n % 7]) + " " + std::to_string(n % 997);
  // Day 1 to 28 and month 1 to 12, zero-padded, so every date exists: n = 40 gives 13/05/2026.
  fiche["date_retrait_prevue"] = (n % 28 < 9 ? "0" : "") + std::to_string(n % 28 + 1) + "/" + (n % 12 < 9 ? "0" : "") +
                                 std::to_string(n % 12 + 1) + "/2026";
  fiche["quantite"] = 1 + n % 40;
  fiche["prix_unitaire"] = 250 * (1 + n % 12);
  fiche["montant_verse"] = (n % 7) * 1000;
  fiche["statut"] = statuts[n % 5];
  // Fields set after this call (identifiers, version, timestamps) don't pass through the rules.
  fiche = calculerChamps(depots, fiche);
  fiche["id"] = "f-" + std::to_string(n);
  fiche["op_uuid"] = "op-" + std::to_string(n);
  fiche["version_enregistrement"] = 1;
  // Same starting instant as the bench clock, one millisecond per ticket, so creation times follow
  // n.
  fiche["cree_le"] = isoDepuisMs(1'797'120'000'000 + n);
  fiche["modifie_le"] = fiche["cree_le"];
  fiche["est_exemple"] = false;
  fiche["est_formation"] = false;
  return fiche;
}

json::object avecLignes(json::object ticket, int nombre) {
  static const char* articles[] = {"Costume 2 pièces", "Chemise", "Linge au kilo", "Couette 2 places", "Robe"};
  json::array lignes;
  for (int k = 0; k < nombre; ++k) {
    lignes.emplace_back(json::object{{"article", articles[k % 5]},
                                     {"traitement", "Repassage manuel seul"},
                                     {"quantite", 1 + k % 4},
                                     {"unite", k % 5 == 2 ? "kg" : "pièce"},
                                     {"prix_unitaire", 500 + 250 * (k % 6)}});
  }
  ticket["lignes"] = std::move(lignes);
  ticket["designation"] = "";
  return calculerChamps(*moduleParId("module1"), ticket);
}

//! Writes tickets 0 to nombre - 1 into the store's file in one transaction.
void remplirTickets(Magasin& magasin, int nombre, bool lignes) {
  sqlite::Connexion connexion(magasin.fichier().string());
  sqlite::Transaction transaction(connexion);
  sqlite::Requete insertion(connexion, "INSERT INTO depots_tickets_linge (id, enregistrement) VALUES (?1, ?2)");
  for (int n = 0; n < nombre; ++n) {
    // With lignes, numbers whose last digit is 0, 1 or 2 get three lines: 12 does, 13 doesn't.
    const json::object fiche = lignes && n % 10 < 3 ? avecLignes(ticket(n), 3) : ticket(n);
    insertion.lier(1, fiche.at("id").get_string()).lier(2, json::serialize(fiche));
    insertion.executer();
  }
  transaction.valider();
}

}  // namespace tavrin::banc
