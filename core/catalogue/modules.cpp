// The registers of the workshop. Everything here is data of the definitions: keys, labels,
// option lists, formulas, captions and sample values are what the screens, documents and files show.

#include "catalogue/definition.hpp"

#include "catalogue/lignes.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <algorithm>

namespace tavrin {

namespace {

using T = TypeChamp;
using G = Generateur;

// Every formula and indicator in this file reads its numbers through nombreOuZero. A field is
// therefore read the same way whether it feeds a computed column or a dashboard sum.
double nz(const Valeurs& v, std::string_view cle) { return nombreOuZero(v.if_contains(cle)); }

// A record matches only when statut is a string equal to the given value byte for byte. A missing
// or non-string status matches nothing, so siStatut gives 0 for it.
bool statutEst(const json::object& fiche, std::string_view statut) {
  const json::value* valeur = fiche.if_contains("statut");
  return valeur != nullptr && valeur->is_string() && valeur->get_string() == statut;
}

// This is the only exclusion the amount sums apply. Among the status lists below, only depots and
// caisse offer "Annulée", so in the workshop, professional account and stock registers every
// record counts in a horsAnnulee sum.
bool annulee(const json::object& fiche) { return statutEst(fiche, "Annulée"); }

//! A record's share of the sum of a numeric field over the records whose status is not exactly "Annulée".
double horsAnnulee(const json::object& fiche, std::string_view cle) { return annulee(fiche) ? 0.0 : nz(fiche, cle); }

//! A record's share of the number of records with the given status.
double siStatut(const json::object& fiche, std::string_view statut) { return statutEst(fiche, statut) ? 1.0 : 0.0; }

//! A record's share of the number of records.
double uneFiche(const json::object&) { return 1.0; }

//! A movement's share of the entries (or of the exits) that are not cancelled.
double mouvement(const json::object& fiche, bool entrees) {
  // A cancelled movement counts in neither sum; any other status, "En attente" included, counts.
  // estEntree decides the side, so a movement whose type is missing or doesn't start with "entr"
  // is summed with the exits.
  return !annulee(fiche) && estEntree(fiche) == entrees ? nz(fiche, "montant_mvt") : 0.0;
}

double produitPositif(const Valeurs& v, std::string_view a, std::string_view b) {
  // The product is floored at 0, not each factor: 6 × 450 gives 2 700, while -2 × 5 gives 0.
  return std::max(0.0, nz(v, a) * nz(v, b));
}

// Runs while each Module is built, so a sample text that fails to parse, or parses to something
// other than a list, stops the first catalogue() call.
json::array exemples(std::string_view texte) { return json::parse(texte).as_array(); }

//! The treatments a ticket names and the price list prices: one list, so that a price found for a
//! line names a treatment the ticket knows.
std::vector<std::string_view> typesDeTraitement() {
  // These are string literals, so the views stay valid after the return. depots and tarifs both
  // take their type_service options from here, which keeps a ticket's treatment and the price list
  // on the same names in the same order.
  return {"Lavage industriel + Repassage manuel", "Nettoyage à sec (Costumes / Robes)", "Repassage manuel seul",
          "Blanchisserie au poids / Lots pro", "Couettes, Rideaux & Gros linge"};
}

// The register of deposit tickets. montant_total comes from totalDuTicket, and reste_a_payer is
// that total less montant_verse, floored at 0. The lambda calls totalDuTicket again instead of
// reading the stored montant_total, so it can't use a stale total. The samples have no lines: 6 ×
// 2 500 = 15 000 paid in full leaves 0, and 80 × 500 = 40 000 with 25 000 paid leaves 15 000.
// preparer is appliquerLignes, and remplisParLignes names the three fields that function can fill.
Module depots() {
  // In every module here, indicators that sum amounts carry true and counts carry false; a count
  // indicator returns 1 or 0 per record. "Annulée" is among this register's statuses, so
  // horsAnnulee takes cancelled tickets out of both amount indicators, while "Total dépôts &
  // tickets" still counts them.
  return {
      .id = "module1",
      .nom = "Dépôts de linge et tickets pressing",
      .nomCourt = "Dépôts & Tickets",
      .icone = "facture",
      .table = "depots_tickets_linge",
      .objetCentral = "Ticket dépôt linge",
      .prefixe = "DEP",
      .champs =
          {
              {"numero_ticket", "N° ticket / étiquette", T::texte, true, true, G::codeReference},
              {"date_depot", "Date de dépôt", T::date, true, true, G::aujourdhui},
              {"date_retrait_prevue", "Date de retrait promise", T::date, true, true, G::aujourdhui},
              {"client_nom", "Client ou établissement", T::texte, true, false},
              {"telephone_client", "Téléphone WhatsApp", T::texte, true, true},
              {"type_client",
               "Catégorie client",
               T::select,
               true,
               true,
               G::aucun,
               {"Particulier", "Hôtel / Résidence", "Restaurant / Traiteur", "Salon de coiffure / Spa",
                "Entreprise / Administration"}},
              {"type_service", "Type de traitement", T::select, true, true, G::aucun, typesDeTraitement()},
              {"designation", "Détail des pièces déposées", T::texte, true, false},
              {"lignes", "Lignes du ticket", T::lignes},
              {"quantite", "Nombre de pièces ou kg", T::entier, true, true},
              {"prix_unitaire", "Tarif unitaire (FCFA)", T::montant, true, true},
              {"remise", "Remise (FCFA)", T::montant, false, true},
              {"montant_total", "Montant total (FCFA)", T::calcule, false, true, G::aucun, {}, totalDuTicket},
              {"montant_verse",
               "Acompte / total versé (FCFA)",
               T::montant,
               true,
               true,
               G::aucun,
               {},
               nullptr,
               {},
               "montant_total"},
              {"reste_a_payer",
               "Reste à payer au retrait (FCFA)",
               T::calcule,
               false,
               true,
               G::aucun,
               {},
               [](const Valeurs& v) { return std::max(0.0, totalDuTicket(v) - nz(v, "montant_verse")); }},
              {"statut",
               "Statut linge",
               T::statut,
               true,
               true,
               G::aucun,
               {"Prêt pour retrait", "Reçu — À trier", "En lavage machine", "En repassage manuel", "Retiré & Soldé",
                "Annulée"},
               nullptr,
               {},
               {},
               "Reçu — À trier"},
              {"observations", "Taches signalées, boutons fragiles & finition", T::textarea},
          },
      .colonnes = {"numero_ticket", "client_nom", "date_retrait_prevue", "montant_total", "reste_a_payer", "statut"},
      .triDefaut = {"date_depot", "desc"},
      .indicateurs =
          {
              {"Total montant total (fcfa)", true,
               [](const json::object& f) { return horsAnnulee(f, "montant_total"); }},
              {"Reste à recouvrer", true, [](const json::object& f) { return horsAnnulee(f, "reste_a_payer"); }},
              {"Dépôts & Tickets (Prêt pour retrait)", false,
               [](const json::object& f) { return siStatut(f, "Prêt pour retrait"); }},
              {"Total dépôts & tickets", false, uneFiche},
          },
      .documents = {{"ticket-pressing", "Ticket de dépôt pressing A4", true},
                    {"recu-retrait", "Facture blanchisserie et reçu de retrait A4", true}},
      .exemples = exemples(R"json([
{"numero_ticket": "BLV-2026-101", "date_depot": "28/11/2026", "date_retrait_prevue": "30/11/2026",
 "client_nom": "M. Arsène Nkouka", "telephone_client": "+242 06 614 27 53", "type_client": "Particulier",
 "type_service": "Nettoyage à sec (Costumes / Robes)",
 "designation": "2 costumes complets 3 pièces + 4 chemises blanches", "quantite": 6, "prix_unitaire": 2500, "remise": 0,
 "montant_verse": 15000, "statut": "Prêt pour retrait",
 "observations": "Livrés sur cintres sous housse plastique. Plis pantalons soignés au fer vapeur."},
{"numero_ticket": "BLV-2026-102", "date_depot": "28/11/2026", "date_retrait_prevue": "29/11/2026",
 "client_nom": "Restaurant Le Fleuve", "telephone_client": "+242 05 532 18 46", "type_client": "Restaurant / Traiteur",
 "type_service": "Lavage industriel + Repassage manuel",
 "designation": "20 nappes blanches grand format + 60 serviettes de table", "quantite": 80, "prix_unitaire": 500, "remise": 0,
 "montant_verse": 25000, "statut": "En repassage manuel",
 "observations": "Traitement détachant gras avant lavage 60°C. Solde 15 000 FCFA à la livraison."},
{"numero_ticket": "BLV-2026-103", "date_depot": "29/11/2026", "date_retrait_prevue": "01/12/2026",
 "client_nom": "Salon Élégance Poto-Poto", "telephone_client": "+242 06 987 40 12", "type_client": "Salon de coiffure / Spa",
 "type_service": "Blanchisserie au poids / Lots pro",
 "designation": "35 serviettes éponge noires et blanches + 8 peignoirs", "quantite": 43, "prix_unitaire": 350, "remise": 0,
 "montant_verse": 15050, "statut": "En lavage machine",
 "observations": "Séparer serviettes noires et blanches. Désinfection à 60°C + séchoir."}
])json"),
      .preparer = appliquerLignes,
      .remplisParLignes = {"designation", "quantite", "prix_unitaire"},
  };
}

// The register of workshop lots. numero_ticket is a reference field naming depots_tickets_linge,
// the table of the deposits module, so each lot points at a ticket. montant_total is quantite ×
// prix_unitaire floored at 0; the three samples give 2 700, 9 600 and 3 870. None of this
// register's statuses is "Annulée", so its amount indicator sums every lot.
Module atelier() {
  // "Atelier (Contrôlé & Sur portant)" counts only the lots whose status is exactly that option;
  // lots in any machine, drying or ironing step are left out.
  return {
      .id = "module2",
      .nom = "Atelier, machines industrielles et repassage",
      .nomCourt = "Atelier",
      .icone = "calendrier",
      .table = "atelier_machines_repassage",
      .objetCentral = "Lot atelier / Machine",
      .prefixe = "ATE",
      .champs =
          {
              {"reference_lot", "Référence lot atelier", T::texte, true, true, G::codeReference},
              {"numero_ticket",
               "Ticket client associé",
               T::reference,
               true,
               true,
               G::aucun,
               {},
               nullptr,
               "depots_tickets_linge"},
              {"date_traitement", "Date de traitement", T::date, true, true, G::aujourdhui},
              {"poste_machine",
               "Machine industrielle ou poste repassage",
               T::select,
               true,
               true,
               G::aucun,
               {"Machine industrielle 25 kg (Lavage)", "Machine industrielle 15 kg (Délicat)",
                "Séchoir tambour industriel", "Poste repassage manuel vapeur n° 1",
                "Poste repassage manuel vapeur n° 2", "Détachage & Contrôle qualité"}},
              {"operateur_nom", "Laveur / Repasseur responsable", T::texte, true, true},
              {"programme_temperature",
               "Cycle / Température",
               T::select,
               false,
               true,
               G::aucun,
               {"Blanc 60°C — Désinfection hôtellerie", "Couleurs 40°C — Standard", "Délicat 30°C — Costumes / Soie",
                "Vapeur haute pression — Repassage manuel"}},
              {"quantite", "Pièces traitées", T::entier, true, true},
              {"prix_unitaire", "Coût interne cycle / pièce (FCFA)", T::montant, true, true},
              {"montant_total",
               "Coût interne lot (FCFA)",
               T::calcule,
               false,
               true,
               G::aucun,
               {},
               [](const Valeurs& v) { return produitPositif(v, "quantite", "prix_unitaire"); }},
              {"emplacement_rayon", "Portant / Casier prêt", T::texte, false, true},
              {"statut",
               "Avancement atelier",
               T::statut,
               true,
               true,
               G::aucun,
               {"Contrôlé & Sur portant", "En lavage machine", "En séchage", "En repassage manuel",
                "Reprise tache nécessaire"},
               nullptr,
               {},
               {},
               "En lavage machine"},
              {"observations", "Remarques détachage et contrôle qualité", T::textarea},
          },
      .colonnes = {"reference_lot", "numero_ticket", "poste_machine", "operateur_nom", "emplacement_rayon", "statut"},
      .triDefaut = {"date_traitement", "desc"},
      .indicateurs =
          {
              {"Total coût interne lot (fcfa)", true,
               [](const json::object& f) { return horsAnnulee(f, "montant_total"); }},
              {"Atelier (Contrôlé & Sur portant)", false,
               [](const json::object& f) { return siStatut(f, "Contrôlé & Sur portant"); }},
              {"Total atelier", false, uneFiche},
          },
      .documents = {{"fiche-lot-atelier", "Fiche de suivi lot atelier A4", true},
                    {"planning-atelier", "Planning journalier machines & repassage A4", false}},
      .exemples = exemples(R"json([
{"reference_lot": "LOT-2026-201", "numero_ticket": "BLV-2026-101", "date_traitement": "28/11/2026",
 "poste_machine": "Poste repassage manuel vapeur n° 1", "operateur_nom": "Brice Loemba",
 "programme_temperature": "Vapeur haute pression — Repassage manuel", "quantite": 6, "prix_unitaire": 450,
 "emplacement_rayon": "Portant A-04", "statut": "Contrôlé & Sur portant",
 "observations": "Costumes mis sur cintres épaules larges + housse étiquetée BLV-2026-101."},
{"reference_lot": "LOT-2026-202", "numero_ticket": "BLV-2026-102", "date_traitement": "29/11/2026",
 "poste_machine": "Poste repassage manuel vapeur n° 2", "operateur_nom": "Judith Mampouya",
 "programme_temperature": "Vapeur haute pression — Repassage manuel", "quantite": 80, "prix_unitaire": 120,
 "emplacement_rayon": "Table pliage Pro B2", "statut": "En repassage manuel",
 "observations": "60 serviettes déjà pliées au carré ; finition des 20 nappes en cours."},
{"reference_lot": "LOT-2026-203", "numero_ticket": "BLV-2026-103", "date_traitement": "29/11/2026",
 "poste_machine": "Machine industrielle 25 kg (Lavage)", "operateur_nom": "Cédric Ondongo",
 "programme_temperature": "Blanc 60°C — Désinfection hôtellerie", "quantite": 43, "prix_unitaire": 90,
 "emplacement_rayon": "Zone séchage C1", "statut": "En lavage machine",
 "observations": "Cycle 60°C avec lessive enzymatique et assouplissant neutre."}
])json"),
  };
}

