// What comes whole from elsewhere: a backup put back, and another device's records merged by
// version, money and closed days turned into conflicts for a person.

#include "caisse/cloture.hpp"
#include "caisse/paiements.hpp"
#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "commun/instants.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "exchange/versions.hpp"
#include "shell/identite.hpp"
#include "store/enveloppe.hpp"
#include "store/magasin.hpp"
#include "store/magasin_interne.hpp"

#include <algorithm>
#include <set>

namespace tavrin {

using interne::Curseur;
using interne::erreurTableInconnue;
using interne::protege;
using sqlite::identifiant;

namespace {

//! The id of a record about to be written as received; empty when it has none that can be stored.
std::string_view idRecu(const json::object& fiche) {
  const json::value* id = fiche.if_contains("id");
  return id != nullptr && id->is_string() ? std::string_view(id->get_string()) : std::string_view();
}

std::string_view idRecu(const json::value& fiche) {
  return fiche.is_object() ? idRecu(fiche.get_object()) : std::string_view();
}

}  // namespace

Resultat<BilanRestauration> Magasin::restaurerSauvegarde(const json::object& contenu, std::string_view auteur) {
  // Checked before anything is written: one unusable record refuses the whole backup.
  for (const Module& module : catalogue()) {
    const json::value* liste = contenu.if_contains(module.table);
    if (liste == nullptr || !liste->is_array()) continue;
    for (const json::value& fiche : liste->get_array()) {
      if (idRecu(fiche).empty()) {
        return Erreur{"Fiche sans identifiant dans la sauvegarde (" + std::string(module.table) + ")."};
      }
    }
  }
  const json::value* structure = contenu.if_contains("structure");
  std::lock_guard verrou(verrou_);
  return protege<BilanRestauration>(erreurs_, "Restauration", [&]() -> Resultat<BilanRestauration> {
    BilanRestauration bilan;
    sqlite::Transaction transaction(*db_);
    for (const Module& module : catalogue()) {
      const json::value* liste = contenu.if_contains(module.table);
      if (liste == nullptr || !liste->is_array()) continue;
      Curseur(requete("DELETE FROM " + identifiant(module.table)))->executer();
      for (const json::value& fiche : liste->get_array()) {
        ecrireFiche(module.table, idRecu(fiche), fiche.get_object());
        retirerTombstone(module.table, idRecu(fiche));  // a record put back is no longer deleted
        ++bilan.lignes;
      }
      ++bilan.tables;
    }
    maximaNumeros_.reset();
    quitterCodeSiDepasse();
    if (structure != nullptr && structure->is_object()) {
      ecrireCleValeur("parametres", "structure", *structure);
      bilan.structure = structure->get_object();
    }
    ajouterAuJournal(auteur, "RESTAURATION_SAUVEGARDE", "base_locale",
                     "tables=" + std::to_string(bilan.tables) + ";lignes=" + std::to_string(bilan.lignes));
    transaction.valider();
    for (const Module& module : catalogue()) changer(module.table);
    signaler(EcritureMagasin::deTout());
    if (bilan.structure) signaler(EcritureMagasin::deCle("parametres", "structure", *structure));
    return bilan;
  });
}

namespace {

//! A record received from another PC as this store writes it: id, operation and dates kept (the
//! two devices must hold the same record), its version a whole number within bounds, the rest as
//! any save leaves it (computed fields, sample only when the record here is one, never practice).
json::object ficheRecue(const Module& module, const json::object& entrante, const json::object* stockee,
                        const std::string& maintenant, std::string_view nouvelleOperation) {
  const auto texte = [&](std::string_view cle) -> const json::string* {
    const json::value* valeur = entrante.if_contains(cle);
    return valeur != nullptr && valeur->is_string() && !valeur->get_string().empty() ? &valeur->get_string() : nullptr;
  };
  const double lue = nombreOuZero(entrante.if_contains("version_enregistrement"));
  const auto version = static_cast<std::int64_t>(std::clamp(lue, 1.0, static_cast<double>(versionMax)));
  const json::string* operation = texte("op_uuid");
  const json::string* modifieLe = texte("modifie_le");
  json::object fiche = estampiller(
      module, entrante, stockee,
      {std::string(idRecu(entrante)), operation != nullptr ? std::string(*operation) : std::string(nouvelleOperation),
       version, modifieLe != nullptr ? std::string(*modifieLe) : maintenant, false});
  if (const json::string* creeLe = texte("cree_le"); creeLe != nullptr && stockee == nullptr)
    fiche["cree_le"] = *creeLe;
  return fiche;
}

}  // namespace

Resultat<FusionRecue> Magasin::fusionnerFichesRecues(std::string_view table, const json::array& entrantes,
                                                     std::string_view auteur) {
  const Module* module = moduleParTable(table);
  if (module == nullptr) return erreurTableInconnue(table);
  std::lock_guard verrou(verrou_);
  return protege<FusionRecue>(erreurs_, "Écriture des fiches reçues", [&]() -> Resultat<FusionRecue> {
    const std::string maintenant = isoDepuisMs(environnement_.maintenantMs());
    sqlite::Transaction transaction(*db_);
    // Practice records never meet another device's: compared, they would make a conflict no one can settle.
    ComparaisonVersions comparaison = comparerVersions(table, lireFichesSousVerrou(table, false, {}), entrantes);
    FusionRecue fusion;
    fusion.conflits = std::move(comparaison.conflits);
    std::set<std::string, std::less<>> codesRecus;  //!< device codes of the records written that were not here
    const auto ecrire = [&](const json::object& entrante) {
      const std::string id(idRecu(entrante));
      const std::optional<json::object> stockee = ficheStockee(table, id);
      if (stockee && estFormation(*stockee)) return;  // a practice record is nobody else's
      if (!stockee) {
        if (std::optional<json::object> tombstone = tombstoneDe(table, id)) {
          // The version deleted here, or older: the other device has not heard of the deletion yet.
          const json::value* supprimee = tombstone->if_contains("version_supprimee");
          if (supprimee != nullptr &&
              versionBornee(entrante.if_contains("version_enregistrement")) <= versionBornee(supprimee))
            return;
          fusion.conflits.emplace_back(json::object{{"table", table},
                                                    {"id", id},
                                                    {"local", std::move(*tombstone)},
                                                    {"distant", entrante},
                                                    {"source", "paquet"},
                                                    {"supprimee", true}});
          return;
        }
      }
      // A newer version that drops or changes a payment stored here, or a movement that comes from
      // a payment, is money changed unseen: a person decides.
      if (stockee && (!paiementsContredits(*stockee, entrante).empty() ||
                      (table == tableCaisse && !refusMouvementLie(&*stockee, entrante, true).empty()))) {
        fusion.conflits.emplace_back(json::object{
            {"table", table}, {"id", id}, {"local", *stockee}, {"distant", entrante}, {"source", "paquet"}});
        return;
      }
      // A close changes only by its reopening: anything else another PC sends about it is for a person.
      const bool reouverture = table == tableClotures && stockee && reouvertureRecue(*stockee, entrante);
      if (table == tableClotures && stockee && !reouverture) {
        fusion.conflits.emplace_back(json::object{
            {"table", table}, {"id", id}, {"local", *stockee}, {"distant", entrante}, {"source", "paquet"}});
        return;
      }
      // A movement into, or out of, a day closed here waits for the owner to reopen that day.
      if (table == tableCaisse && !refusJourneeClose(table, stockee ? &*stockee : nullptr, &entrante).empty()) {
        json::object conflit{{"table", table},
                             {"id", id},
                             {"local", stockee ? json::value(*stockee) : json::value(nullptr)},
                             {"distant", entrante},
                             {"source", "paquet"},
                             {"journee_close", true}};
        fusion.conflits.emplace_back(std::move(conflit));
        return;
      }
      const json::object fiche =
          ficheRecue(*module, entrante, stockee ? &*stockee : nullptr, maintenant, environnement_.nouvelUuid());
      // No device of this business writes one: whatever made it, it is not taken.
      if (json::serialize(fiche).size() > maxOctetsFiche) return;
      ecrireFiche(table, id, fiche);
      if (std::optional<std::string> code = appareilDuNumero(*module, fiche); code && !stockee) {
        codesRecus.insert(std::move(*code));
      }
      ajouterAuJournal(auteur, stockee ? "SYNC_MODIFICATION" : "SYNC_CREATION", std::string(table) + ":" + id,
                       "version=" + std::to_string(fiche.at("version_enregistrement").as_int64()));
      if (reouverture) {
        ajouterAuJournal(auteur, "REOUVERTURE_CAISSE", std::string(table) + ":" + id,
                         "jour=" + texteOu(fiche, "date_cloture") + " paquet");
      }
      ++(stockee ? fusion.misAJour : fusion.ajoutes);
    };
    for (const json::object& fiche : comparaison.aAjouter) ecrire(fiche);
    for (const json::object& fiche : comparaison.aRemplacer) ecrire(fiche);
    if (fusion.ajoutes + fusion.misAJour == 0) return fusion;
    quitterCodeSiPris(codesRecus);
    transaction.valider();
    changer(table);
    signaler(EcritureMagasin::deTout());
    return fusion;
  });
}

}  // namespace tavrin
