#include "store/magasin.hpp"

#include "access/roles.hpp"

#include "catalogue/definition.hpp"
#include "commun/arene.hpp"
#include "commun/instants.hpp"
#include "commun/journal_erreurs.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "store/enveloppe.hpp"
#include "store/magasin_interne.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace tavrin {

namespace {

using interne::cleTombstones;
using interne::Curseur;
using interne::erreurTableInconnue;
using interne::lireObjet;
using interne::protege;
using sqlite::identifiant;

constexpr std::string_view messageFicheReelle =
    "Cette fiche appartient aux données réelles : le mode formation ne peut ni la modifier ni la supprimer.";
constexpr std::string_view messageFicheFormation =
    "Cette fiche appartient à l'espace de formation : elle ne se modifie qu'en mode formation.";

//! A tombstone standing for a record's side of a conflict: when it was deleted, and no version.
bool estTombstone(const json::object& fiche) {
  const json::value* supprimeeLe = fiche.if_contains("deleted_at");
  return supprimeeLe != nullptr && supprimeeLe->is_string() && !fiche.contains("version_enregistrement");
}

//! The records of a table, with or without the training filter (bound as ?1).
std::string sqlSelectionFiches(std::string_view table, bool filtreFormation) {
  return "SELECT enregistrement FROM " + identifiant(table) +
         (filtreFormation ? " WHERE coalesce(est_formation, 0) = ?1" : "");
}

//! Hands each row's first column to `traiter`, in order. Stepping through SQLite and parsing a
//! row take about as long as each other on a large table, so a helper thread steps and copies
//! rows in batches while the caller's thread works on the batch before. The helper only uses the
//! statement while the caller holds the store's lock and waits for it.
template <class Traitement>
void lireParLots(sqlite::Requete& requete, Traitement&& traiter) {
  struct Lot {
    std::string textes;
    std::vector<std::size_t> fins;
  };
  constexpr std::size_t lignesParLot = 512;
  std::mutex garde;
  std::condition_variable signal;
  std::deque<Lot> prets;
  std::vector<Lot> libres(4);
  bool fini = false;
  bool abandon = false;
  std::exception_ptr echec;
  std::thread lecteur([&] {
    try {
      bool encore = true;
      while (encore) {
        Lot lot;
        {
          std::unique_lock verrou(garde);
          signal.wait(verrou, [&] { return !libres.empty() || abandon; });
          if (abandon) break;
          lot = std::move(libres.back());
          libres.pop_back();
        }
        lot.textes.clear();
        lot.fins.clear();
        while (lot.fins.size() < lignesParLot && (encore = requete.ligne())) {
          lot.textes += requete.texte(0);
          lot.fins.push_back(lot.textes.size());
        }
        std::lock_guard verrou(garde);
        prets.push_back(std::move(lot));
        signal.notify_all();
      }
    } catch (...) {
      std::lock_guard verrou(garde);
      echec = std::current_exception();
    }
    std::lock_guard verrou(garde);
    fini = true;
    signal.notify_all();
  });
  try {
    for (;;) {
      Lot lot;
      {
        std::unique_lock verrou(garde);
        signal.wait(verrou, [&] { return !prets.empty() || fini; });
        if (prets.empty()) break;
        lot = std::move(prets.front());
        prets.pop_front();
      }
      std::size_t debut = 0;
      for (std::size_t fin : lot.fins) {
        traiter(std::string_view(lot.textes).substr(debut, fin - debut));
        debut = fin;
      }
      std::lock_guard verrou(garde);
      libres.push_back(std::move(lot));
      signal.notify_all();
    }
  } catch (...) {
    {
      std::lock_guard verrou(garde);
      abandon = true;
      signal.notify_all();
    }
    lecteur.join();
    throw;
  }
  lecteur.join();
  if (echec) std::rethrow_exception(echec);
}

}  // namespace