// The register of professional accounts and their billing. reste_a_payer is montant_attendu less
// montant_verse, floored at 0: 85 000 billed with 55 000 received leaves 30 000, and an
// overpayment leaves 0, not a credit. Both amount indicators go through horsAnnulee, and no status
// here is "Annulée", so they sum every account, "Suspendu" and "Archivé" included.
Module clientsPro() {
  // The default sort is by code_client ascending, as in stock and tarifs by their reference or
  // article; the deposit, workshop, cash and closing registers sort by their own date field,
  // descending.
  return {
      .id = "module3",
      .nom = "Clients professionnels (Hôtels, Restaurants, Salons)",
      .nomCourt = "Clients Pro",
      .icone = "dossier",
      .table = "clients_pro_contrats",
      .objetCentral = "Compte pro / Abonnement",
      .prefixe = "CLI",
      .champs =
          {
              {"code_client", "Code compte pro", T::texte, true, true, G::codeReference},
              {"nom_complet", "Nom de l'établissement", T::texte, true, false},
              {"secteur_pro",
               "Secteur professionnel",
               T::select,
               true,
               true,
               G::aucun,
               {"Hôtel / Auberge / Résidence", "Restaurant / Maquis / Traiteur", "Salon de coiffure / Institut beauté",
                "Clinique / Cabinet médical", "Entreprise / Tenues de travail"}},
              {"contact_responsable", "Responsable / Gérant", T::texte, true, true},
              {"telephone", "Téléphone WhatsApp", T::texte, true, true},
              {"frequence_collecte",
               "Fréquence collecte / livraison",
               T::select,
               false,
               true,
               G::aucun,
               {"Collecte quotidienne", "2 à 3 fois par semaine", "Hebdomadaire", "Mensuelle / À la demande"}},
              {"periode_facturation", "Période facturée", T::texte, true, true},
              {"date_facture", "Date de facturation", T::date, true, true, G::aujourdhui},
              {"montant_attendu", "Montant facturé (FCFA)", T::montant, true, true},
              {"montant_verse", "Montant encaissé (FCFA)", T::montant, true, true},
              {"reste_a_payer",
               "Solde restant dû (FCFA)",
               T::calcule,
               false,
               true,
               G::aucun,
               {},
               [](const Valeurs& v) { return std::max(0.0, nz(v, "montant_attendu") - nz(v, "montant_verse")); }},
              {"statut",
               "Statut compte",
               T::statut,
               true,
               true,
               G::aucun,
               {"Actif — À jour", "Facture en attente", "Retard de règlement", "Suspendu", "Archivé"}},
              {"observations", "Tarifs négociés et consignes collecte/livraison", T::textarea},
          },
      .colonnes = {"code_client", "nom_complet", "secteur_pro", "montant_attendu", "reste_a_payer", "statut"},
      .triDefaut = {"code_client", "asc"},
      .indicateurs =
          {
              {"Total encaissé", true, [](const json::object& f) { return horsAnnulee(f, "montant_verse"); }},
              {"Reste à recouvrer", true, [](const json::object& f) { return horsAnnulee(f, "reste_a_payer"); }},
              {"Clients Pro (Actif — À jour)", false,
               [](const json::object& f) { return siStatut(f, "Actif — À jour"); }},
              {"Total clients pro", false, uneFiche},
          },
      .documents = {{"facture-pro-pressing", "Facture mensuelle blanchisserie pro A4", true},
                    {"bon-collecte-pro", "Bon de collecte et livraison linge pro A4", true}},
      .exemples = exemples(R"json([
{"code_client": "PRO-HTL-01", "nom_complet": "Hôtel Résidence Étoile du Fleuve",
 "secteur_pro": "Hôtel / Auberge / Résidence", "contact_responsable": "Mme Clarisse Ngoma",
 "telephone": "+242 04 425 63 09", "frequence_collecte": "2 à 3 fois par semaine",
 "periode_facturation": "Novembre 2026", "date_facture": "28/11/2026", "montant_attendu": 240000,
 "montant_verse": 240000, "statut": "Actif — À jour",
 "observations": "Forfait draps, taies d'oreiller et serviettes de bain. Collecte lundi, mercredi, vendredi 08h30."},
{"code_client": "PRO-RST-02", "nom_complet": "Restaurant Le Fleuve",
 "secteur_pro": "Restaurant / Maquis / Traiteur", "contact_responsable": "M. Patrick Moussavou",
 "telephone": "+242 05 532 18 46", "frequence_collecte": "2 à 3 fois par semaine",
 "periode_facturation": "Semaine 48 — Novembre 2026", "date_facture": "28/11/2026", "montant_attendu": 85000,
 "montant_verse": 55000, "statut": "Facture en attente",
 "observations": "Nappes blanches, serviettes tissu et vestes de cuisine. Solde 30 000 FCFA convenu lundi."},
{"code_client": "PRO-SLN-03", "nom_complet": "Salon Élégance Poto-Poto",
 "secteur_pro": "Salon de coiffure / Institut beauté", "contact_responsable": "Mme Ornella Bikindou",
 "telephone": "+242 06 987 40 12", "frequence_collecte": "Hebdomadaire",
 "periode_facturation": "Novembre 2026", "date_facture": "28/11/2026", "montant_attendu": 60000,
 "montant_verse": 60000, "statut": "Actif — À jour",
 "observations": "Lavage et désinfection 40 serviettes et peignoirs chaque samedi."}
])json"),
  };
}

