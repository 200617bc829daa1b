/*
 * Keeps the LAN server's copy of the data in step with the store, and commits the changes phones
 * send to the store. The constructor points the server's destination callbacks at enregistrer,
 * fusionnerCompte, marquerInvitation and the store's device numbering. It also subscribes observer
 * to the store's writes and starts the background thread. Single-record writes are folded into the
 * copy inside observer. Bulk writes only raise aReconstruire_, which boucle turns into a full
 * reconstruireCopie. ecritures_ is shared by observer and reconstruireCopie to detect a write that
 * races a snapshot, and suivie_ gates all following.
 */
#include "lan/relais.hpp"
#include "commun/fabricant.hpp"

#include "catalogue/tables.hpp"
#include "commun/lecture.hpp"
#include "shell/identite.hpp"

#include <chrono>

namespace tavrin::lan {

namespace {

// Meta key under which the store keeps the team's invitations; read for the snapshot, matched in
// suivre and rewritten by marquerInvitation.
constexpr std::string_view cleInvitations = "invitations_equipe";
// Meta key whose value replaces the copy's tombstones when written; suivre ignores a value that is
// not an array.
constexpr std::string_view cleTombstones = "tombstones_sync";
// Snapshots tried before a rebuild stops waiting for a quiet store: on the last try the copy is
// applied anyway and another rebuild is requested.
constexpr int essaisReconstruction = 3;
// Longest wait of the background thread between passes, so the queue is drained and a pending
// rebuild handled even without a wake-up.
constexpr auto periodeFiletDeSecurite = std::chrono::seconds(2);

}  // namespace

Relais::Relais(Magasin& magasin, ServeurWifi& serveur, JournalErreurs& erreurs, std::mutex& verrouEquipe,
               std::function<void(std::string_view)> signaler)
    : magasin_(magasin),
      serveur_(serveur),
      erreurs_(erreurs),
      verrouEquipe_(verrouEquipe),
      signaler_(std::move(signaler)) {
  // All four lambdas capture this; the fourth goes straight to the store without passing through
  // Relais.
  serveur_.runtime().destination =
      Destination{[this](const json::object& changement, std::optional<std::int64_t> base) {
                    return enregistrer(changement, base);
                  },
                  [this](std::string_view id, const json::object& champs) { return fusionnerCompte(id, champs); },
                  [this](std::string_view code, std::string_view compteId, std::string_view statut) {
                    return marquerInvitation(code, compteId, statut);
                  },
                  [this](std::string_view idAppareil) { return magasin_.numerotationAppareil(idAppareil); }};
  // Subscribed before the thread starts; until demarrer sets suivie_, observer only counts writes.
  magasin_.observerEcritures([this](const EcritureMagasin& ecriture) { observer(ecriture); });
  boucle_ = std::thread([this] { boucle(); });
}

Relais::~Relais() {
  // Unsubscribing first stops the store from calling observer on an object being destroyed, before
  // the thread is told to end and joined.
  magasin_.observerEcritures({});
  {
    std::lock_guard verrou(verrouBoucle_);
    // fin_ is set under the loop's mutex so the wait's predicate cannot miss it between its check
    // and its sleep.
    fin_ = true;
  }
  reveil_.notify_all();
  boucle_.join();
}

Resultat<json::object> Relais::demarrer(std::uint16_t port) {
  // Followed from before the first read, so that no write falls between the read and the serving.
  suivie_ = true;
  if (const Resultat<bool> copie = reconstruireCopie(); !copie) {
    // On failure, following stays on only if the server was already serving, so a failed restart
    // does not stop an active copy from tracking the store.
    suivie_ = serveur_.runtime().serveurActif.load();
    return Erreur{copie.erreur()};
  }
  Resultat<json::object> etat = serveur_.demarrerSurLaCopie(port);
  if (!etat) {
    suivie_ = serveur_.runtime().serveurActif.load();
    return etat;
  }
  // Changes an earlier version of the program queued for a pull, read back from the state file.
  appliquerFile();
  return etat;
}

void Relais::arreter() {
  serveur_.arreter();
  suivie_ = false;
}

// Reads each part from the store in turn and returns the first error met; it must not run under
// the state's mutex, since the store's notices take that mutex.
Resultat<json::object> Relais::construireSnapshot() {
  Resultat<json::object> structure = magasin_.lireStructure();
  if (!structure) return Erreur{structure.erreur()};
  Resultat<json::array> comptes = magasin_.lireComptes();
  if (!comptes) return Erreur{comptes.erreur()};
  // An absent meta value gives an empty invitations array rather than an error.
  const Resultat<std::optional<json::value>> invitations = magasin_.lireMeta(cleInvitations);
  if (!invitations) return Erreur{invitations.erreur()};
  json::object tables;
  for (std::string_view table : tablesDesModules()) {
    Resultat<json::array> fiches = magasin_.lireFiches(table, false);
    if (!fiches) return Erreur{fiches.erreur()};
    tables[table] = std::move(fiches).valeur();
  }
  Resultat<json::array> tombstones = magasin_.lireTombstones();
  if (!tombstones) return Erreur{tombstones.erreur()};
  return json::object{{"app_nom", fabricant::produit},
                      {"app_version", fabricant::version},
                      {"identifiant_paquet", fabricant::identifiantPaquet},
                      {"structure", std::move(structure).valeur()},
                      {"comptes", std::move(comptes).valeur()},
                      {"invitations", *invitations ? invitationsPourServeur(**invitations) : json::array()},
                      {"tables", std::move(tables)},
                      {"tombstones", std::move(tombstones).valeur()}};
}

// The snapshot is built without the state's mutex, then applied under it; comparing ecritures_
// before and after tells whether a write may have slipped past the read. Example: writes arrive
// during tries 1 and 2, so both snapshots are dropped; one arrives during try 3 too, so that
// snapshot is applied and the thread is asked to read again.
Resultat<bool> Relais::reconstruireCopie() {
  WifiRuntime& wifi = serveur_.runtime();
  for (int essai = 1;; ++essai) {
    const std::uint64_t avant = ecritures_;
    Resultat<json::object> snapshot = construireSnapshot();
    if (!snapshot) return Erreur{snapshot.erreur()};
    std::lock_guard verrou(wifi.verrou);
    // A write told while the tables were read may be missing from them: read again, a few times;
    // past that the loop below comes back at once.
    if (ecritures_ != avant && essai < essaisReconstruction) continue;
    // Past the last try a possibly stale copy is applied, and the thread is woken to rebuild it
    // once more.
    if (ecritures_ != avant) {
      std::lock_guard verrouBoucle(verrouBoucle_);
      aReconstruire_ = true;
      reveil_.notify_all();
    }
    // The store is the truth: nothing of the copy waits to be handed back.
    wifi.etat.comptes_modifies = false;
    wifi.etat.invitations_modifiees = false;
    appliquerSnapshot(wifi.etat, *snapshot);
    return true;
  }
}

// Runs under the store's mutex for every write. The counter moves even while the copy is not
// followed, so a rebuild under way in demarrer still sees the write.
void Relais::observer(const EcritureMagasin& ecriture) {
  ++ecritures_;
  if (!suivie_) return;
  if (ecriture.nature == EcritureMagasin::Nature::tout) {
    std::lock_guard verrou(verrouBoucle_);
    aReconstruire_ = true;
    reveil_.notify_all();
    return;
  }
  WifiRuntime& wifi = serveur_.runtime();
  // The state's mutex is taken inside the store's own, which is why the store must never be called
  // while holding it.
  std::lock_guard verrou(wifi.verrou);
  suivre(ecriture);
}

// Folds one write into the copy while the caller holds the state's mutex; record, deletion and
// account writes dereference ecriture.fiche, and key writes dereference ecriture.valeur.
void Relais::suivre(const EcritureMagasin& ecriture) {
  EtatWifi& etat = serveur_.runtime().etat;
  switch (ecriture.nature) {
    case EcritureMagasin::Nature::fiche: suivreFiche(etat, ecriture.table, *ecriture.fiche); break;
    case EcritureMagasin::Nature::suppression: suivreSuppression(etat, ecriture.table, *ecriture.fiche); break;
    case EcritureMagasin::Nature::compte: suivreCompte(etat, *ecriture.fiche); break;
    case EcritureMagasin::Nature::cle:
      if (ecriture.table == "parametres" && ecriture.cle == "structure") {
        etat.structure = fusionnerStructure(ecriture.valeur);
        // Set to the revision the increment below produces: revision 41 gives revisionStructure
        // 42, then revision 42.
        etat.revisionStructure = etat.revision + 1;
      } else if (ecriture.table == "meta" && ecriture.cle == cleInvitations) {
        etat.invitations = invitationsPourServeur(*ecriture.valeur);
      } else if (ecriture.table == "meta" && ecriture.cle == cleTombstones && ecriture.valeur->is_array()) {
        etat.tombstones = ecriture.valeur->get_array();
      } else {
        // Keys the copy does not carry leave the revision unchanged.
        return;
      }
      ++etat.revision;
      break;
    // Bulk writes never reach here, since observer hands them to the thread.
    case EcritureMagasin::Nature::tout: break;
  }
}

Resultat<json::object> Relais::enregistrer(const json::object& changement, std::optional<std::int64_t> versionBase) {
  const std::string table = texteOu(changement, "table");
  const std::string utilisateur = texteOu(changement, "utilisateur");
  // A missing, non-string or empty utilisateur falls back to auteurParDefaut.
  const std::string auteur = utilisateur.empty() ? std::string(auteurParDefaut) : utilisateur;
  if (texteOu(changement, "type") == "delete") {
    // A deletion sent again (the phone never heard the first answer) finds nothing left: it leaves
    // neither a second tombstone nor a second journal entry.
    const Resultat<std::optional<json::object>> presente = magasin_.lireFiche(table, texteOu(changement, "id"));
    if (!presente) return Erreur{presente.erreur(), presente.codeErreur()};
    if (!*presente) return json::object{};
    const Resultat<std::int64_t> supprimees =
        magasin_.supprimerFiches(table, json::array{json::value(texteOu(changement, "id"))}, auteur);
    if (!supprimees) return Erreur{supprimees.erreur(), supprimees.codeErreur()};
    signaler_(table);
    return json::object{};
  }
  const json::value* fiche = changement.if_contains("record");
  // A missing or non-object record is refused before the store is touched.
  if (fiche == nullptr || !fiche->is_object()) return Erreur{"Enregistrement manquant."};
  // Never into the training space: a phone's change is real work.
  const json::value* peutAnnuler = changement.if_contains("peut_annuler");
  Resultat<json::object> ecrite = magasin_.enregistrerFiche(
      table, *fiche, Signataire(auteur, peutAnnuler != nullptr && peutAnnuler->is_bool() && peutAnnuler->get_bool()),
      false, versionBase);
  if (ecrite) signaler_(table);
  return ecrite;
}

Resultat<json::object> Relais::fusionnerCompte(std::string_view id, const json::object& champs) {
  // The team mutex is released when the lambda returns, so signaler_ never runs while it is held.
  Resultat<json::object> fusionne = [&] {
    std::lock_guard verrou(verrouEquipe_);
    return magasin_.fusionnerCompte(id, champs);
  }();
  if (fusionne) signaler_("comptes");
  return fusionne;
}

Resultat<bool> Relais::marquerInvitation(std::string_view code, std::string_view compteId, std::string_view statut) {
  // Held across read, edit and write, so two sign-ins cannot each rewrite the list from the same
  // stale read.
  std::lock_guard verrou(verrouEquipe_);
  const Resultat<std::optional<json::value>> stockees = magasin_.lireMeta(cleInvitations);
  if (!stockees) return Erreur{stockees.erreur(), stockees.codeErreur()};
  // No stored list, or one that is not an array, means no match: false, not an error.
  if (!*stockees || !(*stockees)->is_array()) return false;
  json::value liste = **stockees;
  bool marquee = false;
  for (json::value& invitation : liste.get_array()) {
    // Only the signing-in collaborator's own invitations: a code is not a key to anyone else's.
    if (invitation.is_object() && texteOu(invitation.get_object(), "code") == code &&
        texteOu(invitation.get_object(), "collaborateur_id") == compteId) {
      // Every entry matching both fields is marked, not only the first.
      invitation.get_object()["statut"] = statut;
      marquee = true;
    }
  }
  // Nothing is written when no entry matched, so no notice and no signal follow.
  if (!marquee) return false;
  const Resultat<bool> ecrite = magasin_.ecrireMeta(cleInvitations, liste);
  if (ecrite) signaler_("invitations");
  return ecrite;
}

// Draws under the state's mutex, then commits with it released, since enregistrer calls the store
// and the store's notice takes that mutex. Example with A, B, C queued: A succeeds, B hits a
// closed day, C succeeds, so A and C are confirmed and B stays queued. If B instead hit a database
// failure, only A would be confirmed.
void Relais::appliquerFile() {
  WifiRuntime& wifi = serveur_.runtime();
  json::array enAttente;
  {
    std::lock_guard verrou(wifi.verrou);
    if (wifi.etat.mutations.empty()) return;
    json::object tirage = tirerMutations(wifi.etat, wifi.maintenantMs());
    enAttente = std::move(tirage["mutations"].as_array());
  }
  std::vector<std::string> traitees;
  for (const json::value& valeur : enAttente) {
    // Each queued entry is taken to be a JSON object.
    const json::object& changement = valeur.get_object();
    const Resultat<json::object> ecrite = enregistrer(changement, std::nullopt);
    if (!ecrite && ecrite.codeErreur() == codePanneBase) break;  // the disk: kept for the next tick
    // A change of a closed day's cash waits in the queue, and goes through once the owner reopens the day.
    if (!ecrite && ecrite.codeErreur() == codeJourneeClose) continue;
    if (!ecrite) {
      // Refused for good (an unknown table, a practice record): dropped so that it never holds
      // back the ones after it, and named in the journal.
      const json::value* fiche = changement.if_contains("record");
      const std::string id =
          fiche != nullptr && fiche->is_object() ? texteOu(fiche->get_object(), "id") : texteOu(changement, "id");
      const Resultat<json::object> entree =
          magasin_.journaliser(texteOu(changement, "utilisateur", std::string(auteurParDefaut)),
                               "MODIFICATION_WIFI_REJETEE", texteOu(changement, "table") + ":" + id, ecrite.erreur());
      if (!entree) erreurs_.noter("modification Wi-Fi rejetée", entree.erreur());
    }
    // Successes and permanent refusals are both confirmed by op_uuid; entries skipped by continue
    // or left after break are not.
    traitees.push_back(texteOu(changement, "op_uuid"));
  }
  std::lock_guard verrou(wifi.verrou);
  // The state file is written only when at least one entry was removed.
  if (confirmerMutations(wifi.etat, traitees) > 0) persisterEtat(wifi);
  // Those not handed over this time go again at the next tick.
  for (Changement& changement : wifi.etat.mutations) changement.remis = false;
}

// Each pass clears the flag under verrouBoucle_ and works with that mutex released, so observer
// can raise a new request during a rebuild, which the next pass picks up.
void Relais::boucle() {
  std::unique_lock verrou(verrouBoucle_);
  while (!fin_) {
    reveil_.wait_for(verrou, periodeFiletDeSecurite, [this] { return fin_ || aReconstruire_; });
    if (fin_) break;
    const bool reconstruire = aReconstruire_;
    aReconstruire_ = false;
    verrou.unlock();
    // The queue is drained on every pass while the copy is followed, rebuild or not.
    if (suivie_) appliquerFile();
    if (suivie_ && reconstruire) {
      if (const Resultat<bool> copie = reconstruireCopie(); !copie) {
        erreurs_.noter("copie du partage Wi-Fi", copie.erreur());
        // Tried again at the next tick.
        std::lock_guard encore(verrouBoucle_);
        aReconstruire_ = true;
      } else {
        signaler_("partage");
      }
    }
    verrou.lock();
  }
}

}  // namespace tavrin::lan
