#pragma once
//! The LAN server's life: started by the principal with a first copy of the data, on port 47820 or
//! one of the nine after it (any free port when all are taken), on every IPv4 interface; stopped
//! with the state kept in memory for the next start.

#include "commun/resultat.hpp"
#include "http/serveur.hpp"
#include "lan/etat.hpp"
#include "lan/routes.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tavrin::lan {

inline constexpr std::uint16_t portDeBase = 47820;

class ServeurWifi {
 public:
  ServeurWifi(std::shared_ptr<WifiRuntime> runtime, FichiersInterface fichiers);
  ~ServeurWifi();
  ServeurWifi(const ServeurWifi&) = delete;
  ServeurWifi& operator=(const ServeurWifi&) = delete;

  //! Applies the snapshot (when it is JSON) and the state file, then listens unless already
  //! listening; the server status, or the French reason it could not listen.
  Resultat<json::object> demarrer(std::uint16_t port, std::string_view snapshotJson);
  //! The same with the copy already in place (filled from the principal's store by the relay).
  Resultat<json::object> demarrerSurLaCopie(std::uint16_t port);
  void arreter();

  WifiRuntime& runtime() { return *runtime_; }

 private:
  //! Listens unless already listening (verrou_ held).
  Resultat<json::object> ecouter(std::uint16_t port);

  std::shared_ptr<WifiRuntime> runtime_;
  FichiersInterface fichiers_;
  std::mutex verrou_;  //!< orders starts and stops; never held with the state's mutex inside a request
  std::unique_ptr<http::Serveur> serveur_;
};

//! The PC's address on the shop's network, found by asking the system which interface would reach
//! a few usual gateway addresses (a UDP connect sends nothing); "127.0.0.1" when none answers.
std::string adresseReseauLocal();

}  // namespace tavrin::lan