// The register of consumables and machine parts. valeur_stock is quantite_stock × prix_unitaire
// floored at 0, so 6 sacks at 24 000 are worth 144 000. No stock status is "Annulée", so the value
// indicator sums every article, archived ones included.
Module stock() {
  return {
      .id = "module4",
      .nom = "Stock lessives, consommables et entretien machines",
      .nomCourt = "Stocks & Machines",
      .icone = "inventaire",
      .table = "stock_produits_entretien_machines",
      .objetCentral = "Produit / Consommable",
      .prefixe = "ART",
      .champs =
          {
              {"reference_article", "Code produit / consommable", T::texte, true, true, G::codeReference},
              {"categorie_produit",
               "Catégorie",
               T::select,
               true,
               true,
               G::aucun,
               {"Lessive & Détergent industriel", "Détachant, Javel & Assouplissant", "Cintres, Housses & Emballages",
                "Étiquettes & Fournitures comptoir", "Pièces machines & Fers vapeur"}},
              {"designation", "Désignation du produit ou pièce", T::texte, true, false},
              {"unite",
               "Unité",
               T::select,
               false,
               true,
               G::aucun,
               {"Bidon 20 L", "Sac 25 kg", "Carton / Lot 100", "Rouleau", "Flacon / Pièce"}},
              {"quantite_stock", "Quantité en stock", T::entier, true, true},
              {"seuil_alerte", "Seuil d'alerte", T::entier, true, true},
              {"prix_unitaire", "Coût unitaire (FCFA)", T::montant, true, true},
              {"valeur_stock",
               "Valeur totale du stock (FCFA)",
               T::calcule,
               false,
               true,
               G::aucun,
               {},
               [](const Valeurs& v) { return produitPositif(v, "quantite_stock", "prix_unitaire"); }},
              {"fournisseur", "Fournisseur habituel", T::texte, false, true},
              {"date_controle", "Date d'inventaire / entretien", T::date, false, true, G::aujourdhui},
              {"statut",
               "Statut stock",
               T::statut,
               true,
               true,
               G::aucun,
               {"Disponible", "Stock bas", "Commandé", "Rupture", "Archivé"}},
              {"observations", "Dosage par cycle ou suivi révision machine", T::textarea},
          },
      .colonnes = {"reference_article", "designation", "categorie_produit", "quantite_stock", "valeur_stock", "statut"},
      .triDefaut = {"reference_article", "asc"},
      .indicateurs =
          {
              {"Valeur totale du stock", true, [](const json::object& f) { return horsAnnulee(f, "valeur_stock"); }},
              {"Articles en alerte stock", false,
               [](const json::object& a) {
                 // An article alerts when its status is "Stock bas" or its quantity is at or below
                 // its threshold. 2 in stock against a threshold of 3 counts; 6 against 2 with
                 // status "Disponible" does not. When both figures are missing, they read as 0 ≤
                 // 0, so an article without figures counts.
                 return statutEst(a, "Stock bas") || nz(a, "quantite_stock") <= nz(a, "seuil_alerte") ? 1.0 : 0.0;
               }},
              {"Stocks & Machines (Disponible)", false,
               [](const json::object& f) { return siStatut(f, "Disponible"); }},
              {"Total stocks & machines", false, uneFiche},
          },
      .documents = {{"inventaire-pressing", "Inventaire produits lessiviels et consommables A4", true},
                    {"bon-commande-atelier", "Bon de réapprovisionnement atelier A4", true}},
      .exemples = exemples(R"json([
{"reference_article": "LES-IND-001", "categorie_produit": "Lessive & Détergent industriel",
 "designation": "Lessive poudre enzymatique professionnelle sac 25 kg", "unite": "Sac 25 kg",
 "quantite_stock": 6, "seuil_alerte": 2, "prix_unitaire": 24000, "fournisseur": "Distribution Produits Pro",
 "date_controle": "28/11/2026", "statut": "Disponible", "observations": "Dosage 150 g par cycle machine 25 kg."},
{"reference_article": "EMB-HOU-002", "categorie_produit": "Cintres, Housses & Emballages",
 "designation": "Rouleau housses plastique vêtements + Lot 100 cintres métal", "unite": "Rouleau",
 "quantite_stock": 2, "seuil_alerte": 3, "prix_unitaire": 14500, "fournisseur": "Grossiste Emballages Centre-Ville",
 "date_controle": "28/11/2026", "statut": "Stock bas",
 "observations": "Seuil atteint : prévoir réapprovisionnement 5 rouleaux lundi."},
{"reference_article": "DET-PRO-003", "categorie_produit": "Détachant, Javel & Assouplissant",
 "designation": "Assouplissant parfumé concentré bidon 20 L + Détachant gras", "unite": "Bidon 20 L",
 "quantite_stock": 5, "seuil_alerte": 2, "prix_unitaire": 18000, "fournisseur": "Distribution Produits Pro",
 "date_controle": "28/11/2026", "statut": "Disponible",
 "observations": "Utilisé sur linge particuliers et draps hôtellerie."}
])json"),
  };
}

