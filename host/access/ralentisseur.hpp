#pragma once
//! Slows the guessing of a secret, per key (an account, a client address): after 5 failures in a
//! row a wait of 30 s that doubles up to 15 minutes; a success clears the key. Safe across threads.

#include "lan/etat.hpp"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace tavrin {

class Ralentisseur {
 public:
  //! Milliseconds still to wait before the next attempt for this key; 0 when it may try.
  std::int64_t attenteMs(const std::string& cle, std::int64_t maintenant) {
    std::lock_guard verrou(verrou_);
    return lan::attenteRestanteMs(tentatives_, cle, maintenant);
  }
  //! Counts a failure; true when it starts a new blocked period.
  bool noterEchec(const std::string& cle, std::int64_t maintenant) {
    std::lock_guard verrou(verrou_);
    const std::int64_t avant = tentatives_[cle].bloqueJusquaMs;
    lan::noterEchec(tentatives_, cle, maintenant);
    return tentatives_[cle].bloqueJusquaMs != avant;
  }
  void noterSucces(const std::string& cle) {
    std::lock_guard verrou(verrou_);
    lan::noterSucces(tentatives_, cle);
  }

 private:
  std::mutex verrou_;
  std::map<std::string, lan::Tentatives> tentatives_;
};

}  // namespace tavrin
