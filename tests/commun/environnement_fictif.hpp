#pragma once
//! A clock that only moves when a test moves it, and identifiers and random values drawn in a known order.

#include "commun/environnement.hpp"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

namespace tavrin::test {

class EnvironnementFictif final : public Environnement {
 public:
  explicit EnvironnementFictif(std::int64_t depart = 1'797'120'000'000) : maintenant_(depart) {}
  std::int64_t maintenantMs() override { return maintenant_.load(); }
  std::string nouvelUuid() override {
    const std::uint64_t n = ++compteur_;
    char texte[40];
    std::snprintf(texte, sizeof texte, "00000000-0000-4000-8000-%012llx", static_cast<unsigned long long>(n));
    return texte;
  }
  //! The values queued by `tirer`, in order; then 0, 1, 2…
  std::uint32_t aleatoire32() override {
    std::lock_guard verrou(verrou_);
    if (!tirages_.empty()) {
      const std::uint32_t v = tirages_.front();
      tirages_.pop_front();
      return v;
    }
    return suivant_++;
  }
  void tirer(std::uint32_t valeur) {
    std::lock_guard verrou(verrou_);
    tirages_.push_back(valeur);
  }
  std::uint64_t memoireLibre() override { return memoireLibre_; }
  void reglerMemoireLibre(std::uint64_t octets) { memoireLibre_ = octets; }
  //! The shop's offset from UTC: none unless a test sets one (Abidjan's).
  int decalageLocalMinutes(std::int64_t) override { return decalage_; }
  void reglerDecalage(int minutes) { decalage_ = minutes; }
  void avancer(std::int64_t ms) { maintenant_ += ms; }
  void regler(std::int64_t ms) { maintenant_ = ms; }

 private:
  std::atomic<std::int64_t> maintenant_;
  std::atomic<std::uint64_t> memoireLibre_ = 16ULL << 30;
  std::atomic<std::uint64_t> compteur_{0};
  std::atomic<int> decalage_ = 0;
  std::mutex verrou_;
  std::deque<std::uint32_t> tirages_;
  std::uint32_t suivant_ = 0;
};

}  // namespace tavrin::test