// The register of cash movements. It has no computed field: montant_mvt is entered, and
// type_mouvement decides its side through estEntree. Every option starting "Entrée" is summed as
// an entry and every "Sortie" option as an exit. The samples give entries of 240 000 + 55 050 =
// 295 050, exits of 65 000 and a net balance of 230 050.
Module caisse() {
  // "Solde net" is the only indicator here with a second function. "Caisse (Validé)" counts
  // validated movements only, while movements "En attente" still enter the three sums.
  return {
      .id = "module5",
      .nom = "Caisse, énergie, charges et rentabilité",
      .nomCourt = "Caisse",
      .icone = "banque",
      .table = "caisse_charges_atelier",
      .objetCentral = "Mouvement de caisse",
      .prefixe = "CAI",
      .champs =
          {
              {"reference_mvt", "Référence pièce", T::texte, true, true, G::codeReference},
              {"date_mvt", "Date", T::date, true, true, G::aujourdhui},
              {"type_mouvement",
               "Type de mouvement",
               T::select,
               true,
               true,
               G::aucun,
               {"Entrée — Encaissements comptoir particuliers",
                "Entrée — Règlements clients pro (Hôtels/Restos/Salons)",
                "Sortie — Achats lessives, détachants & housses", "Sortie — Eau, électricité & carburant groupe",
                "Sortie — Salaires équipe, loyer & entretien machines"}},
              {"libelle_operation", "Libellé de l'opération", T::texte, true, false},
              {"tiers_nom", "Client, fournisseur ou prestataire", T::texte, true, true},
              {"mode_paiement",
               "Mode de règlement",
               T::select,
               true,
               true,
               G::aucun,
               {"Espèces", "MTN Mobile Money", "Airtel Money", "Orange Money", "Wave", "Virement bancaire"}},
              {"montant_mvt", "Montant (FCFA)", T::montant, true, true},
              {"statut", "Statut", T::statut, true, true, G::aucun, {"Validé", "En attente", "Annulée"}},
              {"observations", "Justificatif ou clôture caisse", T::textarea},
          },
      .colonnes = {"reference_mvt", "date_mvt", "type_mouvement", "tiers_nom", "montant_mvt", "statut"},
      .triDefaut = {"date_mvt", "desc"},
      .indicateurs =
          {
              {"Total entrées", true, [](const json::object& f) { return mouvement(f, true); }},
              {"Total sorties", true, [](const json::object& f) { return mouvement(f, false); }},
              // The entries minus the exits, each summed first: not a sum of signed amounts,
              // which would round otherwise once amounts have fractions.
              {"Solde net", true, [](const json::object& f) { return mouvement(f, true); },
               [](const json::object& f) { return mouvement(f, false); }},
              {"Caisse (Validé)", false, [](const json::object& f) { return siStatut(f, "Validé"); }},
          },
      .documents = {{"bordereau-pressing", "Bordereau de caisse pressing A4", true},
                    {"bilan-pressing", "Bilan financier atelier blanchisserie A4", true}},
      .exemples = exemples(R"json([
{"reference_mvt": "CAI-2026-601", "date_mvt": "28/11/2026",
 "type_mouvement": "Entrée — Règlements clients pro (Hôtels/Restos/Salons)",
 "libelle_operation": "Règlement mensuel Hôtel Résidence Étoile du Fleuve",
 "tiers_nom": "Hôtel Résidence Étoile du Fleuve", "mode_paiement": "Virement bancaire", "montant_mvt": 240000,
 "statut": "Validé", "observations": "Facture PRO-HTL-01 soldée intégralement."},
{"reference_mvt": "CAI-2026-602", "date_mvt": "28/11/2026",
 "type_mouvement": "Entrée — Encaissements comptoir particuliers",
 "libelle_operation": "Clôture tickets pressing comptoir et acomptes du jour",
 "tiers_nom": "Caisse comptoir pressing", "mode_paiement": "Espèces", "montant_mvt": 55050,
 "statut": "Validé", "observations": "Cumul tickets BLV-2026-101 à 103 vérifié en caisse."},
{"reference_mvt": "CAI-2026-603", "date_mvt": "28/11/2026",
 "type_mouvement": "Sortie — Eau, électricité & carburant groupe",
 "libelle_operation": "Recharge compteur électrique atelier + gasoil groupe électrogène",
 "tiers_nom": "E2C / Station Total", "mode_paiement": "MTN Mobile Money", "montant_mvt": 65000,
 "statut": "Validé", "observations": "Reçus énergie archivés pour calcul du coût de revient mensuel."}
])json"),
  };
}

