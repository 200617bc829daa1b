#include "commun/environnement.hpp"

#include "commun/crypto.hpp"

#include <chrono>

namespace tavrin {

std::int64_t EnvironnementSysteme::maintenantMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string EnvironnementSysteme::nouvelUuid() { return uuidAleatoire(); }

}  // namespace tavrin
