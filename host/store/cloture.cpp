// The store's side of the day's close: the figures of a day read through the indexes (a day's
// movements among a year of them), the close written with its journal entry, and the one check
// every write path makes before it touches a cash-book movement.

#include "caisse/cloture.hpp"
#include "caisse/paiements.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/formats.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"
#include "store/enveloppe.hpp"
#include "store/magasin.hpp"
#include "store/magasin_interne.hpp"
#include "store/schema.hpp"

namespace tavrin {

using interne::Curseur;
using interne::protege;
using sqlite::identifiant;

namespace {

constexpr std::string_view tableTickets = "depots_tickets_linge";

//! The ISO date (AAAA-MM-JJ) of a JJ/MM/AAAA day that exists, else nothing.
std::optional<std::string> isoDuJour(std::string_view jour) {
  VerificationDate date = validerDateFr(jour);
  if (!date.valide || jour.size() != 10) return std::nullopt;
  return std::move(date.iso);
}

std::string jourInvalide(std::string_view jour) {
  return "Journée invalide : « " + std::string(jour) + " » (JJ/MM/AAAA attendu).";
}

}  // namespace

std::string Magasin::aujourdhuiLocal() {
  const std::int64_t maintenant = environnement_.maintenantMs();
  return jourLocal(maintenant, environnement_.decalageLocalMinutes(maintenant));
}

std::string Magasin::refusJourneeClose(std::string_view table, const json::object* stockee, const json::object* fiche) {
  if (table != tableCaisse) return {};
  for (const json::object* mouvement : {stockee, fiche}) {
    if (mouvement == nullptr) continue;
    // Any text that reads as that day is that day: " 1/12/2026" may not slip into a closed one.
    const std::string jour = jourNormalise(texteDe(*mouvement, "date_mvt"));
    if (!jour.empty() && journeeClose(jour)) return messageJourneeClose(jour);
  }
  return {};
}

JourneeCaisse Magasin::lireJournee(const std::string& jour, const std::string& iso) {
  // The local day's bounds as UTC instants, for the pickups, which are stamped in UTC.
  const std::int64_t minuitUtc = msDepuisIso(iso + "T00:00:00.000Z").value_or(0);
  const std::int64_t debut = minuitUtc - std::int64_t{environnement_.decalageLocalMinutes(minuitUtc)} * 60'000;
  const std::int64_t fin = debut + std::int64_t{24} * 3'600'000;
  const auto lire = [&](const std::string& sql, auto&& lier) {
    json::array fiches;
    Curseur c(requete(sql));
    lier(*c);
    while (c->ligne()) fiches.emplace_back(json::parse(c->texte(0)));
    return fiches;
  };
  // Neither practice nor sample records are money of the shop.
  const std::string reels = " AND coalesce(est_formation, 0) = 0 AND coalesce(est_exemple, 0) = 0";
  // A day's movements through the index on their date: a day among a year of them costs the day.
  const json::array mouvements =
      lire("SELECT enregistrement FROM " + identifiant(tableCaisse) + " WHERE date_mvt = ?1" + reels,
           [&](sqlite::Requete& r) { r.lier(1, jour); });
  const json::array deposes = lire("SELECT enregistrement FROM " + identifiant(tableTickets) + " WHERE " +
                                       membreEnregistrement("date_depot") + " = ?1" + reels,
                                   [&](sqlite::Requete& r) { r.lier(1, jour); });
  const json::array retires =
      lire("SELECT enregistrement FROM " + identifiant(tableTickets) + " WHERE " + membreEnregistrement("retire_le") +
               " >= ?1 AND " + membreEnregistrement("retire_le") + " < ?2" + reels,
           [&](sqlite::Requete& r) {
             r.lier(1, isoDepuisMs(debut));
             r.lier(2, isoDepuisMs(fin));
           });
  return resumerJournee(jour, mouvements, deposes, retires);
}

std::vector<json::object> Magasin::cloturesDuJour(std::string_view jour) {
  Curseur c(
      requete("SELECT enregistrement FROM " + identifiant(tableClotures) +
              " WHERE date_cloture = ?1 AND statut = ?2 AND coalesce(est_formation, 0) = 0 ORDER BY cree_le, id"));
  c->lier(1, jour);
  c->lier(2, statutCloturee);
  std::vector<json::object> clotures;
  while (c->ligne()) clotures.push_back(json::parse(c->texte(0)).as_object());
  return clotures;
}

bool Magasin::journeeClose(std::string_view jour) {
  Curseur c(requete("SELECT 1 FROM " + identifiant(tableClotures) +
                    " WHERE date_cloture = ?1 AND statut = ?2 AND coalesce(est_formation, 0) = 0 LIMIT 1"));
  c->lier(1, jour);
  c->lier(2, statutCloturee);
  return c->ligne();
}

Resultat<json::object> Magasin::preparerCloture(std::string_view demande) {
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Préparation de la clôture", [&]() -> Resultat<json::object> {
    const std::string jour = demande.empty() ? aujourdhuiLocal() : std::string(demande);
    const std::optional<std::string> iso = isoDuJour(jour);
    if (!iso) return Erreur{jourInvalide(jour)};
    std::vector<json::object> clotures = cloturesDuJour(jour);
    return json::object{{"journee", journeeEnJson(lireJournee(jour, *iso))},
                        {"cloture", clotures.empty() ? json::value(nullptr) : json::value(std::move(clotures.back()))}};
  });
}