// The price list of articles and treatments. type_service shares typesDeTraitement with the
// deposit tickets. unite offers "pièce", "kg" and "m²", and "pièce" is the unit that
// texteDesLignes and resumeDesLignes treat specially. Every indicator here is a count and carries
// false. One sample rate is "Inactif", so the samples give 15 active rates, 1 inactive and 16 in
// total.
Module tarifs() {
  return {
      .id = "module6",
      .nom = "Tarifs des articles et traitements",
      .nomCourt = "Tarifs",
      .icone = "etiquette",
      .table = "tarifs_articles",
      .objetCentral = "Tarif article",
      .prefixe = "TAR",
      .champs =
          {
              {"code_tarif", "Code tarif", T::texte, true, true, G::codeReference},
              {"article", "Article", T::texte, true, false},
              {"type_service", "Type de traitement", T::select, true, true, G::aucun, typesDeTraitement()},
              {"unite", "Unité", T::select, true, true, G::aucun, {"pièce", "kg", "m²"}},
              {"prix", "Prix (FCFA)", T::montant, true, true},
              {"delai_jours", "Délai standard (jours)", T::entier, true, true},
              {"statut", "Actif", T::statut, true, true, G::aucun, {"Actif", "Inactif"}},
              {"observations", "Précisions (matière, finition, supplément)", T::textarea},
          },
      .colonnes = {"article", "type_service", "unite", "prix", "delai_jours", "statut"},
      .triDefaut = {"article", "asc"},
      .indicateurs =
          {
              {"Tarifs (Actif)", false, [](const json::object& f) { return siStatut(f, "Actif"); }},
              {"Tarifs (Inactif)", false, [](const json::object& f) { return siStatut(f, "Inactif"); }},
              {"Total tarifs", false, uneFiche},
          },
      .documents = {{"grille-tarifs", "Grille des tarifs A4", false}},
      .exemples = exemples(R"json([
{"code_tarif": "TAR-001", "article": "Chemise", "type_service": "Lavage industriel + Repassage manuel",
 "unite": "pièce", "prix": 700, "delai_jours": 2, "statut": "Actif"},
{"code_tarif": "TAR-002", "article": "Chemise (repassage seul)", "type_service": "Repassage manuel seul",
 "unite": "pièce", "prix": 300, "delai_jours": 1, "statut": "Actif"},
{"code_tarif": "TAR-003", "article": "Pantalon", "type_service": "Lavage industriel + Repassage manuel",
 "unite": "pièce", "prix": 700, "delai_jours": 2, "statut": "Actif"},
{"code_tarif": "TAR-004", "article": "Costume 2 pièces", "type_service": "Nettoyage à sec (Costumes / Robes)",
 "unite": "pièce", "prix": 3500, "delai_jours": 3, "statut": "Actif"},
{"code_tarif": "TAR-005", "article": "Costume 3 pièces", "type_service": "Nettoyage à sec (Costumes / Robes)",
 "unite": "pièce", "prix": 4500, "delai_jours": 3, "statut": "Actif"},
{"code_tarif": "TAR-006", "article": "Veste ou blazer", "type_service": "Nettoyage à sec (Costumes / Robes)",
 "unite": "pièce", "prix": 2500, "delai_jours": 3, "statut": "Actif"},
{"code_tarif": "TAR-007", "article": "Robe simple", "type_service": "Nettoyage à sec (Costumes / Robes)",
 "unite": "pièce", "prix": 2000, "delai_jours": 3, "statut": "Actif"},
{"code_tarif": "TAR-008", "article": "Robe de soirée ou de mariée", "type_service": "Nettoyage à sec (Costumes / Robes)",
 "unite": "pièce", "prix": 10000, "delai_jours": 5, "statut": "Actif",
 "observations": "Perles et dentelles : contrôle avant et après nettoyage."},
{"code_tarif": "TAR-009", "article": "Grand boubou", "type_service": "Lavage industriel + Repassage manuel",
 "unite": "pièce", "prix": 2500, "delai_jours": 3, "statut": "Actif"},
{"code_tarif": "TAR-010", "article": "Complet pagne 3 pièces", "type_service": "Lavage industriel + Repassage manuel",
 "unite": "pièce", "prix": 1500, "delai_jours": 2, "statut": "Actif"},
{"code_tarif": "TAR-011", "article": "Cravate", "type_service": "Nettoyage à sec (Costumes / Robes)",
 "unite": "pièce", "prix": 500, "delai_jours": 2, "statut": "Actif"},
{"code_tarif": "TAR-012", "article": "Linge au kilo", "type_service": "Blanchisserie au poids / Lots pro",
 "unite": "kg", "prix": 1000, "delai_jours": 2, "statut": "Actif", "observations": "Lavé, séché et plié."},
{"code_tarif": "TAR-013", "article": "Drap 2 places", "type_service": "Couettes, Rideaux & Gros linge",
 "unite": "pièce", "prix": 1000, "delai_jours": 2, "statut": "Actif"},
{"code_tarif": "TAR-014", "article": "Couette 2 places", "type_service": "Couettes, Rideaux & Gros linge",
 "unite": "pièce", "prix": 5000, "delai_jours": 4, "statut": "Actif"},
{"code_tarif": "TAR-015", "article": "Rideaux", "type_service": "Couettes, Rideaux & Gros linge",
 "unite": "m²", "prix": 1500, "delai_jours": 4, "statut": "Actif"},
{"code_tarif": "TAR-016", "article": "Tapis", "type_service": "Couettes, Rideaux & Gros linge",
 "unite": "m²", "prix": 2500, "delai_jours": 5, "statut": "Inactif",
 "observations": "Suspendu pendant la saison des pluies : séchage trop long."}
])json"),
      .formation = false,
      .reserveAuxGestionnaires = true,
      .formatPaquet = 2,
  };
}