Resultat<std::unique_ptr<Magasin>> Magasin::ouvrir(const std::filesystem::path& dossier, Environnement& environnement) {
  std::error_code erreur;
  std::filesystem::create_directories(dossier, erreur);
  if (erreur) return Erreur{"Création du dossier " + dossier.string() + " impossible : " + erreur.message()};
  const std::filesystem::path fichier = dossier / nomFichierBase();
  // Opening fails before any log exists: the system's text goes with the message to the console.
  try {
    return [&]() -> Resultat<std::unique_ptr<Magasin>> {
      auto connexion = std::make_unique<sqlite::Connexion>(fichier.string());
      const std::int64_t application = connexion->entier("PRAGMA application_id");
      const std::int64_t version = connexion->entier("PRAGMA user_version");
      if (application != 0 && application != identifiantApplication) {
        return Erreur{"Le fichier " + fichier.string() + " n'est pas une base TAVRIN Blanvello Pro."};
      }
      if (version > versionDuSchema) {
        return Erreur{"La base " + fichier.string() + " vient d'une version plus récente du programme."};
      }
      // WAL with a full sync on each commit: a save that returned survives a power cut.
      // Reads map the file rather than copying it page by page through the cache: a whole
      // register is read in one go when its list first opens.
      connexion->executer("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA mmap_size=1073741824;");
      sqlite::Transaction transaction(*connexion);
      connexion->executer(sqlDuSchema());
      connexion->executer("PRAGMA application_id=" + std::to_string(identifiantApplication) +
                          "; PRAGMA user_version=" + std::to_string(versionDuSchema) + ";");
      transaction.valider();
      return std::unique_ptr<Magasin>(new Magasin(std::move(connexion), fichier, environnement));
    }();
  } catch (const std::exception& e) {
    return Erreur{"Ouverture de la base impossible : " + std::string(e.what())};
  }
}

void Magasin::signalerErreursA(JournalErreurs* erreurs) { erreurs_ = erreurs; }

void Magasin::observerEcritures(ObservateurEcritures observateur) {
  std::lock_guard verrou(verrou_);
  observateur_ = std::move(observateur);
}

Magasin::Magasin(std::unique_ptr<sqlite::Connexion> connexion, std::filesystem::path fichier,
                 Environnement& environnement)
    : db_(std::move(connexion)), fichier_(std::move(fichier)), environnement_(environnement) {}

Magasin::~Magasin() {
  requetes_.clear();  // statements go before their connection
}

sqlite::Requete& Magasin::requete(std::string_view sql) {
  auto trouvee = requetes_.find(std::string(sql));
  if (trouvee == requetes_.end()) {
    trouvee = requetes_.emplace(std::string(sql), std::make_unique<sqlite::Requete>(*db_, sql)).first;
  }
  return *trouvee->second;
}

std::optional<json::object> Magasin::ficheStockee(std::string_view table, std::string_view id) {
  Curseur c(requete("SELECT enregistrement FROM " + identifiant(table) + " WHERE id = ?1"));
  c->lier(1, id);
  if (!c->ligne()) return std::nullopt;
  return lireObjet(c->texte(0));
}

void Magasin::ecrireFiche(std::string_view table, std::string_view id, const json::object& fiche) {
  Curseur c(requete("INSERT OR REPLACE INTO " + identifiant(table) + " (id, enregistrement) VALUES (?1, ?2)"));
  c->lier(1, id).lier(2, json::serialize(fiche));
  c->executer();
  noterNumeroStocke(table, fiche);
}

// ---------------------------------------------------------------- records

