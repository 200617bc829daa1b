#include "store/magasin.hpp"

#include "access/roles.hpp"

#include "catalogue/definition.hpp"
#include "catalogue/regles.hpp"
#include "commun/arene.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "commun/journal_erreurs.hpp"
#include "commun/lecture.hpp"
#include "commun/nombres.hpp"
#include "exchange/versions.hpp"
#include "shell/identite.hpp"
#include "store/enveloppe.hpp"
#include "store/magasin_interne.hpp"
#include "store/schema.hpp"
#include "store/sqlite.hpp"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace tavrin {

namespace {

using interne::Curseur;
using interne::protege;
using sqlite::identifiant;

constexpr std::string_view hashInitial = "0000000000000000000000000000000000000000000000000000000000000000";
constexpr std::string_view cleTombstones = "tombstones_sync";

//! The six fields of a journal entry that its hash covers, in their order.
using ChampsJournal = std::array<std::string_view, 6>;

//! The hash of an entry. Entries are hashed over each field prefixed by its length in bytes, so
//! that no text can move from one field to the next without changing the hash. The first entries
//! of older journals were hashed over the fields joined by "|" (`ancienneEmpreinte`): they still
//! verify, but only before the first entry of this form.
std::string empreinteEntree(CalculSha256& sha, const ChampsJournal& champs) {
  std::string texte = "tavrin-journal-v2\n";
  for (std::string_view champ : champs) {
    texte += std::to_string(champ.size());
    texte += ':';
    texte += champ;
  }
  return sha.hex({texte});
}

std::string ancienneEmpreinte(CalculSha256& sha, const ChampsJournal& c) {
  return sha.hex({c[0], "|", c[1], "|", c[2], "|", c[3], "|", c[4], "|", c[5]});
}
constexpr std::string_view messageFicheReelle =
    "Cette fiche appartient aux données réelles : le mode formation ne peut ni la modifier ni la supprimer.";
constexpr std::string_view messageFicheFormation =
    "Cette fiche appartient à l'espace de formation : elle ne se modifie qu'en mode formation.";

Erreur erreurTableInconnue(std::string_view table) { return {"Table inconnue : « " + std::string(table) + " »."}; }

std::string paireDe(std::string_view table, std::string_view id) { return std::string(table) + "|" + std::string(id); }

//! Table and id of a tombstone, when both are texts; other entries cannot be paired. The views
//! point into the object itself.
bool lirePaire(const json::object& tombstone, std::string_view& table, std::string_view& id) {
  const json::value* t = tombstone.if_contains("table");
  const json::value* i = tombstone.if_contains("id");
  if (t == nullptr || i == nullptr || !t->is_string() || !i->is_string()) return false;
  table = t->get_string();
  id = i->get_string();
  return true;
}

//! A tombstone standing for a record's side of a conflict: when it was deleted, and no version.
bool estTombstone(const json::object& fiche) {
  const json::value* supprimeeLe = fiche.if_contains("deleted_at");
  return supprimeeLe != nullptr && supprimeeLe->is_string() && !fiche.contains("version_enregistrement");
}

//! A stored row; one that is not a JSON object is damage, reported as such, never read as empty.
json::object lireObjet(std::string_view texte) {
  json::value valeur = json::parse(texte);
  if (!valeur.is_object()) throw std::runtime_error("enregistrement endommagé (pas un objet JSON)");
  return std::move(valeur.get_object());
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

// ---------------------------------------------------------------- journal

json::object Magasin::ajouterAuJournal(std::string_view auteur, std::string_view action, std::string_view cible,
                                       std::string_view details) {
  std::string precedent(hashInitial);
  {
    Curseur c(requete("SELECT hash_courant FROM journal ORDER BY rang DESC LIMIT 1"));
    if (c->ligne()) precedent = std::string(c->texte(0));
  }
  const std::string horodatage = isoDepuisMs(environnement_.maintenantMs());
  const std::string id = environnement_.nouvelUuid();
  CalculSha256 sha;
  const std::string courant = empreinteEntree(sha, {precedent, horodatage, auteur, action, cible, details});
  {
    Curseur c(requete(
        "INSERT INTO journal (id, horodatage, utilisateur, action, cible, details, hash_precedent, hash_courant) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
    c->lier(1, id).lier(2, horodatage).lier(3, auteur).lier(4, action).lier(5, cible).lier(6, details);
    c->lier(7, precedent).lier(8, courant);
    c->executer();
  }
  return {{"id", id},       {"horodatage", horodatage}, {"utilisateur", auteur},       {"action", action},
          {"cible", cible}, {"details", details},       {"hash_precedent", precedent}, {"hash_courant", courant}};
}

Resultat<json::object> Magasin::journaliser(std::string_view auteur, std::string_view action, std::string_view cible,
                                            std::string_view details) {
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Écriture dans le journal", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    json::object entree = ajouterAuJournal(auteur, action, cible, details);
    transaction.valider();
    return entree;
  });
}

Resultat<VerificationJournal> Magasin::verifierJournal() {
  std::lock_guard verrou(verrou_);
  return protege<VerificationJournal>(erreurs_, "Vérification du journal", [&]() -> Resultat<VerificationJournal> {
    VerificationJournal verification;
    CalculSha256 sha;
    std::string attendu(hashInitial);
    // One read transaction for the whole pass: the chain is checked as it stood at one instant.
    sqlite::Requete lecture(*db_,
                            "SELECT hash_precedent, horodatage, utilisateur, action, cible, details, hash_courant "
                            "FROM journal ORDER BY rang");
    std::int64_t position = 0;
    // Once an entry of the length-prefixed form is met, the older form no longer verifies: an
    // altered entry cannot pass by being hashed the old way.
    bool formeLongueurs = false;
    while (lecture.ligne()) {
      if (!verification.anomalieIndex) {
        const ChampsJournal champs = {lecture.texte(0), lecture.texte(1), lecture.texte(2),
                                      lecture.texte(3), lecture.texte(4), lecture.texte(5)};
        const std::string_view stocke = lecture.texte(6);
        const bool chaine = champs[0] == attendu;
        std::string calcule;
        if (chaine && !formeLongueurs) calcule = ancienneEmpreinte(sha, champs);
        if (chaine && calcule != stocke) {
          calcule = empreinteEntree(sha, champs);
          if (calcule == stocke) formeLongueurs = true;
        }
        if (!chaine || calcule != stocke) {
          verification.intact = false;
          verification.anomalieIndex = position;
        } else {
          attendu = calcule;
        }
      }
      ++position;
    }
    verification.total = position;
    return verification;
  });
}

Resultat<json::array> Magasin::lireJournal(std::int64_t limite) {
  std::lock_guard verrou(verrou_);
  return protege<json::array>(erreurs_, "Lecture du journal", [&]() -> Resultat<json::array> {
    json::array entrees;
    sqlite::Requete lecture(*db_,
                            "SELECT id, horodatage, utilisateur, action, cible, details, hash_precedent, hash_courant "
                            "FROM journal ORDER BY rang DESC LIMIT ?1");
    lecture.lier(1, limite);
    while (lecture.ligne()) {
      entrees.emplace_back(json::object{{"id", lecture.texte(0)},
                                        {"horodatage", lecture.texte(1)},
                                        {"utilisateur", lecture.texte(2)},
                                        {"action", lecture.texte(3)},
                                        {"cible", lecture.texte(4)},
                                        {"details", lecture.texte(5)},
                                        {"hash_precedent", lecture.texte(6)},
                                        {"hash_courant", lecture.texte(7)}});
    }
    return entrees;
  });
}

// ---------------------------------------------------------------- tombstones

void Magasin::poserTombstone(const json::object& tombstone) {
  std::string_view table;
  std::string_view id;
  if (!lirePaire(tombstone, table, id)) return;
  Curseur c(
      requete("INSERT INTO tombstones (paire, tombstone) VALUES (?1, ?2) "
              "ON CONFLICT(paire) DO UPDATE SET tombstone = excluded.tombstone"));
  c->lier(1, paireDe(table, id)).lier(2, json::serialize(tombstone));
  c->executer();
}

void Magasin::retirerTombstone(std::string_view table, std::string_view id) {
  Curseur c(requete("DELETE FROM tombstones WHERE paire = ?1"));
  c->lier(1, paireDe(table, id));
  c->executer();
}

void Magasin::elaguerTombstones() {
  Curseur c(requete(
      "DELETE FROM tombstones WHERE rang <= (SELECT rang FROM tombstones ORDER BY rang DESC LIMIT 1 OFFSET ?1)"));
  c->lier(1, static_cast<std::int64_t>(maxTombstones));
  c->executer();
}

json::array Magasin::tombstones() {
  json::array liste;
  Curseur c(requete("SELECT tombstone FROM tombstones ORDER BY rang"));
  while (c->ligne()) liste.emplace_back(lireObjet(c->texte(0)));
  return liste;
}

Resultat<json::array> Magasin::lireTombstones() {
  std::lock_guard verrou(verrou_);
  return protege<json::array>(erreurs_, "Lecture des suppressions",
                              [&]() -> Resultat<json::array> { return tombstones(); });
}

namespace {

//! Longest text a received tombstone member may hold: identifiers, instants and names are short.
constexpr std::size_t maxTexteTombstone = 256;
//! Records a package's tombstones delete per transaction: each batch is committed with its journal
//! entry, and the store's lock is let go between batches, so a phone's change waits a moment, not
//! the whole import.
constexpr std::size_t suppressionsParLot = 200;

//! A received tombstone reduced to what a tombstone holds, or nothing when it names no record of a
//! register (unknown table, empty id), says not when it was made, or carries a text too long to be
//! one of its members.
std::optional<json::object> tombstoneRecue(const json::value& recue) {
  const json::object* tombstone = recue.if_object();
  std::string_view table;
  std::string_view id;
  if (tombstone == nullptr || !lirePaire(*tombstone, table, id) || id.empty() || id.size() > maxTexteTombstone ||
      moduleParTable(table) == nullptr) {
    return std::nullopt;
  }
  const json::value* supprimeeLe = tombstone->if_contains("deleted_at");
  if (supprimeeLe == nullptr || !supprimeeLe->is_string()) return std::nullopt;
  json::object propre{{"table", table}, {"id", id}};
  for (std::string_view cle : {"deleted_at", "deleted_by", "appareil"}) {
    const json::value* valeur = tombstone->if_contains(cle);
    if (valeur == nullptr) continue;
    if (!valeur->is_string() || valeur->get_string().size() > maxTexteTombstone) return std::nullopt;
    propre[cle] = *valeur;
  }
  if (const json::value* version = tombstone->if_contains("version_supprimee")) {
    propre["version_supprimee"] = versionBornee(version);
  }
  return propre;
}

}  // namespace

bool Magasin::tombstonePresente(std::string_view table, std::string_view id) {
  Curseur c(requete("SELECT 1 FROM tombstones WHERE paire = ?1"));
  c->lier(1, paireDe(table, id));
  return c->ligne();
}

std::optional<json::object> Magasin::tombstoneDe(std::string_view table, std::string_view id) {
  Curseur c(requete("SELECT tombstone FROM tombstones WHERE paire = ?1"));
  c->lier(1, paireDe(table, id));
  if (!c->ligne()) return std::nullopt;
  return lireObjet(c->texte(0));
}

bool Magasin::poserTombstoneRecue(const json::object& tombstone, std::int64_t& place) {
  std::string_view table;
  std::string_view id;
  lirePaire(tombstone, table, id);
  if (tombstonePresente(table, id)) {
    poserTombstone(tombstone);
    return true;
  }
  // A tombstone that deleted nothing here only travels on: it takes a free place, never one of the
  // tombstones of real deletions.
  if (place <= 0) return false;
  poserTombstone(tombstone);
  --place;
  return true;
}

std::int64_t Magasin::placesTombstones() {
  Curseur c(requete("SELECT count(*) FROM tombstones"));
  c->ligne();
  return static_cast<std::int64_t>(maxTombstones) - c->entier(0);
}

Resultat<json::array> Magasin::fusionnerTombstones(const json::value& recus) {
  std::lock_guard verrou(verrou_);
  if (!recus.is_array()) return Erreur{"Les tombstones reçues doivent former une liste."};
  return protege<json::array>(erreurs_, "Fusion des suppressions", [&]() -> Resultat<json::array> {
    sqlite::Transaction transaction(*db_);
    std::int64_t place = placesTombstones();
    for (const json::value& recue : recus.get_array()) {
      if (const std::optional<json::object> tombstone = tombstoneRecue(recue)) poserTombstoneRecue(*tombstone, place);
    }
    json::array liste = tombstones();
    transaction.valider();
    const json::value valeur(liste);
    signaler(EcritureMagasin::deCle("meta", cleTombstones, valeur));
    return liste;
  });
}

Resultat<std::int64_t> Magasin::appliquerTombstones(const json::value& recus, std::string_view auteur) {
  if (!recus.is_array()) return Erreur{"Les tombstones reçues doivent former une liste."};
  std::vector<json::object> recues;
  for (const json::value& recue : recus.get_array()) {
    if (std::optional<json::object> tombstone = tombstoneRecue(recue)) recues.push_back(std::move(*tombstone));
  }
  std::int64_t supprimees = 0;
  bool listeChangee = false;
  for (std::size_t debut = 0; debut < recues.size(); debut += suppressionsParLot) {
    const std::size_t fin = std::min(recues.size(), debut + suppressionsParLot);
    std::lock_guard verrou(verrou_);
    const Resultat<std::int64_t> lot =
        protege<std::int64_t>(erreurs_, "Application des suppressions", [&]() -> Resultat<std::int64_t> {
          sqlite::Transaction transaction(*db_);
          std::int64_t place = placesTombstones();
          std::vector<const json::object*> faites;
          for (std::size_t i = debut; i < fin; ++i) {
            std::string_view table;
            std::string_view id;
            lirePaire(recues[i], table, id);
            const std::optional<json::object> stockee = ficheStockee(table, id);
            // Practice records never leave this PC: no other device can have deleted one. Nor does
            // money received leave through another's deletion: it stays until a person cancels it.
            // Nor does a close, or a movement of a closed day: those change only through the owner.
            const Module* module = moduleParTable(table);
            if (stockee && (estFormation(*stockee) || !refusSuppressionArgent(table, *stockee).empty() ||
                            (module != nullptr && !refusEcritureDirecte(*module).empty()) ||
                            !refusJourneeClose(table, &*stockee, nullptr).empty()))
              continue;
            if (!stockee) {
              listeChangee = poserTombstoneRecue(recues[i], place) || listeChangee;
              continue;
            }
            Curseur c(requete("DELETE FROM " + identifiant(table) + " WHERE id = ?1"));
            c->lier(1, id);
            c->executer();
            if (!tombstonePresente(table, id)) --place;  // a real deletion's tombstone takes a place too
            poserTombstone(recues[i]);
            faites.push_back(&recues[i]);
          }
          if (faites.empty()) {
            transaction.valider();
            return std::int64_t{0};
          }
          elaguerTombstones();
          ajouterAuJournal(auteur, "SYNC_TOMBSTONES", "sync_locale", "nb=" + std::to_string(faites.size()));
          transaction.valider();
          for (const json::object* tombstone : faites) {
            const std::string_view table = tombstone->at("table").get_string();
            changer(table);
            signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::suppression, table, *tombstone));
          }
          return static_cast<std::int64_t>(faites.size());
        });
    if (!lot) return Erreur{lot.erreur(), lot.codeErreur()};
    supprimees += *lot;
  }
  if (listeChangee) {
    std::lock_guard verrou(verrou_);
    const Resultat<bool> lue = protege<bool>(erreurs_, "Lecture des suppressions", [&]() -> Resultat<bool> {
      const json::value liste(tombstones());
      signaler(EcritureMagasin::deCle("meta", cleTombstones, liste));
      return true;
    });
    if (!lue) return Erreur{lue.erreur(), lue.codeErreur()};
  }
  return supprimees;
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

// ---------------------------------------------------------------- backup and synchronisation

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
      const bool reouverture = table == tableClotures && stockee && clotureRecueAcceptable(*stockee, entrante);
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

// ---------------------------------------------------------------- settings and bookkeeping

std::optional<json::value> Magasin::lireCleValeur(std::string_view table, std::string_view cle) {
  if (table == "meta" && cle == cleTombstones) return json::value(tombstones());
  Curseur c(requete("SELECT valeur FROM " + identifiant(table) + " WHERE cle = ?1"));
  c->lier(1, cle);
  if (!c->ligne()) return std::nullopt;
  return json::parse(c->texte(0));
}

void Magasin::ecrireCleValeur(std::string_view table, std::string_view cle, const json::value& valeur) {
  if (table == "meta" && cle == cleTombstones) {
    // The list is replaced whole, as the key-value write of any other key would.
    Curseur(requete("DELETE FROM tombstones"))->executer();
    if (valeur.is_array()) {
      for (const json::value& tombstone : valeur.get_array()) {
        if (tombstone.is_object()) poserTombstone(tombstone.get_object());
      }
    }
    elaguerTombstones();
    return;
  }
  Curseur c(requete("INSERT OR REPLACE INTO " + identifiant(table) + " (cle, valeur) VALUES (?1, ?2)"));
  c->lier(1, cle).lier(2, json::serialize(valeur));
  c->executer();
}

Resultat<std::optional<json::value>> Magasin::lireParametre(std::string_view cle) {
  std::lock_guard verrou(verrou_);
  return protege<std::optional<json::value>>(
      erreurs_, "Lecture de « " + std::string(cle) + " »",
      [&]() -> Resultat<std::optional<json::value>> { return lireCleValeur("parametres", cle); });
}

Resultat<std::optional<json::value>> Magasin::lireMeta(std::string_view cle) {
  std::lock_guard verrou(verrou_);
  return protege<std::optional<json::value>>(
      erreurs_, "Lecture de « " + std::string(cle) + " »",
      [&]() -> Resultat<std::optional<json::value>> { return lireCleValeur("meta", cle); });
}

Resultat<bool> Magasin::ecrireCle(std::string_view table, std::string_view cle, const json::value& valeur) {
  std::lock_guard verrou(verrou_);
  return protege<bool>(erreurs_, "Enregistrement de « " + std::string(cle) + " »", [&]() -> Resultat<bool> {
    sqlite::Transaction transaction(*db_);
    ecrireCleValeur(table, cle, valeur);
    transaction.valider();
    signaler(EcritureMagasin::deCle(table, cle, valeur));
    return true;
  });
}

Resultat<json::array> Magasin::lireFormation(std::string_view apprenant) {
  std::lock_guard verrou(verrou_);
  return protege<json::array>(erreurs_, "Lecture de la formation", [&]() -> Resultat<json::array> {
    json::array fiches;
    Curseur c(requete("SELECT enregistrement FROM formation WHERE apprenant_id = ?1 ORDER BY id"));
    c->lier(1, apprenant);
    while (c->ligne()) fiches.emplace_back(lireObjet(c->texte(0)));
    return fiches;
  });
}

Resultat<bool> Magasin::ecrireFormation(const json::object& fiche) {
  const json::value* id = fiche.if_contains("id");
  if (id == nullptr || !id->is_string() || id->get_string().empty()) {
    return Erreur{"Une fiche de formation doit avoir un id."};
  }
  std::lock_guard verrou(verrou_);
  return protege<bool>(erreurs_, "Enregistrement de la formation", [&]() -> Resultat<bool> {
    Curseur c(requete("INSERT OR REPLACE INTO formation (id, enregistrement) VALUES (?1, ?2)"));
    c->lier(1, id->get_string()).lier(2, json::serialize(fiche));
    c->executer();
    return true;
  });
}

Resultat<bool> Magasin::ecrireParametre(std::string_view cle, const json::value& valeur) {
  return ecrireCle("parametres", cle, valeur);
}

Resultat<bool> Magasin::ecrireMeta(std::string_view cle, const json::value& valeur) {
  return ecrireCle("meta", cle, valeur);
}

Resultat<json::array> Magasin::lireComptes() {
  std::lock_guard verrou(verrou_);
  return protege<json::array>(erreurs_, "Lecture des comptes", [&]() -> Resultat<json::array> {
    json::array comptes;
    Curseur c(requete("SELECT enregistrement FROM comptes ORDER BY id"));
    while (c->ligne()) comptes.emplace_back(lireObjet(c->texte(0)));
    return comptes;
  });
}

void Magasin::ecrireCompte(const json::object& compte) {
  Curseur c(requete("INSERT OR REPLACE INTO comptes (id, enregistrement) VALUES (?1, ?2)"));
  c->lier(1, compte.at("id").get_string()).lier(2, json::serialize(compte));
  c->executer();
}

Resultat<json::object> Magasin::enregistrerCompte(const json::object& compte) {
  const json::value* id = compte.if_contains("id");
  const json::value* identifiant = compte.if_contains("identifiant");
  if (id == nullptr || !id->is_string() || id->get_string().empty() || identifiant == nullptr ||
      !identifiant->is_string()) {
    return Erreur{"Le compte doit avoir un id et un identifiant."};
  }
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Enregistrement du compte", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    ecrireCompte(compte);
    transaction.valider();
    signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::compte, "comptes", compte));
    return compte;
  });
}

