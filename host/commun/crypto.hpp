#pragma once
//! Digests and random values of the host, on OpenSSL.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tavrin {

//! SHA-256 of a UTF-8 text as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view texte);

//! A SHA-256 context kept across many digests: the journal's verification hashes a million
//! entries without allocating a context each time.
class CalculSha256 {
 public:
  CalculSha256();
  ~CalculSha256();
  CalculSha256(const CalculSha256&) = delete;
  CalculSha256& operator=(const CalculSha256&) = delete;

  //! Digest of the parts, as if joined, written as 64 lower-case hexadecimal digits.
  std::string hex(std::initializer_list<std::string_view> parties);

 private:
  struct Contexte;
  std::unique_ptr<Contexte> contexte_;
};

//! Cryptographically secure random bytes.
void octetsAleatoires(std::uint8_t* destination, std::size_t taille);

//! A random UUID of version 4, lower case, 36 characters.
std::string uuidAleatoire();

//! 16 random bytes as 32 lower-case hexadecimal digits.
std::string nouveauSel();

//! PBKDF2-HMAC-SHA-256 of the UTF-8 secret with the salt's bytes (from hexadecimal), 600 000
//! iterations, 32 bytes written as 64 lower-case hexadecimal digits. Empty when the salt is not
//! hexadecimal.
std::string hacherSecret(std::string_view secret, std::string_view selHex);

//! Iterations of hacherSecret: a constant of the system, never stored with the hash.
inline constexpr int iterationsSecret = 600'000;

//! 32 random bytes as 64 lower-case hexadecimal digits.
std::string jetonAleatoire();

//! Equality of two texts in a time that does not depend on where they differ.
bool egauxEnTempsConstant(std::string_view a, std::string_view b);

//! True when the text is exactly `chiffres` lower-case hexadecimal digits, as nouveauSel (32) and
//! hacherSecret (64) write them: a stored salt or hash of any other shape could never match again.
bool estHexMinuscule(std::string_view texte, std::size_t chiffres);

}  // namespace tavrin
