#pragma once
// The environment of benchmarks that write: a clock that moves one millisecond at each reading,
// so that journal entries and versions keep a strict order, and real UUIDs, so that records never
// collide on their identifiers.

#include "commun/crypto.hpp"
#include "commun/environnement.hpp"

#include <cstdint>
#include <string>

namespace tavrin::banc {

class EnvironnementBanc final : public Environnement {
 public:
  std::int64_t maintenantMs() override { return ++ms_; }
  std::string nouvelUuid() override { return uuidAleatoire(); }

 private:
  std::int64_t ms_ = 1'797'120'000'000;
};

}  // namespace tavrin::banc