// The register of cash-closing days. None of its fields is computed: expected, counted and gap
// amounts and the day's counts are stored as montant or entier values. ecritParSesActions is set
// here and in no other module of this catalogue. exemples is an empty list, so this register has
// no sample records.
Module clotures() {
  return {
      .id = "module7",
      .nom = "Clôtures de caisse",
      .nomCourt = "Clôtures",
      .icone = "cadenas",
      .table = "clotures_caisse",
      .objetCentral = "Clôture de caisse",
      .prefixe = "CLO",
      .champs =
          {
              {"reference_cloture", "Référence clôture", T::texte, true, true, G::codeReference},
              {"date_cloture", "Journée", T::date, true, true, G::aujourdhui},
              {"statut", "Statut", T::statut, true, true, G::aucun, {"Clôturée", "Rouverte"}},
              {"total_attendu", "Total attendu, tous modes (FCFA)", T::montant, false, true},
              {"total_compte", "Total compté (FCFA)", T::montant, false, true},
              {"ecart_total", "Écart total (FCFA)", T::montant, false, true},
              {"attendu_especes", "Espèces attendues (FCFA)", T::montant, false, true},
              {"compte_especes", "Espèces comptées (FCFA)", T::montant, false, true},
              {"ecart_especes", "Écart espèces (FCFA)", T::montant, false, true},
              {"detail_modes", "Détail par mode de règlement", T::textarea},
              {"billetage_texte", "Billetage des espèces", T::textarea},
              {"nb_depots", "Dépôts du jour", T::entier, false, true},
              {"nb_retraits", "Retraits du jour", T::entier, false, true},
              {"nb_annulations", "Mouvements annulés du jour", T::entier, false, true},
              {"impaye_jour", "Reste dû sur les tickets du jour (FCFA)", T::montant, false, true},
              {"cloture_par", "Clôturée par", T::texte, false, true},
              {"cloturee_le", "Clôturée le", T::texte, false, true},
              {"reouverture", "Réouverture (par, le, motif)", T::textarea},
              {"observations", "Observations", T::textarea},
          },
      .colonnes = {"reference_cloture", "date_cloture", "statut", "total_attendu", "ecart_total", "cloture_par"},
      .triDefaut = {"date_cloture", "desc"},
      .indicateurs =
          {
              {"Journées clôturées", false, [](const json::object& f) { return siStatut(f, "Clôturée"); }},
              {"Écart cumulé", true, [](const json::object& f) { return nz(f, "ecart_total"); }},
              {"Total clôtures", false, uneFiche},
          },
      .documents = {{"rapport-cloture", "Rapport de clôture de caisse", true}},
      .exemples = json::array(),
      .formation = false,
      .reserveAuxGestionnaires = true,
      .ecritParSesActions = true,
      .formatPaquet = 3,
  };
}

}  // namespace

