#pragma once
//! The principal's side of LAN sharing, run by the host that owns both the store and the LAN
//! server: a change a phone sends is committed to the store before the phone hears it was
//! accepted, and the server's copy follows every write of the store, whoever makes it, record by
//! record in the same step. Nothing waits in a queue to be pulled, so nothing can be lost between
//! an acceptance and an apply.
//!
//! Locks: the store tells its writes under its own mutex, and the copy is then updated under the
//! state's mutex; so no one may call the store while holding the state's mutex.

#include "commun/journal_erreurs.hpp"
#include "commun/json.hpp"
#include "commun/resultat.hpp"
#include "lan/serveur_wifi.hpp"
#include "store/magasin.hpp"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavrin::lan {

//! Author of a phone's change that names no collaborator.
inline constexpr std::string_view auteurParDefaut = "collab_wifi";

class Relais {
 public:
  //! `verrouEquipe`: the team's read-check-write mutex, taken around the writes of accounts and
  //! invitations. `signaler`: tells the open screens that a table changed (the bridge's event stream).
  Relais(Magasin& magasin, ServeurWifi& serveur, JournalErreurs& erreurs, std::mutex& verrouEquipe,
         std::function<void(std::string_view)> signaler);
  ~Relais();
  Relais(const Relais&) = delete;
  Relais& operator=(const Relais&) = delete;

  //! Fills the copy from the store, then starts the server; its status, or why it did not start.
  Resultat<json::object> demarrer(std::uint16_t port);
  void arreter();
  //! The copy phones see: identity, accounts, invitations, records outside training, tombstones.
  Resultat<json::object> construireSnapshot();
  //! Replaces the whole copy by what the store holds now (start, bulk writes).
  Resultat<bool> reconstruireCopie();

 private:
  void observer(const EcritureMagasin& ecriture);
  void suivre(const EcritureMagasin& ecriture);
  Resultat<json::object> enregistrer(const json::object& changement, std::optional<std::int64_t> versionBase);
  Resultat<json::object> fusionnerCompte(std::string_view id, const json::object& champs);
  Resultat<bool> marquerInvitation(std::string_view code, std::string_view compteId, std::string_view statut);
  //! Commits the changes waiting in the server's queue (written there by an earlier version that
  //! let the page pull them), in order; one the store refuses for good is dropped and journalled.
  void appliquerFile();
  void boucle();

  Magasin& magasin_;
  ServeurWifi& serveur_;
  JournalErreurs& erreurs_;
  std::mutex& verrouEquipe_;
  std::function<void(std::string_view)> signaler_;
  //! Writes the store has told since start: a rebuild that saw one arrive reads again.
  std::atomic<std::uint64_t> ecritures_{0};
  std::atomic<bool> suivie_{false};  //!< the copy is served and must follow the store

  // A bulk write cannot be read back from inside the store's notice: this thread rebuilds the copy
  // right after it, and every 2 seconds looks again, as a safety net.
  std::mutex verrouBoucle_;
  std::condition_variable reveil_;
  bool aReconstruire_ = false;
  bool fin_ = false;
  std::thread boucle_;
};

}  // namespace tavrin::lan
