#include "http/serveur.hpp"

#include <boost/asio.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>

namespace tavrin::http {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// A plain function, not a capturing coroutine lambda: its parameter lives in the coroutine frame.
// The work's fault is carried back as an exception pointer and reported on the connection's side.
asio::awaitable<std::pair<Reponse, std::exception_ptr>> executerTravail(std::function<Reponse()> travail) {
  try {
    co_return std::pair{travail(), std::exception_ptr()};
  } catch (...) {
    co_return std::pair{Reponse{}, std::current_exception()};
  }
}

std::string refusJson(std::string_view message) {
  std::string texte = R"({"ok":false,"erreur":")";
  texte += message;
  return texte + "\"}";
}

//! A new file for one large body, named so that no other program guesses it.
std::filesystem::path nouveauFichierDeCorps(const std::filesystem::path& dossier) {
  std::random_device source;
  std::filesystem::path base = dossier.empty() ? std::filesystem::temp_directory_path() : dossier;
  return base / (std::string(prefixeCorpsEnFichier) + std::to_string(source()) + std::to_string(source()) + ".part");
}

//! Runs its action when it goes out of scope, on every way out of a coroutine.
template <class Action>
class AuDepart {
 public:
  explicit AuDepart(Action action) : action_(std::move(action)) {}
  ~AuDepart() { action_(); }
  AuDepart(const AuDepart&) = delete;
  AuDepart& operator=(const AuDepart&) = delete;

 private:
  Action action_;
};

std::string texteDe(const std::exception_ptr& faute) {
  try {
    std::rethrow_exception(faute);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "exception inconnue";
  }
}

}  // namespace

struct Serveur::Reseau {
  asio::io_context contexte;
  asio::thread_pool travaux{2};
  tcp::acceptor accepteur{contexte};

  static asio::awaitable<void> accepter(Serveur& s);
  static asio::awaitable<void> servir(Serveur& s, tcp::socket socket, std::string adresse);
};

//! A connection whose header has not all come: the accepting side may close it to make room. Its
//! socket is touched only on the connection's own strand, where `socket` turns null once the
//! header is read or the connection ends.
struct Serveur::EnAttenteDEnTete {
  asio::any_io_executor executeur;
  tcp::socket* socket;
  std::string adresse;
};

//! An open event stream: its queue and writes live on its strand, one write at a time.
struct Serveur::Flux {
  explicit Flux(tcp::socket s) : socket(std::move(s)), brin(socket.get_executor()) {}
  tcp::socket socket;
  asio::strand<tcp::socket::executor_type> brin;
  std::deque<std::shared_ptr<const std::string>> enAttente;
  bool ecriture = false;
  bool ferme = false;

  void fermer() {
    ferme = true;
    enAttente.clear();
    boost::system::error_code ignore;
    socket.close(ignore);
  }

  //! Runs on the strand.
  static void pousser(const std::shared_ptr<Flux>& flux, std::shared_ptr<const std::string> message) {
    if (flux->ferme) return;
    if (flux->enAttente.size() >= maxEvenementsEnAttente) {
      flux->fermer();  // a page that does not read loses its stream, never the server its threads
      return;
    }
    flux->enAttente.push_back(std::move(message));
    if (!flux->ecriture) ecrireSuivant(flux);
  }

  static void ecrireSuivant(const std::shared_ptr<Flux>& flux) {
    flux->ecriture = true;
    const std::shared_ptr<const std::string> message = flux->enAttente.front();
    asio::async_write(
        flux->socket, asio::buffer(*message),
        asio::bind_executor(flux->brin, [flux, message](const boost::system::error_code& erreur, std::size_t) {
          flux->ecriture = false;
          if (erreur || flux->ferme) {
            flux->fermer();
            return;
          }
          flux->enAttente.pop_front();
          if (!flux->enAttente.empty()) ecrireSuivant(flux);
        }));
  }
};

