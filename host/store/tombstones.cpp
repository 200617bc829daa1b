// The tombstone list: one per (table, id) pair deleted, at most 2 000, the oldest going first; the
// deletions received from other devices applied by batches, money and closed days kept.

#include "access/roles.hpp"
#include "caisse/paiements.hpp"
#include "catalogue/definition.hpp"
#include "commun/instants.hpp"
#include "commun/nombres.hpp"
#include "store/enveloppe.hpp"
#include "store/magasin.hpp"
#include "store/magasin_interne.hpp"

#include <algorithm>

namespace tavrin {

using interne::cleTombstones;
using interne::Curseur;
using interne::lireObjet;
using interne::protege;
using sqlite::identifiant;

namespace {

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

}  // namespace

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

}  // namespace tavrin
