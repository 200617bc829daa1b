/*
 * Computes SHA-256 one 64-byte block at a time and builds HMAC-SHA-256 and PBKDF2 on it. Sha256
 * buffers input in bloc_ until a block is full, then compresses it into h_; terminer adds the
 * padding and the bit length through ajouter itself. HmacSha256 compresses its two key pads once
 * and resumes from those states. For 32-byte messages, finir32 builds the single final block
 * directly in words, and the PBKDF2 loop in poursuivrePbkdf2 reuses it round after round.
 */
#include "commun/empreintes.hpp"

#include <cstring>

namespace tavrin {

namespace {

// The round constants of SHA-256, indexed by round number in compresserMots.
constexpr std::array<std::uint32_t, 64> k = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The starting hash state: the Sha256 constructor copies it into h_, and the HMAC constructor
// starts both pads from it.
constexpr std::array<std::uint32_t, 8> depart = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Every caller passes n between 2 and 25, so neither shift reaches 32 bits, where shifting would
// be undefined.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

//! One block given as sixteen big-endian words.
void compresserMots(std::array<std::uint32_t, 8>& h, const std::uint32_t* mots) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i) w[i] = mots[i];
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  // Sixty-four rounds on the working copies a to hh; h itself changes only afterwards, by adding
  // them back.
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
    const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
    hh = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += hh;
}

void compresser(std::array<std::uint32_t, 8>& h, const std::uint8_t* bloc) {
  std::uint32_t mots[16];
  // Most significant byte first: bytes 01 02 03 04 give the word 0x01020304.
  for (int i = 0; i < 16; ++i) {
    mots[i] = (std::uint32_t{bloc[4 * i]} << 24) | (std::uint32_t{bloc[4 * i + 1]} << 16) |
              (std::uint32_t{bloc[4 * i + 2]} << 8) | std::uint32_t{bloc[4 * i + 3]};
  }
  compresserMots(h, mots);
}

//! The hash of a 32-byte message that follows one 64-byte block already compressed into `h`:
//! the message, the padding and the length fill exactly one more block.
void finir32(const std::array<std::uint32_t, 8>& depuis, const std::uint32_t* message, std::uint32_t* sortie) {
  std::array<std::uint32_t, 8> h = depuis;
  std::uint32_t mots[16];
  for (int i = 0; i < 8; ++i) mots[i] = message[i];
  // Padding for a 96-byte total: the 0x80 marker right after the message, then zeros, then the
  // length in bits in the last word, (64 + 32) × 8 = 768; the upper length word, mots[14], stays
  // 0.
  mots[8] = 0x80000000u;
  for (int i = 9; i < 15; ++i) mots[i] = 0;
  mots[15] = (64 + 32) * 8;
  compresserMots(h, mots);
  for (int i = 0; i < 8; ++i) sortie[i] = h[i];
}

void versMots(const Empreinte256& octets, std::uint32_t* mots) {
  for (int i = 0; i < 8; ++i) {
    mots[i] = (std::uint32_t{octets[4 * i]} << 24) | (std::uint32_t{octets[4 * i + 1]} << 16) |
              (std::uint32_t{octets[4 * i + 2]} << 8) | std::uint32_t{octets[4 * i + 3]};
  }
}

void versOctets(const std::uint32_t* mots, Empreinte256& octets) {
  for (int i = 0; i < 8; ++i) {
    octets[4 * i] = static_cast<std::uint8_t>(mots[i] >> 24);
    octets[4 * i + 1] = static_cast<std::uint8_t>(mots[i] >> 16);
    octets[4 * i + 2] = static_cast<std::uint8_t>(mots[i] >> 8);
    octets[4 * i + 3] = static_cast<std::uint8_t>(mots[i]);
  }
}

}  // namespace

Sha256::Sha256() : h_(depart) {}

void Sha256::ajouter(std::span<const std::uint8_t> octets) {
  longueur_ += octets.size();
  std::size_t i = 0;
  // A partial block is topped up to 64 bytes first; if the input runs out before that, the bytes
  // wait in bloc_ for the next call.
  if (rempli_ > 0) {
    const std::size_t n = std::min(octets.size(), 64 - rempli_);
    // An empty span may carry a null pointer, which memcpy must never get, even for 0 bytes.
    if (n > 0) std::memcpy(bloc_.data() + rempli_, octets.data(), n);
    rempli_ += n;
    i = n;
    if (rempli_ < 64) return;
    compresser(h_, bloc_.data());
    rempli_ = 0;
  }
  // Whole blocks are compressed straight from the input, with no copy; the remaining 0 to 63 bytes
  // are kept in bloc_.
  for (; i + 64 <= octets.size(); i += 64) compresser(h_, octets.data() + i);
  if (octets.size() > i) std::memcpy(bloc_.data(), octets.data() + i, octets.size() - i);
  rempli_ = octets.size() - i;
}