Serveur::Serveur(const std::string& adresse, unsigned short port, int essais, bool portLibreEnDernier,
                 Gestionnaire gestionnaire, int fils, std::chrono::milliseconds delai, SignalErreur signalerErreur,
                 Limites limites)
    : reseau_(std::make_unique<Reseau>()),
      gestionnaire_(std::move(gestionnaire)),
      signalerErreur_(std::move(signalerErreur)),
      delai_(delai),
      limites_(limites) {
  const asio::ip::address ip = asio::ip::make_address(adresse);
  boost::system::error_code erreur = asio::error::address_in_use;
  for (int i = 0; i <= essais && erreur; ++i) {
    if (i == essais && !portLibreEnDernier) break;
    const auto candidat = static_cast<unsigned short>(i == essais ? 0 : port + i);
    if (reseau_->accepteur.is_open()) reseau_->accepteur.close();
    reseau_->accepteur.open(ip.is_v4() ? tcp::v4() : tcp::v6(), erreur);
    if (erreur) continue;
#ifndef _WIN32
    // Lets a restarted program take its port back while old connections linger in TIME_WAIT;
    // Windows gives this option another meaning (sharing a port in use), so it stays off there.
    reseau_->accepteur.set_option(tcp::acceptor::reuse_address(true), erreur);
#endif
    reseau_->accepteur.bind(tcp::endpoint(ip, candidat), erreur);
    if (!erreur) reseau_->accepteur.listen(asio::socket_base::max_listen_connections, erreur);
  }
  if (erreur) throw boost::system::system_error(erreur, "écoute sur " + adresse);
  port_ = reseau_->accepteur.local_endpoint().port();
  asio::co_spawn(reseau_->contexte, Reseau::accepter(*this), asio::detached);
  for (int i = 0; i < fils; ++i) fils_.emplace_back([this] { reseau_->contexte.run(); });
}

Serveur::~Serveur() {
  arreter();
  // Coroutine frames and handlers still queued go with the io_context; some refer to this server.
  reseau_.reset();
}

Reponse Serveur::erreurInterne(std::string_view contexte, std::string_view message) {
  if (signalerErreur_) signalerErreur_(contexte, message);
  return {500,
          "application/json; charset=utf-8",
          R"({"ok":false,"erreur":"Erreur interne du programme : la demande n'a pas abouti."})",
          {}};
}

void Serveur::arreter() {
  {
    std::lock_guard verrou(verrouFlux_);
    if (arrete_) return;
    arrete_ = true;
  }
  asio::post(reseau_->contexte, [this] {
    boost::system::error_code ignore;
    reseau_->accepteur.close(ignore);
  });
  {
    std::lock_guard verrou(verrouFlux_);
    for (const auto& f : flux_) asio::post(f->brin, [f] { f->fermer(); });
    flux_.clear();
  }
  reseau_->contexte.stop();
  for (std::thread& fil : fils_) {
    if (fil.joinable()) fil.join();
  }
  reseau_->travaux.stop();
  reseau_->travaux.join();
}

asio::awaitable<void> Serveur::Reseau::accepter(Serveur& s) {
  asio::steady_timer pause(s.reseau_->contexte);
  for (;;) {
    boost::system::error_code erreur;
    // Each connection on its own strand: its time-out never closes the socket under a running read.
    tcp::socket socket = co_await s.reseau_->accepteur.async_accept(asio::make_strand(s.reseau_->contexte),
                                                                    asio::redirect_error(asio::use_awaitable, erreur));
    if (erreur) {
      if (erreur == asio::error::operation_aborted || !s.reseau_->accepteur.is_open()) co_return;
      // Out of descriptors (or another passing failure): waiting lets connections end, where
      // trying again at once would only spin.
      pause.expires_after(std::chrono::milliseconds(50));
      co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, erreur));
      continue;
    }
    std::string adresse = socket.remote_endpoint(erreur).address().to_string();
    {
      // One device cannot hold every connection either: the other phones of the shop keep theirs.
      std::lock_guard verrou(s.verrouAdresses_);
      int& deCetteAdresse = s.parAdresse_[adresse];
      const bool adressePleine = deCetteAdresse >= s.limites_.connexionsParAdresse;
      if ((adressePleine || s.connexions_ >= s.limites_.connexions) && !s.liberer(adressePleine ? &adresse : nullptr)) {
        if (deCetteAdresse == 0) s.parAdresse_.erase(adresse);
        socket.close(erreur);
        continue;
      }
      ++deCetteAdresse;
      ++s.connexions_;
    }
    asio::co_spawn(socket.get_executor(), servir(s, std::move(socket), adresse),
                   [&s, adresse](const std::exception_ptr&) {
                     std::lock_guard verrou(s.verrouAdresses_);
                     if (--s.parAdresse_[adresse] <= 0) s.parAdresse_.erase(adresse);
                     --s.connexions_;
                   });
  }
}