Resultat<json::object> Magasin::enregistrerFiche(std::string_view table, const json::value& valeurs,
                                                 const Signataire& qui, bool formation,
                                                 std::optional<std::int64_t> versionBase) {
  const std::string_view auteur = qui.identifiant;
  const Module* module = moduleParTable(table);
  if (module == nullptr) return erreurTableInconnue(table);
  if (const std::string refus = refusEcritureDirecte(*module); !refus.empty()) return Erreur{refus};
  if (!valeurs.is_object()) return Erreur{"La fiche à enregistrer doit être un objet JSON."};
  const json::object& donnees = valeurs.get_object();
  const json::value* idDonne = donnees.if_contains("id");
  const json::value* opDonnee = donnees.if_contains("op_uuid");
  if (idDonne != nullptr && !idDonne->is_string()) return Erreur{"L'identifiant de la fiche doit être un texte."};
  if (opDonnee != nullptr && !opDonnee->is_string()) return Erreur{"L'identifiant d'opération doit être un texte."};

  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Enregistrement", [&]() -> Resultat<json::object> {
    const std::int64_t maintenantMs = environnement_.maintenantMs();
    const std::string maintenant = isoDepuisMs(maintenantMs);
    const std::string id = idDonne != nullptr && !idDonne->get_string().empty() ? std::string(idDonne->get_string())
                                                                                : environnement_.nouvelUuid();
    const std::string op = opDonnee != nullptr && !opDonnee->get_string().empty() ? std::string(opDonnee->get_string())
                                                                                  : environnement_.nouvelUuid();
    sqlite::Transaction transaction(*db_);
    const std::optional<json::object> stockee = ficheStockee(table, id);
    // Practice records and real ones never meet: neither space can overwrite, nor read back through
    // a repeated operation, the other's record.
    if (stockee && estFormation(*stockee) != formation) {
      return Erreur{formation ? std::string(messageFicheReelle) : std::string(messageFicheFormation)};
    }
    if (stockee) {
      const json::value* opStockee = stockee->if_contains("op_uuid");
      // The same operation applied a second time (a collaborator's change pulled twice): nothing to do.
      if (opStockee != nullptr && opStockee->is_string() && opStockee->get_string() == op) return *stockee;
    }
    json::object valeursFiche = stockee.value_or(json::object());
    for (const auto& membre : donnees) valeursFiche[membre.key()] = membre.value();
    // A stored version read as a number, bounded before it becomes an integer (1e300 is no version).
    const double lue = stockee ? nombreOuZero(stockee->if_contains("version_enregistrement")) : 0.0;
    const auto actuelle = static_cast<std::int64_t>(std::clamp(lue, 0.0, static_cast<double>(versionMax)));
    // An edit started before the record was deleted here (a phone's, or a form left open): the
    // deletion is shown, never undone unseen.
    if (!stockee && !formation && versionBase && tombstonePresente(table, id)) {
      return Erreur{std::string(messageFicheSupprimee), std::string(codeConflit)};
    }
    if (stockee && versionBase && *versionBase < actuelle) {
      return Erreur{"Cette fiche a été modifiée entre-temps (version " + std::to_string(actuelle) +
                        ") : choisissez la version à conserver.",
                    std::string(codeConflit)};
    }
    // A record without a code gets one, a new one as one whose code was cleared.
    if (Resultat<bool> numerote = numeroterSiVide(*module, valeursFiche); !numerote) return Erreur{numerote.erreur()};
    valeursFiche["id"] = id;
    Resultat<PaiementsAppliques> argent =
        reglerArgent(*module, stockee ? &*stockee : nullptr, valeursFiche, donnees, qui);
    if (!argent) return Erreur{argent.erreur()};
    if (const std::string refus =
            formation ? std::string() : refusJourneeClose(table, stockee ? &*stockee : nullptr, &valeursFiche);
        !refus.empty())
      return Erreur{refus, std::string(codeJourneeClose)};
    const std::int64_t version = versionSuivante(actuelle);
    const json::object fiche =
        estampiller(*module, valeursFiche, stockee ? &*stockee : nullptr, {id, op, version, maintenant, formation});
    if (json::serialize(fiche).size() > maxOctetsFiche)
      return Erreur{std::string(messageFicheTropLourde), std::string(codeFicheTropLourde)};
    ecrireFiche(table, id, fiche);
    if (!formation) {
      retirerTombstone(table, id);
      ajouterAuJournal(auteur, stockee ? "MODIFICATION" : "CREATION", std::string(table) + ":" + id,
                       "version=" + std::to_string(version));
    }
    Resultat<std::vector<json::object>> mouvements = ecrireArgent(*argent, table, id, auteur, formation, maintenant);
    if (!mouvements) return Erreur{mouvements.erreur()};
    transaction.valider();
    changer(table);
    if (!formation) {
      signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::fiche, table, fiche));
      for (const json::object& mouvement : *mouvements)
        signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::fiche, tableCaisse, mouvement));
    }
    return fiche;
  });
}

