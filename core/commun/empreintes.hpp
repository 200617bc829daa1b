#pragma once
//! SHA-256, HMAC-SHA-256 and PBKDF2-HMAC-SHA-256 of our own, for the pages that have no WebCrypto
//! (a phone's browser on a plain-HTTP LAN address). The host hashes with OpenSSL; these are checked
//! against it and against published vectors.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tavrin {

using Empreinte256 = std::array<std::uint8_t, 32>;

class Sha256 {
 public:
  Sha256();
  void ajouter(std::span<const std::uint8_t> octets);
  Empreinte256 terminer();

 private:
  friend class HmacSha256;
  std::array<std::uint32_t, 8> h_;
  std::array<std::uint8_t, 64> bloc_{};
  std::size_t rempli_ = 0;
  std::uint64_t longueur_ = 0;
};

Empreinte256 sha256(std::span<const std::uint8_t> octets);

//! HMAC with the key's two pads compressed once; each message of 32 bytes (PBKDF2's loop) then
//! costs two compressions and no allocation.
struct EtapePbkdf2;

class HmacSha256 {
 public:
  explicit HmacSha256(std::span<const std::uint8_t> cle);
  [[nodiscard]] Empreinte256 calculer(std::span<const std::uint8_t> message) const;
  //! HMAC of a 32-byte message, in place of the message.
  void calculer32(Empreinte256& message) const;

 private:
  friend void poursuivrePbkdf2(const HmacSha256& hmac, EtapePbkdf2& etape, std::uint32_t iterations);
  std::array<std::uint32_t, 8> interieur_{};
  std::array<std::uint32_t, 8> exterieur_{};
};

//! PBKDF2-HMAC-SHA-256 with a 32-byte output (one block), run in steps so that a page can show
//! progress: `u` is the last HMAC, `t` the running XOR; start with `debuter`.
struct EtapePbkdf2 {
  Empreinte256 u{};
  Empreinte256 t{};
  std::uint32_t faites = 0;
};

EtapePbkdf2 debuterPbkdf2(const HmacSha256& hmac, std::span<const std::uint8_t> sel);
void poursuivrePbkdf2(const HmacSha256& hmac, EtapePbkdf2& etape, std::uint32_t iterations);

Empreinte256 pbkdf2Sha256(std::string_view secret, std::span<const std::uint8_t> sel, std::uint32_t iterations);

std::string enHex(std::span<const std::uint8_t> octets);
//! Two digits per byte; false on an odd length or a non-hexadecimal digit.
bool depuisHex(std::string_view hex, std::string& octets);

}  // namespace tavrin
