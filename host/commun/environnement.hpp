#pragma once
//! The clock, the identifier and the random sources of the host, injected everywhere so that tests advance a
//! fake clock and draw known identifiers instead of sleeping and guessing.

#include <cstdint>
#include <string>

namespace tavrin {

class Environnement {
 public:
  virtual ~Environnement() = default;
  //! Milliseconds since 1970-01-01 UTC.
  virtual std::int64_t maintenantMs() = 0;
  //! A fresh random UUID of version 4.
  virtual std::string nouvelUuid() = 0;
  //! A random unsigned 32-bit value (invitation codes); the secure random source unless a test
  //! draws known values.
  virtual std::uint32_t aleatoire32();
  //! Bytes of memory the system can still give the program now without swapping (the largest value
  //! when it does not say); a test sets its own.
  virtual std::uint64_t memoireLibre();
  //! Minutes the shop's local time is ahead of UTC at the instant `ms` (0 in Abidjan, 60 in
  //! Brazzaville): the system's time zone unless a test sets its own. Days of the cash book are
  //! local days.
  virtual int decalageLocalMinutes(std::int64_t ms);
};

//! The system clock and OpenSSL's random source.
class EnvironnementSysteme final : public Environnement {
 public:
  std::int64_t maintenantMs() override;
  std::string nouvelUuid() override;
};

}  // namespace tavrin