Resultat<Magasin::Lot> Magasin::enregistrerLot(std::string_view table, const json::array& valeurs,
                                               const Signataire& qui, bool formation) {
  const std::string_view auteur = qui.identifiant;
  const Module* module = moduleParTable(table);
  if (module == nullptr) return erreurTableInconnue(table);
  if (const std::string refus = refusEcritureDirecte(*module); !refus.empty()) return Erreur{refus};
  std::lock_guard verrou(verrou_);
  return protege<Lot>(erreurs_, "Import", [&]() -> Resultat<Lot> {
    const std::string maintenant = isoDepuisMs(environnement_.maintenantMs());
    Lot lot;
    lot.fiches.reserve(valeurs.size());
    sqlite::Transaction transaction(*db_);
    // The codes the batch carries count before any line is numbered, wherever they stand in it.
    maximaNumeros();
    for (const json::value& v : valeurs) {
      if (v.is_object()) noterNumeroStocke(table, v.get_object());
    }
    for (const json::value& v : valeurs) {
      if (!v.is_object()) {
        ++lot.echecs;
        continue;
      }
      // An imported line is always a new record: an id or an operation carried by the file names
      // nothing here and must not replace a stored record.
      json::object donnees = v.get_object();
      donnees.stable_erase("id");
      donnees.stable_erase("op_uuid");
      // A line of a closed day is left out before it takes a number.
      if (!formation && !refusJourneeClose(table, nullptr, &donnees).empty()) {
        ++lot.echecs;
        continue;
      }
      if (Resultat<bool> numerote = numeroterSiVide(*module, donnees); !numerote) return Erreur{numerote.erreur()};
      const std::string id = environnement_.nouvelUuid();
      donnees["id"] = id;
      // A file carries no payment: only the rules a new record meets (a pickup, a linked movement) apply.
      donnees.erase("paiements");
      const json::object tapees = donnees;
      Resultat<PaiementsAppliques> argent = reglerArgent(*module, nullptr, donnees, tapees, qui);
      if (!argent) {
        ++lot.echecs;
        continue;
      }
      const std::int64_t version = versionSuivante(0);
      json::object fiche =
          estampiller(*module, donnees, nullptr, {id, environnement_.nouvelUuid(), version, maintenant, formation});
      if (json::serialize(fiche).size() > maxOctetsFiche) {
        ++lot.echecs;
        continue;
      }
      ecrireFiche(table, id, fiche);
      if (!formation) {
        ajouterAuJournal(auteur, "CREATION", std::string(table) + ":" + id, "version=" + std::to_string(version));
      }
      lot.fiches.emplace_back(std::move(fiche));
    }
    transaction.valider();
    changer(table);
    if (!formation) {
      for (const json::value& fiche : lot.fiches) {
        signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::fiche, table, fiche.get_object()));
      }
    }
    return lot;
  });
}