Resultat<json::object> Magasin::cloturerJournee(std::string_view demande, const json::object& saisie,
                                                std::string_view auteur) {
  const Module* module = moduleParTable(tableClotures);
  if (module == nullptr) return Erreur{"Le registre des clôtures manque à ce programme."};
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Clôture de la journée", [&]() -> Resultat<json::object> {
    const std::string aujourdhui = aujourdhuiLocal();
    const std::string jour = demande.empty() ? aujourdhui : std::string(demande);
    const std::optional<std::string> iso = isoDuJour(jour);
    if (!iso) return Erreur{jourInvalide(jour)};
    if (*iso > isoDuJour(aujourdhui).value_or(*iso)) {
      return Erreur{"La journée du " + jour + " n'est pas encore commencée : elle ne se clôture pas."};
    }
    // Read, checked and written under one transaction: a payment landing meanwhile is in the
    // figures or waits, and is then refused by the close.
    sqlite::Transaction transaction(*db_);
    if (journeeClose(jour)) return Erreur{"La journée du " + jour + " est déjà clôturée."};
    const std::int64_t maintenantMs = environnement_.maintenantMs();
    const std::string maintenant = isoDepuisMs(maintenantMs);
    Resultat<json::object> construite = construireCloture(lireJournee(jour, *iso), saisie, auteur, maintenant);
    if (!construite) return Erreur{construite.erreur()};
    json::object valeurs = *construite;
    if (Resultat<bool> numerote = numeroterSiVide(*module, valeurs); !numerote) return Erreur{numerote.erreur()};
    const std::string id = environnement_.nouvelUuid();
    const json::object fiche = estampiller(*module, valeurs, nullptr,
                                           {id, environnement_.nouvelUuid(), versionSuivante(0), maintenant, false});
    // Past this size no other device takes a record: the close would stay on this PC alone.
    if (json::serialize(fiche).size() > maxOctetsFiche)
      return Erreur{std::string(messageFicheTropLourde), std::string(codeFicheTropLourde)};
    ecrireFiche(tableClotures, id, fiche);
    ajouterAuJournal(auteur, "CLOTURE_CAISSE", std::string(tableClotures) + ":" + id,
                     "jour=" + jour + " ecart=" + texteNombre(nombreOuZero(fiche.if_contains("ecart_total"))));
    transaction.valider();
    changer(tableClotures);
    signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::fiche, tableClotures, fiche));
    return fiche;
  });
}

Resultat<json::object> Magasin::rouvrirJournee(std::string_view jour, std::string_view motifDonne,
                                               std::string_view auteur) {
  const Module* module = moduleParTable(tableClotures);
  if (module == nullptr) return Erreur{"Le registre des clôtures manque à ce programme."};
  const std::string motif(rogner(motifDonne));
  if (motif.empty()) return Erreur{"Indiquez le motif de la réouverture de la journée."};
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Réouverture de la journée", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    // Two PCs may each have closed the day: every close of it is reopened, or the day stays closed.
    const std::vector<json::object> stockees = cloturesDuJour(jour);
    if (stockees.empty()) return Erreur{"La journée du " + std::string(jour) + " n'est pas clôturée."};
    const std::int64_t maintenantMs = environnement_.maintenantMs();
    const std::string maintenant = isoDepuisMs(maintenantMs);
    const std::string ligne = "Rouverte le " +
                              jourLocal(maintenantMs, environnement_.decalageLocalMinutes(maintenantMs)) + " par " +
                              std::string(auteur) + " : " + motif;
    std::vector<json::object> ecrites;
    for (const json::object& stockee : stockees) {
      const std::string id = texteOu(stockee, "id");
      json::object valeurs = stockee;
      valeurs["statut"] = statutRouverte;
      const std::string historique = texteOu(stockee, "reouverture");
      valeurs["reouverture"] = historique.empty() ? ligne : historique + "\n" + ligne;
      const std::int64_t version = versionSuivante(versionBornee(stockee.if_contains("version_enregistrement")));
      ecrites.push_back(
          estampiller(*module, valeurs, &stockee, {id, environnement_.nouvelUuid(), version, maintenant, false}));
      if (json::serialize(ecrites.back()).size() > maxOctetsFiche)
        return Erreur{std::string(messageFicheTropLourde), std::string(codeFicheTropLourde)};
      ecrireFiche(tableClotures, id, ecrites.back());
      ajouterAuJournal(auteur, "REOUVERTURE_CAISSE", std::string(tableClotures) + ":" + id,
                       "jour=" + std::string(jour) + " motif=" + motif);
    }
    transaction.valider();
    changer(tableClotures);
    for (const json::object& fiche : ecrites)
      signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::fiche, tableClotures, fiche));
    return ecrites.back();
  });
}

}  // namespace tavrin
