// Settings and bookkeeping keys, accounts, the identity and the training records: the store's
// small tables, each read and written whole.

#include "shell/identite.hpp"
#include "store/magasin.hpp"
#include "store/magasin_interne.hpp"

namespace tavrin {

using interne::cleTombstones;
using interne::Curseur;
using interne::lireObjet;
using interne::protege;
using sqlite::identifiant;

// Reads one key of a key-value table (parametres or meta) as parsed JSON, or nullopt when no row
// has that key. The caller holds verrou_ and passes one of the program's own table names: the name
// is quoted by identifiant, and the key is bound.
std::optional<json::value> Magasin::lireCleValeur(std::string_view table, std::string_view cle) {
  // The tombstone key has no row in meta. Its value is built from the tombstones table, so readers
  // of meta get it like any other key.
  if (table == "meta" && cle == cleTombstones) return json::value(tombstones());
  Curseur c(requete("SELECT valeur FROM " + identifiant(table) + " WHERE cle = ?1"));
  c->lier(1, cle);
  if (!c->ligne()) return std::nullopt;
  // The stored text is parsed again on every read, and text that is not JSON makes json::parse
  // throw.
  return json::parse(c->texte(0));
}

// Writes one key. The caller holds the lock and owns the surrounding transaction.
void Magasin::ecrireCleValeur(std::string_view table, std::string_view cle, const json::value& valeur) {
  if (table == "meta" && cle == cleTombstones) {
    // The list is replaced whole, as the key-value write of any other key would.
    Curseur(requete("DELETE FROM tombstones"))->executer();
    // A value that is not an array leaves the list empty, and entries that are not objects are
    // skipped.
    if (valeur.is_array()) {
      for (const json::value& tombstone : valeur.get_array()) {
        if (tombstone.is_object()) poserTombstone(tombstone.get_object());
      }
    }
    // elaguerTombstones runs after every rebuild of the list, whatever the received value held.
    elaguerTombstones();
    return;
  }
  // INSERT OR REPLACE overwrites an existing key and adds a new one.
  Curseur c(requete("INSERT OR REPLACE INTO " + identifiant(table) + " (cle, valeur) VALUES (?1, ?2)"));
  c->lier(1, cle).lier(2, json::serialize(valeur));
  c->executer();
}

Resultat<std::optional<json::value>> Magasin::lireParametre(std::string_view cle) {
  // Each public entry takes verrou_ and runs its work through protege under a label that names the
  // key, so a thrown failure comes back as an error result.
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

// Shared by ecrireParametre and ecrireMeta. The signal comes after valider(), so a write whose
// commit throws is never announced.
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

// Returns one learner's records, sorted by the text of their id. apprenant_id is a column
// generated from each record's JSON, and a learner with no records gives an empty array.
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

// The id is checked before the lock is taken. A record with the same id replaces the stored one
// whole, with no merge.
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

// Takes no lock itself, because ecrireCle takes it.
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
    // Ordered by the text of each account's id, and every account is returned.
    Curseur c(requete("SELECT enregistrement FROM comptes ORDER BY id"));
    while (c->ligne()) comptes.emplace_back(lireObjet(c->texte(0)));
    return comptes;
  });
}

// The caller holds the lock and a transaction, and makes sure id is a string; at() throws when it
// is absent.
void Magasin::ecrireCompte(const json::object& compte) {
  Curseur c(requete("INSERT OR REPLACE INTO comptes (id, enregistrement) VALUES (?1, ?2)"));
  c->lier(1, compte.at("id").get_string()).lier(2, json::serialize(compte));
  c->executer();
}

// Requires a non-empty string id and a string identifiant. The account then overwrites any stored
// under the same id and is returned as given.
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

// Reads, changes and writes one account in a single IMMEDIATE transaction, so no other write lands
// in between. For example, stored {id:"a", actif:true} with champs {actif:false, id:"b"} gives
// {id:"a", actif:false}.
Resultat<json::object> Magasin::fusionnerCompte(std::string_view id, const json::object& champs) {
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Mise à jour du compte", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    Curseur c(requete("SELECT enregistrement FROM comptes WHERE id = ?1"));
    c->lier(1, id);
    if (!c->ligne()) return Erreur{"Compte introuvable sur cet appareil."};
    json::object compte = lireObjet(c->texte(0));
    // The record is already parsed into compte, and resetting ends the read of comptes before
    // ecrireCompte writes that table.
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

// Creates the owner account, stores the business identity and journals the initialisation, all in
// one transaction or none of it.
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
      // role is a column generated from each account's JSON. The count and the insert run in one
      // IMMEDIATE transaction, so no other write comes between the check and the insert.
      Curseur c(requete("SELECT count(*) FROM comptes WHERE role = 'proprietaire'"));
      if (c->ligne() && c->entier(0) > 0) return Erreur{"Un compte Propriétaire existe déjà sur cet appareil."};
    }
    {
      // This is a plain INSERT, not OR REPLACE, so an existing id makes it fail instead of
      // overwriting that account.
      Curseur c(requete("INSERT INTO comptes (id, enregistrement) VALUES (?1, ?2)"));
      c->lier(1, id->get_string()).lier(2, json::serialize(compte));
      c->executer();
    }
    ecrireCleValeur("parametres", "structure", structure);
    // The entry names the owner's identifiant as actor, with the organism name as details, or
    // empty text when nomOrganisme is absent.
    ajouterAuJournal(identifiant->get_string(), "INITIALISATION", "appareil_maitre",
                     nom != nullptr ? texteDe(*nom) : std::string());
    transaction.valider();
    // Two signals follow the commit: the account first, then the identity key.
    signaler(EcritureMagasin::deFiche(EcritureMagasin::Nature::compte, "comptes", compte));
    signaler(EcritureMagasin::deCle("parametres", "structure", structure));
    return compte;
  });
}

Resultat<json::object> Magasin::lireStructure() {
  // The lock is taken and released inside lireParametre, and fusionnerStructure runs after. An
  // absent key passes nullptr, and a read failure returns its message.
  const Resultat<std::optional<json::value>> stockee = lireParametre("structure");
  if (!stockee) return Erreur{stockee.erreur()};
  return fusionnerStructure(*stockee ? &**stockee : nullptr);
}

Resultat<json::object> Magasin::enregistrerStructure(const json::value& structure, std::string_view acteur) {
  if (!structure.is_object()) return Erreur{"L'identité de l'entreprise doit être un objet JSON."};
  // An empty actor is journalled as "proprietaire".
  const std::string_view auteur = acteur.empty() ? std::string_view("proprietaire") : acteur;
  const json::value* nom = structure.get_object().if_contains("nomOrganisme");
  std::lock_guard verrou(verrou_);
  return protege<json::object>(erreurs_, "Enregistrement de l'identité", [&]() -> Resultat<json::object> {
    sqlite::Transaction transaction(*db_);
    ecrireCleValeur("parametres", "structure", structure);
    ajouterAuJournal(auteur, "MAJ_PARAMETRES", "structure", nom != nullptr ? texteDe(*nom) : std::string());
    transaction.valider();
    signaler(EcritureMagasin::deCle("parametres", "structure", structure));
    // Returns the same merge lireStructure applies, here over the value just written rather than a
    // fresh read.
    return fusionnerStructure(&structure);
  });
}

}  // namespace tavrin
