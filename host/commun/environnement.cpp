/*
 * Implements the system side of Environnement: the wall clock and UUIDs in EnvironnementSysteme,
 * and, in the base class, defaults for random 32-bit values, free memory and the local time
 * offset, which tests may override.
 */
#include "commun/environnement.hpp"

#include "commun/crypto.hpp"

#include <chrono>
#include <ctime>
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
  // The four random bytes are assembled high byte first.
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
  // Lines are read as name, number and unit, as in "MemAvailable: 8123456 kB", and the kibibytes
  // are converted to bytes; when that line is never found, or the Windows call fails, the largest
  // value is returned.
  while (infos >> nom >> kio >> unite) {
    if (nom == "MemAvailable:") return kio * 1024;
  }
#endif
  return std::numeric_limits<std::uint64_t>::max();
}

// Example: at an instant when UTC reads 12:00 and local time 13:00, the local fields read back as
// UTC come out 3600 s later, giving 60 minutes. If either conversion fails, the offset is 0.
int Environnement::decalageLocalMinutes(std::int64_t ms) {
  const auto secondes = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &secondes) != 0) return 0;
  const std::time_t relu = _mkgmtime(&local);
#else
  if (localtime_r(&secondes, &local) == nullptr) return 0;
  const std::time_t relu = timegm(&local);
#endif
  // The local wall-clock time read back as if it were UTC is ahead of the instant by the offset.
  return relu == static_cast<std::time_t>(-1) ? 0 : static_cast<int>((relu - secondes) / 60);
}

std::string EnvironnementSysteme::nouvelUuid() { return uuidAleatoire(); }

}  // namespace tavrin