// Lower-cases ASCII letters and tests for "entr" at position 0 with rfind. Both "Entrée — …"
// options match and the "Sortie — …" ones don't; a missing type_mouvement gives false. Folding
// only ASCII is enough, because the four letters tested are ASCII.
bool estEntree(const json::object& mouvement) {
  const json::value* type = mouvement.if_contains("type_mouvement");
  return type != nullptr && minusculesAscii(texteDe(*type)).rfind("entr", 0) == 0;
}

// Built on the first call, in this order. C++ runs the initialisation of a function-local static
// once, even with concurrent callers. The pointers and references that the lookups below return
// point into this vector and stay valid for the rest of the program.
const std::vector<Module>& catalogue() {
  static const std::vector<Module> modules = {depots(), atelier(), clientsPro(), stock(),
                                              caisse(), tarifs(),  clotures()};
  return modules;
}

const std::vector<std::string_view>& tablesDesModules() {
  // The lambda runs once, on the first call, and reads catalogue(), so the table names follow the
  // module order: the first is the deposits' table.
  static const std::vector<std::string_view> tables = [] {
    std::vector<std::string_view> noms;
    // The views refer to the catalogue's module entries, which live until the program ends.
    for (const Module& m : catalogue()) noms.push_back(m.table);
    return noms;
  }();
  return tables;
}