bool Serveur::prendrePlace(int& occupees, int places) {
  std::lock_guard verrou(verrouAdresses_);
  if (occupees >= places) return false;
  ++occupees;
  return true;
}

void Serveur::rendrePlace(int& occupees) {
  std::lock_guard verrou(verrouAdresses_);
  --occupees;
}

bool Serveur::liberer(const std::string* adresse) {
  const auto victime = std::find_if(enAttenteDEnTete_.begin(), enAttenteDEnTete_.end(),
                                    [adresse](const auto& e) { return adresse == nullptr || e->adresse == *adresse; });
  if (victime == enAttenteDEnTete_.end()) return false;
  std::shared_ptr<EnAttenteDEnTete> enAttente = std::move(*victime);
  enAttenteDEnTete_.erase(victime);
  asio::post(enAttente->executeur, [enAttente] {
    boost::system::error_code ignore;
    if (enAttente->socket != nullptr) enAttente->socket->close(ignore);
  });
  // The closed connection still counts until its coroutine ends: one more is let in meanwhile.
  return true;
}

asio::awaitable<void> Serveur::Reseau::servir(Serveur& s, tcp::socket socket, std::string adresse) {
  // A peer that sends nothing, or reads its answer too slowly, loses its connection.
  asio::steady_timer minuterie(socket.get_executor());
  const auto armerPour = [&minuterie, &socket](std::chrono::steady_clock::duration duree) {
    minuterie.expires_after(duree);
    minuterie.async_wait([&socket](const boost::system::error_code& e) {
      if (!e) {
        boost::system::error_code ignore;
        socket.close(ignore);
      }
    });
  };
  const auto armer = [&armerPour, &s] { armerPour(s.delai_); };
  const auto repondreEtFermer = [&socket, &minuterie](int code, std::string_view message) -> asio::awaitable<void> {
    const std::string texte = ecrireReponse({code, "application/json; charset=utf-8", refusJson(message), {}});
    boost::system::error_code ignore;
    co_await asio::async_write(socket, asio::buffer(texte), asio::redirect_error(asio::use_awaitable, ignore));
    minuterie.cancel();
    socket.shutdown(tcp::socket::shutdown_both, ignore);
  };
  armerPour(std::min(s.limites_.delaiEnTete, s.delai_));

  // Until its header is in, this connection is the first to go when a newer one needs room.
  const auto enAttente = std::make_shared<EnAttenteDEnTete>(EnAttenteDEnTete{socket.get_executor(), &socket, adresse});
  {
    std::lock_guard verrou(s.verrouAdresses_);
    s.enAttenteDEnTete_.push_back(enAttente);
  }
  const auto finDAttente = [&s, enAttente] {
    enAttente->socket = nullptr;
    std::lock_guard verrou(s.verrouAdresses_);
    std::erase(s.enAttenteDEnTete_, enAttente);
  };
  const AuDepart attenteFinie(finDAttente);

  boost::system::error_code erreur;
  std::string lu;
  const std::size_t tailleEnTete = co_await asio::async_read_until(
      socket, asio::dynamic_buffer(lu, maxEnTete + 1), "\r\n\r\n", asio::redirect_error(asio::use_awaitable, erreur));
  finDAttente();
  // Closed to make room just as its header came in: nothing of it runs.
  if (erreur || !socket.is_open()) co_return;
  std::optional<Requete> requete = analyserEnTete(std::string_view(lu).substr(0, tailleEnTete - 4));
  if (!requete) co_return;
  requete->adresseLocale = socket.local_endpoint(erreur).address().to_string();
  requete->adresseDistante = socket.remote_endpoint(erreur).address().to_string();
  armer();

  // Requests without credentials leave the reserved connections to those that carry them.
  const bool sansJeton = s.limites_.porteJeton && !s.limites_.porteJeton(*requete);
  if (sansJeton && !s.prendrePlace(s.sansJeton_, s.limites_.connexions - s.limites_.reserveesAuJeton)) {
    co_await repondreEtFermer(503, "Serveur occupé : réessayez dans un instant.");
    co_return;
  }
  const AuDepart placeRendue([&s, sansJeton] {
    if (sansJeton) s.rendrePlace(s.sansJeton_);
  });

  if (sansJeton && requete->longueurCorps > s.limites_.corpsSansJeton && !s.limites_.refusSansJeton.empty()) {
    co_await repondreEtFermer(403, s.limites_.refusSansJeton);
    co_return;
  }
  std::uint64_t limite = s.limites_.corpsPour ? s.limites_.corpsPour(*requete) : s.limites_.corps;
  if (sansJeton) limite = std::min(limite, s.limites_.corpsSansJeton);
  if (requete->longueurCorps > limite) {
    // Refused before a byte of it is read or a byte of memory is set aside for it.
    // Named, not a temporary of the co_await: GCC 12 destroys a conditional's temporary there twice.
    const std::string message =
        limite == 0 ? std::string("Requête refusée : aucun contenu n'est attendu ici.")
                    : "Requête trop volumineuse : " + std::to_string(limite / 1'048'576) + " Mio au plus.";
    co_await repondreEtFermer(413, message);
    co_return;
  }
  // An ordinary body grows in memory as its bytes arrive: a client that announces much and sends
  // little holds little. A body above that bound (a chosen file, hundreds of Mio) goes to a file,
  // one at a time, and must keep coming at a minimum rate within an overall time.
  const bool grandCorps = requete->longueurCorps > s.limites_.corps;
  if (grandCorps && !s.prendrePlace(s.grandsCorps_, 1)) {
    co_await repondreEtFermer(503, "Un autre fichier est en cours de réception : réessayez dans un instant.");
    co_return;
  }
  const AuDepart grandCorpsRendu([&s, grandCorps] {
    if (grandCorps) s.rendrePlace(s.grandsCorps_);
  });
  std::ofstream fichier;
  if (grandCorps) {
    requete->corpsEnFichier = std::make_shared<CorpsEnFichier>(nouveauFichierDeCorps(s.limites_.dossierGrandsCorps));
    fichier.open(requete->corpsEnFichier->chemin(), std::ios::binary | std::ios::trunc);
  }
  const auto garder = [&](const char* octets, std::size_t taille) {
    if (grandCorps) {
      fichier.write(octets, static_cast<std::streamsize>(taille));
    } else {
      requete->corps.append(octets, taille);
    }
  };
  std::uint64_t recus = std::min<std::uint64_t>(lu.size() - tailleEnTete, requete->longueurCorps);
  garder(lu.data() + tailleEnTete, static_cast<std::size_t>(recus));
  const auto auPlusTard = std::chrono::steady_clock::now() + s.limites_.dureeMaxGrandCorps;
  std::uint64_t depuisArmement = 0;
  char morceau[65'536];
  while (recus < requete->longueurCorps && (!grandCorps || fichier)) {
    if (grandCorps && depuisArmement >= s.limites_.debitMinGrandCorps) {
      armerPour(std::min<std::chrono::steady_clock::duration>(s.delai_, auPlusTard - std::chrono::steady_clock::now()));
      depuisArmement = 0;
    }
    const std::size_t lus = co_await socket.async_read_some(
        asio::buffer(morceau, std::min<std::uint64_t>(sizeof morceau, requete->longueurCorps - recus)),
        asio::redirect_error(asio::use_awaitable, erreur));
    // A body cut short was never finished by its sender: nothing of it runs, the connection closes.
    if (erreur) co_return;
    garder(morceau, lus);
    recus += lus;
    depuisArmement += lus;
  }
  if (grandCorps && !(fichier.flush() && fichier)) {
    co_await repondreEtFermer(500, "Réception impossible : le disque du PC est plein ou refuse l'écriture.");
    co_return;
  }
  fichier.close();
  minuterie.cancel();  // the handler's own time is not the peer's

  Decision decision;
  try {
    decision = s.gestionnaire_(*requete);
  } catch (const std::exception& e) {
    decision = {s.erreurInterne(requete->methode + " " + requete->chemin, e.what())};
  }

  if (decision.travail) {
    // A client that hangs up meanwhile says so to the work: a read that ends tells it. A client that
    // only shuts its sending side after the request reads the same; the one route that acts on it
    // (a phone's PDF) has no such client. The handler touches only what it holds; the read is
    // cancelled before the answer is written.
    auto octet = std::make_shared<char>();
    socket.async_read_some(asio::buffer(octet.get(), 1),
                           [octet, abandon = requete->abandonnee](const boost::system::error_code& e, std::size_t) {
                             if (e && e != asio::error::operation_aborted) *abandon = true;
                           });
    // The serving thread is free while the work runs; the connection resumes on its own executor.
    auto [reponse, faute] =
        co_await asio::co_spawn(s.reseau_->travaux, executerTravail(std::move(decision.travail)), asio::use_awaitable);
    decision.reponse =
        faute ? s.erreurInterne(requete->methode + " " + requete->chemin, texteDe(faute)) : std::move(reponse);
    socket.cancel(erreur);
  }

  if (!decision.flux) {
    armer();  // a peer that does not read its answer loses the connection
    const std::string texte = ecrireReponse(decision.reponse);
    co_await asio::async_write(socket, asio::buffer(texte), asio::redirect_error(asio::use_awaitable, erreur));
    minuterie.cancel();
    // Given back before the peer hears the end: its next request finds the place free.
    decision.reponse.tenue.reset();
    socket.shutdown(tcp::socket::shutdown_both, erreur);
    co_return;
  }

  std::string enTete = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n";
  for (const auto& [nom, valeur] : decision.reponse.entetes) enTete += nom + ": " + valeur + "\r\n";
  enTete += "\r\n: ouvert\n\n";
  co_await asio::async_write(socket, asio::buffer(enTete), asio::redirect_error(asio::use_awaitable, erreur));
  if (erreur) co_return;
  auto flux = std::make_shared<Flux>(std::move(socket));
  {
    std::lock_guard verrou(s.verrouFlux_);
    if (s.arrete_) co_return;
    s.flux_.push_back(flux);
  }
  // The stream lives until its peer goes: a read that ends says so.
  char octet = 0;
  co_await flux->socket.async_read_some(asio::buffer(&octet, 1), asio::redirect_error(asio::use_awaitable, erreur));
  std::lock_guard verrou(s.verrouFlux_);
  flux->fermer();
  std::erase(s.flux_, flux);
}

std::size_t Serveur::fluxOuverts() const {
  std::lock_guard verrou(verrouFlux_);
  return flux_.size();
}

void Serveur::diffuser(const std::string& texte) {
  auto message = std::make_shared<const std::string>("data: " + texte + "\n\n");
  std::lock_guard verrou(verrouFlux_);
  for (const auto& f : flux_) asio::post(f->brin, [f, message] { Flux::pousser(f, message); });
}

}  // namespace tavrin::http
