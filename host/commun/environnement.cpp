#include "commun/environnement.hpp"

#include "commun/crypto.hpp"

#include <chrono>

namespace tavrin {

std::int64_t EnvironnementSysteme::maintenantMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::uint32_t Environnement::aleatoire32() {
  std::uint8_t octets[4];
  octetsAleatoires(octets, sizeof octets);
  return static_cast<std::uint32_t>(octets[0]) << 24 | static_cast<std::uint32_t>(octets[1]) << 16 |
         static_cast<std::uint32_t>(octets[2]) << 8 | octets[3];
}

std::string EnvironnementSysteme::nouvelUuid() { return uuidAleatoire(); }

}  // namespace tavrin