Empreinte256 Sha256::terminer() {
  // The length is read before padding, because the padding goes through ajouter and raises
  // longueur_ as well.
  const std::uint64_t bits = longueur_ * 8;
  const std::uint8_t un = 0x80;
  ajouter({&un, 1});
  const std::uint8_t zero = 0;
  while (rempli_ != 56) ajouter({&zero, 1});
  std::uint8_t taille[8];
  // The bit count, most significant byte first; its eighth byte completes the block, so h_ is
  // final.
  for (int i = 0; i < 8; ++i) taille[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  ajouter(taille);
  Empreinte256 sortie;
  versOctets(h_.data(), sortie);
  return sortie;
}

Empreinte256 sha256(std::span<const std::uint8_t> octets) {
  Sha256 h;
  h.ajouter(octets);
  return h.terminer();
}

HmacSha256::HmacSha256(std::span<const std::uint8_t> cle) {
  std::array<std::uint8_t, 64> bloc{};
  // A key longer than one block is replaced by its 32-byte hash; in every case the key is
  // zero-padded to 64 bytes.
  if (cle.size() > 64) {
    const Empreinte256 courte = sha256(cle);
    std::memcpy(bloc.data(), courte.data(), courte.size());
  } else if (!cle.empty()) {
    std::memcpy(bloc.data(), cle.data(), cle.size());
  }
  std::array<std::uint8_t, 64> pad{};
  for (std::size_t i = 0; i < 64; ++i) pad[i] = bloc[i] ^ 0x36;
  interieur_ = depart;
  compresser(interieur_, pad.data());
  for (std::size_t i = 0; i < 64; ++i) pad[i] = bloc[i] ^ 0x5c;
  exterieur_ = depart;
  compresser(exterieur_, pad.data());
}

Empreinte256 HmacSha256::calculer(std::span<const std::uint8_t> message) const {
  Sha256 interieur;
  interieur.h_ = interieur_;
  // The hash resumes after the inner pad's block, so its length must count those 64 bytes for the
  // padding that terminer writes.
  interieur.longueur_ = 64;
  interieur.ajouter(message);
  Empreinte256 milieu = interieur.terminer();
  std::uint32_t mots[8];
  versMots(milieu, mots);
  std::uint32_t sortie[8];
  // The outer hash holds the outer pad's block and then the 32-byte inner hash, which finir32
  // finishes in one compression.
  finir32(exterieur_, mots, sortie);
  versOctets(sortie, milieu);
  return milieu;
}

void HmacSha256::calculer32(Empreinte256& message) const {
  std::uint32_t mots[8];
  versMots(message, mots);
  std::uint32_t milieu[8];
  finir32(interieur_, mots, milieu);
  finir32(exterieur_, milieu, mots);
  versOctets(mots, message);
}

EtapePbkdf2 debuterPbkdf2(const HmacSha256& hmac, std::span<const std::uint8_t> sel) {
  // U1 = HMAC(secret, sel || INT(1)).
  std::string message(reinterpret_cast<const char*>(sel.data()), sel.size());
  message.append("\0\0\0\1", 4);
  EtapePbkdf2 etape;
  etape.u = hmac.calculer({reinterpret_cast<const std::uint8_t*>(message.data()), message.size()});
  etape.t = etape.u;
  etape.faites = 1;
  return etape;
}

void poursuivrePbkdf2(const HmacSha256& hmac, EtapePbkdf2& etape, std::uint32_t iterations) {
  // Words all along: no conversion to bytes and back between two rounds.
  std::uint32_t u[8], t[8], milieu[8];
  versMots(etape.u, u);
  versMots(etape.t, t);
  // The loop resumes from faites, so repeated calls with a rising target continue the same chain,
  // and a target at or below faites leaves u and t unchanged. In each round, u becomes the HMAC of
  // the previous u, and t takes its XOR.
  for (; etape.faites < iterations; ++etape.faites) {
    finir32(hmac.interieur_, u, milieu);
    finir32(hmac.exterieur_, milieu, u);
    for (int i = 0; i < 8; ++i) t[i] ^= u[i];
  }
  versOctets(u, etape.u);
  versOctets(t, etape.t);
}

Empreinte256 pbkdf2Sha256(std::string_view secret, std::span<const std::uint8_t> sel, std::uint32_t iterations) {
  // An iteration count of 0 or 1 returns the first HMAC alone.
  const HmacSha256 hmac({reinterpret_cast<const std::uint8_t*>(secret.data()), secret.size()});
  EtapePbkdf2 etape = debuterPbkdf2(hmac, sel);
  poursuivrePbkdf2(hmac, etape, iterations);
  return etape.t;
}

std::string enHex(std::span<const std::uint8_t> octets) {
  static constexpr char chiffres[] = "0123456789abcdef";
  std::string texte;
  texte.reserve(octets.size() * 2);
  for (std::uint8_t o : octets) {
    texte += chiffres[o >> 4];
    texte += chiffres[o & 15];
  }
  return texte;
}

bool depuisHex(std::string_view hex, std::string& octets) {
  if (hex.size() % 2 != 0) return false;
  const auto valeur = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // An odd length returns before this point and leaves octets as it was given; a bad digit returns
  // with the bytes decoded before it.
  octets.clear();
  octets.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int haut = valeur(hex[i]), bas = valeur(hex[i + 1]);
    if (haut < 0 || bas < 0) return false;
    octets += static_cast<char>((haut << 4) | bas);
  }
  return true;
}

}  // namespace tavrin
