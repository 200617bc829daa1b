#pragma once
//! A small HTTP/1.1 server on Boost.Asio: one request per connection, answered by a handler and
//! closed, or kept open as a Server-Sent Events stream. Handlers run on the server's own threads,
//! so a slow command never stops the others.

#include "http/requete.hpp"

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::http {

//! What a handler decides: a response to write and close, an event stream kept open, or long work
//! (a PIN derivation) to run on the server's work threads, whose decision is then written.
struct Decision {
  Reponse reponse;
  bool flux = false;                      //!< keep the connection as an event stream after writing the headers
  std::function<Reponse()> travail = {};  //!< when set, runs off the threads that serve requests
};

//! Answers a request; it may take the request's body rather than copy it.
using Gestionnaire = std::function<Decision(Requete&)>;
//! What one server lets its clients hold. Past a connection bound, the oldest connection still
//! waiting for its header makes room for the new one (an idle socket holds no request of anyone);
//! with none such, the new connection is closed at once. A body larger than its bound is answered
//! 413 without being read.
struct Limites {
  int connexions = 256;            //!< open at once (streams included)
  int connexionsParAdresse = 256;  //!< open at once from one client address
  std::uint64_t corps = maxCorps;  //!< largest request body
  //! How long a new connection may take to send its whole header.
  std::chrono::milliseconds delaiEnTete = std::chrono::seconds(5);
  //! When set, tells a request that carries this server's credentials (a token, a live session)
  //! from its header alone. Requests without them then hold at most `connexions - reserveesAuJeton`
  //! connections at once; past that they are answered 503 at once.
  std::function<bool(const Requete&)> porteJeton = {};
  int reserveesAuJeton = 0;
  //! The largest body of a request without those credentials (what a sign-in sends); a larger one
  //! is refused from its header: 403 with `refusSansJeton` when set, else 413.
  std::uint64_t corpsSansJeton = maxCorps;
  std::string refusSansJeton = {};
  //! When set, the largest body of one request, decided from its header alone (a route that takes
  //! whole files). A body above `corps` goes to a file of its own in `dossierGrandsCorps` (the
  //! system's temporary folder when empty), one such body at a time. It may arrive slowly, as long
  //! as each `delai` brings `debitMinGrandCorps` bytes and the whole comes within `dureeMaxGrandCorps`.
  std::function<std::uint64_t(const Requete&)> corpsPour = {};
  std::filesystem::path dossierGrandsCorps = {};
  std::uint64_t debitMinGrandCorps = 65'536;
  std::chrono::milliseconds dureeMaxGrandCorps = std::chrono::minutes(10);
};

//! Where the server reports a fault that escaped its handler: context, then the system's text.
using SignalErreur = std::function<void(std::string_view contexte, std::string_view message)>;

class Serveur {
 public:
  //! Binds `adresse` on the first free port from `port` to `port + essais - 1`, then on any free
  //! port when `portLibreEnDernier`; throws when nothing can be bound. A connection that has not
  //! been read and answered within `delai` is closed. The limits keep idle or greedy clients from
  //! taking every descriptor or the memory of the process: the other server keeps its share.
  Serveur(const std::string& adresse, unsigned short port, int essais, bool portLibreEnDernier,
          Gestionnaire gestionnaire, int fils = 4, std::chrono::milliseconds delai = std::chrono::seconds(15),
          SignalErreur signalerErreur = {}, Limites limites = {});
  ~Serveur();
  Serveur(const Serveur&) = delete;
  Serveur& operator=(const Serveur&) = delete;

  unsigned short port() const { return port_; }

  //! Most events waiting for one stream; a peer that falls this far behind is dropped.
  static constexpr std::size_t maxEvenementsEnAttente = 64;

  //! Sends one event ("data: {texte}") to every open stream without waiting for any: each stream
  //! writes on its own, and one whose peer left or does not read is dropped.
  void diffuser(const std::string& texte);
  //! Connections open now (streams included).
  int connexions() const { return connexions_; }
  //! Event streams open now.
  std::size_t fluxOuverts() const;
  //! Stops accepting, closes every connection and joins the threads.
  void arreter();

 private:
  //! The sockets, threads and coroutines. Boost.Asio stays in serveur.cpp: this header reaches every
  //! command of the program, and Asio would double the time each takes to compile.
  struct Reseau;
  struct EnAttenteDEnTete;
  Reponse erreurInterne(std::string_view contexte, std::string_view message);
  //! Closes the oldest connection still waiting for its header (from `adresse` when given); false
  //! when there is none.
  bool liberer(const std::string* adresse);
  //! Counts one more in `occupees` when fewer than `places` are; false otherwise.
  bool prendrePlace(int& occupees, int places);
  void rendrePlace(int& occupees);

  std::unique_ptr<Reseau> reseau_;  //!< let go first, in the destructor, while the members its coroutines use remain
  Gestionnaire gestionnaire_;
  SignalErreur signalerErreur_;
  unsigned short port_ = 0;
  std::chrono::milliseconds delai_;
  Limites limites_;
  std::atomic<int> connexions_{0};
  std::mutex verrouAdresses_;
  std::map<std::string, int> parAdresse_;  //!< open connections by client address
  //! Connections still waiting for their header, oldest first (under verrouAdresses_).
  std::list<std::shared_ptr<EnAttenteDEnTete>> enAttenteDEnTete_;
  int sansJeton_ = 0;    //!< requests without credentials being served (under verrouAdresses_)
  int grandsCorps_ = 0;  //!< bodies going to a file now (under verrouAdresses_)
  std::vector<std::thread> fils_;

  struct Flux;
  mutable std::mutex verrouFlux_;
  std::vector<std::shared_ptr<Flux>> flux_;
  bool arrete_ = false;
};

}  // namespace tavrin::http
