// The store's side of the money: a save's payments settled by the core's rule, and the cash-book
// movements they imply written in the save's own transaction, so that a ticket and its movement
// are never one without the other, whatever stops the program.

#include "caisse/cloture.hpp"
#include "caisse/paiements.hpp"
#include "catalogue/definition.hpp"
#include "commun/instants.hpp"
#include "store/enveloppe.hpp"
#include "store/magasin.hpp"
#include "store/magasin_interne.hpp"

namespace tavrin {

namespace {

//! True when a stored movement comes from a payment of that record.
bool mouvementDe(const json::object& mouvement, std::string_view table, std::string_view id) {
  const json::value* origine = mouvement.if_contains(membreOrigine);
  if (origine == nullptr || !origine->is_object()) return false;
  const json::value* t = origine->get_object().if_contains("table");
  const json::value* i = origine->get_object().if_contains("id");
  return t != nullptr && i != nullptr && t->is_string() && i->is_string() && t->get_string() == table &&
         i->get_string() == id;
}

}  // namespace

Resultat<PaiementsAppliques> Magasin::reglerArgent(const Module& module, const json::object* stockee,
                                                   json::object& fiche, const json::object& donnees,
                                                   const Signataire& qui) {
  if (module.table == tableCaisse) {
    if (const std::string refus = refusMouvementLie(stockee, donnees); !refus.empty()) return Erreur{refus};
    // The day is filed as the closes and the day's figures read it, whatever form it was typed in.
    if (const json::value* jour = fiche.if_contains("date_mvt"); jour != nullptr && jour->is_string())
      fiche["date_mvt"] = jourNormalise(jour->get_string());
    return PaiementsAppliques{};
  }
  const std::int64_t maintenant = environnement_.maintenantMs();
  const ContextePaiements contexte{qui.identifiant,
                                   qui.peutAnnuler,
                                   maintenant,
                                   environnement_.decalageLocalMinutes(maintenant),
                                   [this] { return environnement_.nouvelUuid(); },
                                   [this](std::string_view jour) { return journeeClose(jour); }};
  return appliquerPaiements(module, stockee, fiche, donnees, contexte);
}

bool Magasin::mouvementEnregistre(const json::object& paiement) {
  const json::value* mouvement = paiement.if_contains("mouvement");
  const json::value* id = paiement.if_contains("id");
  if (mouvement == nullptr || !mouvement->is_string() || id == nullptr) return false;
  const std::optional<json::object> stocke = ficheStockee(tableCaisse, mouvement->get_string());
  const json::value* origine = stocke ? stocke->if_contains(membreOrigine) : nullptr;
  const json::value* nomme =
      origine != nullptr && origine->is_object() ? origine->get_object().if_contains("paiement") : nullptr;
  return nomme != nullptr && *nomme == *id;
}

Resultat<std::vector<json::object>> Magasin::ecrireArgent(const PaiementsAppliques& argent, std::string_view table,
                                                          std::string_view id, std::string_view auteur, bool formation,
                                                          const std::string& maintenant) {
  std::vector<json::object> ecrits;
  const Module* caisse = moduleParTable(tableCaisse);
  if (caisse == nullptr) return ecrits;
  for (const MouvementDerive& derive : argent.mouvements) {
    const std::string idMouvement(derive.valeurs.at("id").as_string());
    const std::optional<json::object> stockee = ficheStockee(tableCaisse, idMouvement);
    json::object valeurs;
    if (derive.creation) {
      // Movement ids are drawn anew for each new payment; one taken already is no place to write.
      if (stockee) continue;
      valeurs = derive.valeurs;
      if (Resultat<bool> numerote = numeroterSiVide(*caisse, valeurs); !numerote) return Erreur{numerote.erreur()};
    } else {
      // Only this record's own movement, in its own space, is cancelled: a payment that names
      // another's (a forged package) changes nothing there.
      if (!stockee || !mouvementDe(*stockee, table, id) || estFormation(*stockee) != formation) continue;
      valeurs = *stockee;
      for (const auto& membre : derive.valeurs) valeurs[membre.key()] = membre.value();
    }
    // The payment of a closed day, or the cancellation of one, waits for the day to be reopened;
    // the caller's transaction then writes nothing, the record included.
    if (!formation) {
      if (const std::string refus = refusJourneeClose(tableCaisse, stockee ? &*stockee : nullptr, &valeurs);
          !refus.empty())
        return Erreur{refus, std::string(codeJourneeClose)};
    }
    const std::int64_t version =
        versionSuivante(stockee ? versionBornee(stockee->if_contains("version_enregistrement")) : 0);
    json::object mouvement = estampiller(*caisse, valeurs, stockee ? &*stockee : nullptr,
                                         {idMouvement, environnement_.nouvelUuid(), version, maintenant, formation});
    ecrireFiche(tableCaisse, idMouvement, mouvement);
    if (!formation) {
      ajouterAuJournal(auteur, stockee ? "MODIFICATION" : "CREATION", std::string(tableCaisse) + ":" + idMouvement,
                       "version=" + std::to_string(version));
    }
    ecrits.push_back(std::move(mouvement));
  }
  if (!formation) {
    for (const PaiementAnnule& annulation : argent.annulations) {
      ajouterAuJournal(auteur, "ANNULATION_PAIEMENT", std::string(table) + ":" + std::string(id),
                       "paiement=" + annulation.id + " motif=" + annulation.motif);
    }
  }
  if (!ecrits.empty()) changer(tableCaisse);
  return ecrits;
}

}  // namespace tavrin
