// The audit journal: entries chained by SHA-256 in insertion order, appended within the caller's
// transaction, verified from the first entry, read newest first.

#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "store/magasin.hpp"
#include "store/magasin_interne.hpp"

#include <array>

namespace tavrin {

using interne::Curseur;
using interne::protege;

namespace {

constexpr std::string_view hashInitial = "0000000000000000000000000000000000000000000000000000000000000000";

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

}  // namespace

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

}  // namespace tavrin
