/*
 * Wraps OpenSSL for digests, random values and salted secret hashing, writing every result as
 * lower-case hexadecimal through enHex. CalculSha256 owns one digest context through its private
 * Contexte and restarts it on each call, so one object can hash many inputs in turn; sha256Hex
 * builds a fresh one for each call. OpenSSL failures throw runtime_error, but a salt that is not
 * hexadecimal gives an empty hash.
 */
#include "commun/crypto.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tavrin {

namespace {

// Two digits per byte, high nibble first: byte 0xA3 gives "a3".
std::string enHex(const unsigned char* octets, std::size_t taille) {
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string hex(taille * 2, '0');
  for (std::size_t i = 0; i < taille; ++i) {
    hex[2 * i] = chiffres[octets[i] >> 4];
    hex[2 * i + 1] = chiffres[octets[i] & 0x0F];
  }
  return hex;
}

}  // namespace

struct CalculSha256::Contexte {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  ~Contexte() { EVP_MD_CTX_free(ctx); }
};

CalculSha256::CalculSha256() : contexte_(std::make_unique<Contexte>()) {
  // EVP_MD_CTX_new returns null when it cannot allocate; throwing here means hex never runs on a
  // missing context.
  if (contexte_->ctx == nullptr) throw std::runtime_error("contexte SHA-256 indisponible");
}

CalculSha256::~CalculSha256() = default;

std::string CalculSha256::hex(std::initializer_list<std::string_view> parties) {
  unsigned char empreinte[EVP_MAX_MD_SIZE];
  unsigned int taille = 0;
  // Init resets the context, so a digest never carries data left from the previous call.
  if (EVP_DigestInit_ex(contexte_->ctx, EVP_sha256(), nullptr) != 1) throw std::runtime_error("SHA-256 : init");
  for (std::string_view partie : parties) {
    if (EVP_DigestUpdate(contexte_->ctx, partie.data(), partie.size()) != 1) throw std::runtime_error("SHA-256");
  }
  if (EVP_DigestFinal_ex(contexte_->ctx, empreinte, &taille) != 1) throw std::runtime_error("SHA-256 : fin");
  return enHex(empreinte, taille);
}

std::string sha256Hex(std::string_view texte) {
  CalculSha256 calcul;
  return calcul.hex({texte});
}

void octetsAleatoires(std::uint8_t* destination, std::size_t taille) {
  // RAND_bytes takes its count as an int; when it fails this throws instead of returning with the
  // destination unfilled.
  if (RAND_bytes(destination, static_cast<int>(taille)) != 1) throw std::runtime_error("source aléatoire indisponible");
}

std::string uuidAleatoire() {
  std::array<std::uint8_t, 16> octets{};
  octetsAleatoires(octets.data(), octets.size());
  octets[6] = static_cast<std::uint8_t>((octets[6] & 0x0F) | 0x40);  // version 4
  octets[8] = static_cast<std::uint8_t>((octets[8] & 0x3F) | 0x80);  // RFC 4122 variant
  const std::string hex = enHex(octets.data(), octets.size());
  // Splits the 32 digits 8-4-4-4-12 with hyphens, giving 36 characters.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
         hex.substr(20);
}

std::string nouveauSel() {
  std::array<std::uint8_t, 16> octets{};
  octetsAleatoires(octets.data(), octets.size());
  return enHex(octets.data(), octets.size());
}

std::string jetonAleatoire() {
  std::array<std::uint8_t, 32> octets{};
  octetsAleatoires(octets.data(), octets.size());
  return enHex(octets.data(), octets.size());
}

std::string hacherSecret(std::string_view secret, std::string_view selHex) {
  // An odd number of digits cannot form whole bytes and gives an empty hash, as does any
  // non-hexadecimal character; upper-case digits are accepted here.
  if (selHex.size() % 2 != 0) return {};
  std::string sel;
  for (std::size_t i = 0; i < selHex.size(); i += 2) {
    const auto chiffre = [](char c) {
      if (c >= '0' && c <= '9') return c - '0';
      if (c >= 'a' && c <= 'f') return c - 'a' + 10;
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int haut = chiffre(selHex[i]);
    const int bas = chiffre(selHex[i + 1]);
    if (haut < 0 || bas < 0) return {};
    // Example: "a3" gives 10 * 16 + 3 = 163.
    sel += static_cast<char>(haut * 16 + bas);
  }
  std::array<unsigned char, 32> cle{};
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(sel.data()), static_cast<int>(sel.size()),
                        iterationsSecret, EVP_sha256(), static_cast<int>(cle.size()), cle.data()) != 1) {
    throw std::runtime_error("PBKDF2 indisponible");
  }
  return enHex(cle.data(), cle.size());
}

bool egauxEnTempsConstant(std::string_view a, std::string_view b) {
  // The sizes are compared first, so texts of different lengths return at once; only contents of
  // equal length are compared in constant time.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

bool estHexMinuscule(std::string_view texte, std::size_t chiffres) {
  // Upper-case digits fail here, although hacherSecret accepts them in a salt.
  return texte.size() == chiffres && std::all_of(texte.begin(), texte.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

}  // namespace tavrin