Resultat<json::object> Magasin::resoudreConflit(std::string_view table, const json::object& choisie,
                                                std::int64_t versionAutre, std::int64_t versionConnue, bool locale,
                                                const Signataire& qui, const json::object* autre) {
  const std::string_view auteur = qui.identifiant;
  const Module* module = moduleParTable(table);
  if (module == nullptr) return erreurTableInconnue(table);
  if (const std::string refus = refusEcritureDirecte(*module); !refus.empty()) return Erreur{refus};
  const json::value* idDonne = choisie.if_contains("id");
  if (idDonne == nullptr || !idDonne->is_string() || idDonne->get_string().empty()) {
    return Erreur{"L'identifiant de la fiche doit être un texte."};
  }
  const std::string id(idDonne->get_string());
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Résolution du conflit", [&]() -> Resultat<json::object> {
    const std::string maintenant = isoDepuisMs(environnement_.maintenantMs());
    sqlite::Transaction transaction(*db_);
    const std::optional<json::object> stockee = ficheStockee(table, id);
    if (stockee && estFormation(*stockee)) return Erreur{std::string(messageFicheFormation)};
    // The deletion chosen (a record deleted here while edited elsewhere, or while its form was
    // open): nothing to write while it stays deleted; brought back meanwhile, or never deleted here,
    // the present state is shown instead.
    if (estTombstone(choisie)) {
      std::optional<json::object> tombstone = stockee ? std::nullopt : tombstoneDe(table, id);
      if (!tombstone) {
        return Erreur{"Cette fiche a encore été modifiée entre-temps : comparez la nouvelle version.",
                      std::string(codeConflit)};
      }
      ajouterAuJournal(auteur, locale ? "CONFLIT_RESOLU_LOCAL" : "CONFLIT_RESOLU_DISTANT",
                       std::string(table) + ":" + id, "supprimee");
      transaction.valider();
      return std::move(*tombstone);
    }
    const auto versionDe = [](const json::object* fiche) {
      const double lue = fiche != nullptr ? nombreOuZero(fiche->if_contains("version_enregistrement")) : 0.0;
      return std::max<std::int64_t>(1,
                                    static_cast<std::int64_t>(std::clamp(lue, 0.0, static_cast<double>(versionMax))));
    };
    // A third save since the dialog opened would be lost under either choice: it is shown instead.
    const std::int64_t plusHaute = std::max(versionDe(&choisie), std::clamp<std::int64_t>(versionAutre, 1, versionMax));
    if (stockee && versionDe(&*stockee) > plusHaute) {
      return Erreur{"Cette fiche a encore été modifiée entre-temps : comparez la nouvelle version.",
                    std::string(codeConflit)};
    }
    const std::int64_t version = versionSuivante(
        std::max(stockee ? versionDe(&*stockee) : 0, std::clamp<std::int64_t>(versionConnue, 0, versionMax)));
    // Either version may be chosen; the money received on either side stays, counted once.
    json::object valeurs = choisie;
    const std::optional<json::object> avant =
        stockee ? std::optional(unirPaiements(*stockee, valeurs, autre,
                                              [this](const json::object& p) { return mouvementEnregistre(p); }))
                : std::nullopt;
    // The amount received is what the payments kept add up to, not either version's figure.
    json::object donnees = valeurs;
    donnees.erase("montant_verse");
    Resultat<PaiementsAppliques> argent = reglerArgent(*module, avant ? &*avant : nullptr, valeurs, donnees, qui);
    if (!argent) return Erreur{argent.erreur()};
    if (const std::string refus = refusJourneeClose(table, stockee ? &*stockee : nullptr, &valeurs); !refus.empty())
      return Erreur{refus, std::string(codeJourneeClose)};
    const json::object fiche = estampiller(*module, valeurs, stockee ? &*stockee : nullptr,
                                           {id, environnement_.nouvelUuid(), version, maintenant, false});
    if (json::serialize(fiche).size() > maxOctetsFiche)
      return Erreur{std::string(messageFicheTropLourde), std::string(codeFicheTropLourde)};
    ecrireFiche(table, id, fiche);
    retirerTombstone(table, id);
    ajouterAuJournal(auteur, locale ? "CONFLIT_RESOLU_LOCAL" : "CONFLIT_RESOLU_DISTANT", std::string(table) + ":" + id,
                     "version=" + std::to_string(version));
    Resultat<std::vector<json::object>> mouvements = ecrireArgent(*argent, table, id, auteur, false, maintenant);
    if (!mouvements) return Erreur{mouvements.erreur()};
    transaction.valider();
    changer(table);
    signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::fiche, table, fiche));
    for (const json::object& mouvement : *mouvements)
      signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::fiche, tableCaisse, mouvement));
    return fiche;
  });
}

