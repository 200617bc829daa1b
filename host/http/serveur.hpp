#pragma once
//! A small HTTP/1.1 server on Boost.Asio: one request per connection, answered by a handler and
//! closed, or kept open as a Server-Sent Events stream. Handlers run on the server's own threads,
//! so a slow command never stops the others.

#include "http/requete.hpp"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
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
//! What one server lets its clients hold. Past a connection bound a new connection is accepted and
//! closed at once; a body larger than its bound is answered 413 without being read.
struct Limites {
  int connexions = 256;            //!< open at once (streams included)
  int connexionsParAdresse = 256;  //!< open at once from one client address
  std::uint64_t corps = maxCorps;  //!< largest request body
  //! When set, the largest body of one request, decided from its header alone (a route that takes
  //! whole files); a body above `corps` is then set aside in full and may arrive slowly, as long as
  //! it keeps arriving.
  std::function<std::uint64_t(const Requete&)> corpsPour = {};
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
  Reponse erreurInterne(std::string_view contexte, std::string_view message);

  std::unique_ptr<Reseau> reseau_;  //!< let go first, in the destructor, while the members its coroutines use remain
  Gestionnaire gestionnaire_;
  SignalErreur signalerErreur_;
  unsigned short port_ = 0;
  std::chrono::milliseconds delai_;
  Limites limites_;
  std::atomic<int> connexions_{0};
  std::mutex verrouAdresses_;
  std::map<std::string, int> parAdresse_;  //!< open connections by client address
  std::vector<std::thread> fils_;

  struct Flux;
  mutable std::mutex verrouFlux_;
  std::vector<std::shared_ptr<Flux>> flux_;
  bool arrete_ = false;
};

}  // namespace tavrin::http