const std::vector<NomsModule>& nomsDesModules() {
  // Holds the id, name and table of each module in catalogue order, computed once in the same way
  // as tablesDesModules.
  static const std::vector<NomsModule> noms = [] {
    std::vector<NomsModule> liste;
    for (const Module& m : catalogue()) liste.push_back({m.id, m.nom, m.table});
    return liste;
  }();
  return noms;
}

// A linear search over the seven modules of the catalogue: the first match wins, and nullptr means
// no id matched, so callers must test the result.
const Module* moduleParId(std::string_view id) {
  for (const Module& m : catalogue()) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

// The same search keyed on the table name; each of the seven modules here has a distinct table.
const Module* moduleParTable(std::string_view table) {
  for (const Module& m : catalogue()) {
    if (m.table == table) return &m;
  }
  return nullptr;
}

// A linear search over this module's fields by key, returning nullptr when absent;
// champ("lignes"), for example, finds a field only in depots.
const Champ* Module::champ(std::string_view cle) const {
  for (const Champ& c : champs) {
    if (c.cle == cle) return &c;
  }
  return nullptr;
}

// Each case returns the enumerator's own spelling.
std::string_view nomType(TypeChamp type) {
  switch (type) {
    case TypeChamp::texte: return "texte";
    case TypeChamp::textarea: return "textarea";
    case TypeChamp::date: return "date";
    case TypeChamp::select: return "select";
    case TypeChamp::statut: return "statut";
    case TypeChamp::entier: return "entier";
    case TypeChamp::montant: return "montant";
    case TypeChamp::calcule: return "calcule";
    case TypeChamp::reference: return "reference";
    case TypeChamp::lignes: return "lignes";
  }
  // A value matching none of the cases falls back to "texte".
  return "texte";
}

}  // namespace tavrin