Resultat<std::int64_t> Magasin::supprimerFiches(std::string_view table, const json::value& ids, std::string_view auteur,
                                                bool formation) {
  const Module* module = moduleParTable(table);
  if (module == nullptr) return erreurTableInconnue(table);
  if (const std::string refus = refusEcritureDirecte(*module); !refus.empty()) return Erreur{refus};
  if (!ids.is_array()) return Erreur{"Les identifiants à supprimer doivent former une liste de textes."};
  for (const json::value& id : ids.get_array()) {
    if (!id.is_string()) return Erreur{"Les identifiants à supprimer doivent former une liste de textes."};
  }
  const auto nombre = static_cast<std::int64_t>(ids.get_array().size());
  if (nombre == 0) return std::int64_t{0};

  std::lock_guard verrou(verrou_);
  return protege<std::int64_t>(erreurs_, "Suppression", [&]() -> Resultat<std::int64_t> {
    const std::string maintenant = isoDepuisMs(environnement_.maintenantMs());
    sqlite::Transaction transaction(*db_);
    if (formation) {
      // A practice deletion never reaches a real record (checked for all before any is deleted),
      // and leaves nothing that travels: no tombstone could push a real one out of the list, no
      // entry fills the journal in a learner's name.
      std::int64_t supprimees = 0;
      for (const json::value& valeur : ids.get_array()) {
        const std::optional<json::object> stockee = ficheStockee(table, valeur.get_string());
        if (stockee && !estFormation(*stockee)) return Erreur{std::string(messageFicheReelle)};
      }
      for (const json::value& valeur : ids.get_array()) {
        Curseur c(requete("DELETE FROM " + identifiant(table) + " WHERE id = ?1"));
        c->lier(1, valeur.get_string());
        c->executer();
        supprimees += db_->changements();
      }
      transaction.valider();
      changer(table);
      return supprimees;
    }
    // Nor does a real deletion reach a practice record: its tombstone would travel to the phones
    // and the other PCs and its journal entry name a record the real data never had.
    for (const json::value& valeur : ids.get_array()) {
      const std::optional<json::object> stockee = ficheStockee(table, valeur.get_string());
      if (stockee && estFormation(*stockee)) return Erreur{std::string(messageFicheFormation)};
      // Money received leaves through a cancellation, which the cash book shows; never by a deletion.
      if (const std::string refus = stockee ? refusSuppressionArgent(table, *stockee) : std::string(); !refus.empty())
        return Erreur{refus};
      if (const std::string refus = refusJourneeClose(table, stockee ? &*stockee : nullptr, nullptr); !refus.empty())
        return Erreur{refus, std::string(codeJourneeClose)};
    }
    std::vector<json::object> poses;
    for (const json::value& valeur : ids.get_array()) {
      const std::string_view id = valeur.get_string();
      const std::optional<json::object> stockee = ficheStockee(table, id);
      {
        Curseur c(requete("DELETE FROM " + identifiant(table) + " WHERE id = ?1"));
        c->lier(1, id);
        c->executer();
      }
      poses.push_back({{"table", table}, {"id", id}, {"deleted_at", maintenant}, {"deleted_by", auteur}});
      // The version deleted: another device that still holds it, unchanged, brings back nothing new.
      if (stockee) poses.back()["version_supprimee"] = versionBornee(stockee->if_contains("version_enregistrement"));
      poserTombstone(poses.back());
    }
    elaguerTombstones();
    ajouterAuJournal(auteur, "SUPPRESSION_GROUPEE", table, "nb=" + std::to_string(nombre));
    transaction.valider();
    changer(table);
    for (const json::object& tombstone : poses)
      signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::suppression, table, tombstone));
    return nombre;
  });
}

Resultat<json::array> Magasin::lireFiches(std::string_view table, std::optional<bool> formation,
                                          const VisiteFiche& visiter) {
  if (moduleParTable(table) == nullptr) return erreurTableInconnue(table);
  std::lock_guard verrou(verrou_);
  return protege<json::array>(
      erreurs_, "Lecture", [&]() -> Resultat<json::array> { return lireFichesSousVerrou(table, formation, visiter); });
}

json::array Magasin::lireFichesSousVerrou(std::string_view table, std::optional<bool> formation,
                                          const VisiteFiche& visiter) {
  // One arena for the whole table: the records are read together and dropped together.
  const json::storage_ptr arene = nouvelleArene();
  json::array fiches(arene);
  Curseur c(requete(sqlSelectionFiches(table, formation.has_value())));
  if (formation) c->lier(1, std::int64_t{*formation ? 1 : 0});
  json::parser lecteur;
  lireParLots(*c, [&](std::string_view texte) {
    lecteur.reset(arene);
    lecteur.write(texte);
    json::value fiche = lecteur.release();
    if (visiter) visiter(fiches.size(), fiche);
    fiches.emplace_back(std::move(fiche));
  });
  return fiches;
}