Resultat<json::object> Magasin::fusionnerCompte(std::string_view id, const json::object& champs) {
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Mise à jour du compte", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    Curseur c(requete("SELECT enregistrement FROM comptes WHERE id = ?1"));
    c->lier(1, id);
    if (!c->ligne()) return Erreur{"Compte introuvable sur cet appareil."};
    json::object compte = lireObjet(c->texte(0));
    c->reinitialiser();
    for (const auto& champ : champs) {
      // The account's identity is the store's: a merge never moves it to another id.
      if (champ.key() != "id") compte[champ.key()] = champ.value();
    }
    ecrireCompte(compte);
    transaction.valider();
    signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::compte, "comptes", compte));
    return compte;
  });
}

Resultat<json::object> Magasin::creerProprietaire(const json::object& compte, const json::value& structure) {
  if (!structure.is_object()) return Erreur{"L'identité de l'entreprise doit être un objet JSON."};
  const json::value* id = compte.if_contains("id");
  const json::value* identifiant = compte.if_contains("identifiant");
  if (id == nullptr || !id->is_string() || identifiant == nullptr || !identifiant->is_string()) {
    return Erreur{"Le compte Propriétaire doit avoir un id et un identifiant."};
  }
  const json::value* nom = structure.get_object().if_contains("nomOrganisme");
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Création du compte Propriétaire", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    {
      Curseur c(requete("SELECT count(*) FROM comptes WHERE role = 'proprietaire'"));
      if (c->ligne() && c->entier(0) > 0) return Erreur{"Un compte Propriétaire existe déjà sur cet appareil."};
    }
    {
      Curseur c(requete("INSERT INTO comptes (id, enregistrement) VALUES (?1, ?2)"));
      c->lier(1, id->get_string()).lier(2, json::serialize(compte));
      c->executer();
    }
    ecrireCleValeur("parametres", "structure", structure);
    ajouterAuJournal(identifiant->get_string(), "INITIALISATION", "appareil_maitre",
                     nom != nullptr ? texteDe(*nom) : std::string());
    transaction.valider();
    signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::compte, "comptes", compte));
    signaler(EcritureMagasin::deCle("parametres", "structure", structure));
    return compte;
  });
}

Resultat<json::object> Magasin::lireStructure() {
  const Resultat<std::optional<json::value>> stockee = lireParametre("structure");
  if (!stockee) return Erreur{stockee.erreur()};
  return fusionnerStructure(*stockee ? &**stockee : nullptr);
}

Resultat<json::object> Magasin::enregistrerStructure(const json::value& structure, std::string_view acteur) {
  if (!structure.is_object()) return Erreur{"L'identité de l'entreprise doit être un objet JSON."};
  const std::string_view auteur = acteur.empty() ? std::string_view("proprietaire") : acteur;
  const json::value* nom = structure.get_object().if_contains("nomOrganisme");
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Enregistrement de l'identité", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    ecrireCleValeur("parametres", "structure", structure);
    ajouterAuJournal(auteur, "MAJ_PARAMETRES", "structure", nom != nullptr ? texteDe(*nom) : std::string());
    transaction.valider();
    signaler(EcritureMagasin::deCle("parametres", "structure", structure));
    return fusionnerStructure(&structure);
  });
}

}  // namespace tavrin
