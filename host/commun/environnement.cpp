#include "commun/environnement.hpp"

#include "commun/crypto.hpp"

#include <chrono>
#include <fstream>
#include <limits>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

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

std::uint64_t Environnement::memoireLibre() {
#ifdef _WIN32
  MEMORYSTATUSEX etat{};
  etat.dwLength = sizeof etat;
  if (GlobalMemoryStatusEx(&etat)) return etat.ullAvailPhys;
#else
  std::ifstream infos("/proc/meminfo");
  std::string nom;
  std::uint64_t kio = 0;
  std::string unite;
  while (infos >> nom >> kio >> unite) {
    if (nom == "MemAvailable:") return kio * 1024;
  }
#endif
  return std::numeric_limits<std::uint64_t>::max();
}

std::string EnvironnementSysteme::nouvelUuid() { return uuidAleatoire(); }

}  // namespace tavrin