Resultat<bool> Magasin::lireTextesFiches(std::string_view table, const std::function<void(std::string_view)>& visiter) {
  if (moduleParTable(table) == nullptr) return erreurTableInconnue(table);
  std::lock_guard verrou(verrou_);
  return protege<bool>(erreurs_, "Lecture", [&]() -> Resultat<bool> {
    Curseur c(requete(sqlSelectionFiches(table, false)));
    lireParLots(*c, visiter);
    return true;
  });
}

Resultat<std::optional<json::object>> Magasin::lireFiche(std::string_view table, std::string_view id) {
  if (moduleParTable(table) == nullptr) return erreurTableInconnue(table);
  std::lock_guard verrou(verrou_);
  return protege<std::optional<json::object>>(
      erreurs_, "Lecture", [&]() -> Resultat<std::optional<json::object>> { return ficheStockee(table, id); });
}

std::uint64_t Magasin::generation(std::string_view table) {
  std::lock_guard verrou(verrou_);
  const auto trouvee = generations_.find(std::string(table));
  return trouvee == generations_.end() ? 0 : trouvee->second;
}

Resultat<std::int64_t> Magasin::compterFiches(std::string_view table) {
  if (moduleParTable(table) == nullptr) return erreurTableInconnue(table);
  std::lock_guard verrou(verrou_);
  return protege<std::int64_t>(erreurs_, "Comptage", [&]() -> Resultat<std::int64_t> {
    Curseur c(requete("SELECT count(*) FROM " + identifiant(table) +
                      " WHERE json_type(enregistrement, '$.est_formation') IS NOT 'true'"));
    return c->ligne() ? c->entier(0) : 0;
  });
}

// ---------------------------------------------------------------- samples

Resultat<std::int64_t> Magasin::genererExemples(std::string_view auteur,
                                                const std::function<bool(const Module&)>& pour) {
  std::lock_guard verrou(verrou_);
  return protege<std::int64_t>(erreurs_, "Chargement des exemples", [&]() -> Resultat<std::int64_t> {
    const std::string maintenant = isoDepuisMs(environnement_.maintenantMs());
    std::int64_t crees = 0;
    sqlite::Transaction transaction(*db_);
    for (const Module& module : catalogue()) {
      if (pour && !pour(module)) continue;
      for (std::size_t position = 1; position <= module.exemples.size(); ++position) {
        const std::string id = "ex-" + std::string(module.id) + "-" + std::to_string(position);
        if (ficheStockee(module.table, id)) continue;  // an edited sample is a real record now: keep it
        const json::object fiche = estampiller(module, module.exemples[position - 1].get_object(), nullptr,
                                               {id, "op-" + id, 1, maintenant, false, true});
        ecrireFiche(module.table, id, fiche);
        ++crees;
      }
    }
    ajouterAuJournal(auteur, "GENERATION_EXEMPLES", "tous_modules", "nb=" + std::to_string(crees));
    transaction.valider();
    for (const Module& module : catalogue()) changer(module.table);
    signaler(EcritureMagasin::deTout());
    return crees;
  });
}

Resultat<std::int64_t> Magasin::effacerExemples(std::string_view auteur) {
  std::lock_guard verrou(verrou_);
  return protege<std::int64_t>(erreurs_, "Effacement des exemples", [&]() -> Resultat<std::int64_t> {
    std::int64_t supprimes = 0;
    sqlite::Transaction transaction(*db_);
    for (const Module& module : catalogue()) {
      // Exactly true: a record that merely carries 1 or "true" is not a sample.
      Curseur c(requete("DELETE FROM " + identifiant(module.table) +
                        " WHERE json_type(enregistrement, '$.est_exemple') = 'true'"));
      c->executer();
      supprimes += db_->changements();
    }
    ajouterAuJournal(auteur, "EFFACEMENT_EXEMPLES", "tous_modules", "nb=" + std::to_string(supprimes));
    transaction.valider();
    for (const Module& module : catalogue()) changer(module.table);
    signaler(EcritureMagasin::deTout());
    return supprimes;
  });
}

}  // namespace tavrin
