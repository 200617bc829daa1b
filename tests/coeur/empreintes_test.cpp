// The core's SHA-256, HMAC and PBKDF2 (what a phone without WebCrypto runs) against published
// vectors, against OpenSSL on random inputs, and through the sliced operation the pages call.

#include "commun/empreintes.hpp"
#include "appel/appel.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <random>
#include <string>

namespace tavrin {
namespace {

// A byte view over the text's own memory, with no copy, so the text must outlive the returned
// span.
std::span<const std::uint8_t> octets(std::string_view texte) {
  return {reinterpret_cast<const std::uint8_t*>(texte.data()), texte.size()};
}

std::string repete(char c, std::size_t n) { return std::string(n, c); }

TEST(Empreintes, Sha256VecteursPublies) {
  struct Cas {
    const char* nom;
    std::string message;
    const char* attendu;
  };
  // The cases cover an empty message and a message of one million bytes.
  const Cas cas[] = {
      {"vide", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"deux blocs", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"un million de a", repete('a', 1'000'000), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // Each message is hashed in one call and the digest compared as lowercase hex.
  for (const Cas& c : cas) EXPECT_EQ(enHex(sha256(octets(c.message))), c.attendu) << c.nom;

  // Empty pieces (a null pointer with no bytes) between others, with a block half filled: the
  // sanitizers' build sees any copy from the null pointer.
  Sha256 parMorceaux;
  parMorceaux.ajouter({});
  parMorceaux.ajouter(octets("ab"));
  parMorceaux.ajouter({});
  parMorceaux.ajouter(octets("c"));
  // Feeding "ab" and then "c", with empty pieces in between, must give the same digest as "abc" in
  // one go.
  EXPECT_EQ(enHex(parMorceaux.terminer()), cas[1].attendu);
}

TEST(Empreintes, HmacVecteursRfc4231) {
  struct Cas {
    const char* nom;
    std::string cle, message;
    const char* attendu;
  };
  // The third key is 131 bytes, longer than SHA-256's 64-byte block, so it goes through the
  // long-key path.
  const Cas cas[] = {
      {"cas 1", repete('\x0b', 20), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"cas 2", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"cas 6, clé plus longue qu'un bloc", repete('\xaa', 131),
       "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  // The HMAC object is built from the key, then `calculer` digests the message.
  for (const Cas& c : cas) EXPECT_EQ(enHex(HmacSha256(octets(c.cle)).calculer(octets(c.message))), c.attendu) << c.nom;
}

TEST(Empreintes, Pbkdf2VecteursPublies) {
  // PBKDF2-HMAC-SHA-256, 32-byte output (the RFC 6070 inputs, as published for SHA-256).
  struct Cas {
    std::string secret, sel;
    std::uint32_t iterations;
    const char* attendu;
  };
  // The last case is built with explicit lengths, so its secret and salt keep their embedded NUL
  // bytes; a plain C string would stop at the first NUL.
  const Cas cas[] = {
      {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
      {"password", "salt", 2, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
      {"password", "salt", 4096, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096,
       "89b69d0516f829893c696226650a86878c029ac13ee276509d5ae58b6466a724"},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(enHex(pbkdf2Sha256(c.secret, octets(c.sel), c.iterations)), c.attendu) << c.iterations;
  }
}

TEST(Empreintes, Pbkdf2CommeOpenSslSurDesEntreesAleatoires) {
  // A fixed seed makes every run draw the same inputs, so a failing trial can be reproduced.
  std::mt19937 tirage(20261214);
  std::uniform_int_distribution<int> octet(0, 255);
  // Lengths from 0 to 150 cover an empty secret or salt and keys longer than one 64-byte block.
  std::uniform_int_distribution<int> longueur(0, 150);
  for (int essai = 0; essai < 40; ++essai) {
    std::string secret(static_cast<std::size_t>(longueur(tirage)), '\0');
    std::string sel(static_cast<std::size_t>(longueur(tirage)), '\0');
    for (char& c : secret) c = static_cast<char>(octet(tirage));
    for (char& c : sel) c = static_cast<char>(octet(tirage));
    // The iteration counts go 1, 38, 75 … up to 1 + 39 × 37 = 1444.
    const auto iterations = static_cast<std::uint32_t>(1 + essai * 37);
    Empreinte256 attendu{};
    // OpenSSL returns 1 on success; it writes the 32-byte reference result into `attendu`.
    ASSERT_EQ(PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                                reinterpret_cast<const unsigned char*>(sel.data()), static_cast<int>(sel.size()),
                                static_cast<int>(iterations), EVP_sha256(), 32, attendu.data()),
              1);
    EXPECT_EQ(enHex(pbkdf2Sha256(secret, octets(sel), iterations)), enHex(attendu)) << "essai " << essai;

    unsigned int taille = 0;
    Empreinte256 hmac{};
    // The same random pair also checks HMAC on its own, with the secret as the key and the salt as
    // the message.
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(sel.data()), sel.size(), hmac.data(), &taille);
    EXPECT_EQ(enHex(HmacSha256(octets(secret)).calculer(octets(sel))), enHex(hmac)) << "essai " << essai;
  }
}

TEST(Empreintes, DerivationParTranchesDonneLeMemeResultatQuEnUneFois) {
  // A PIN and a salt as the phones send them, at the system's iteration count.
  const std::string sel = "00112233445566778899aabbccddeeff";
  std::string selOctets;
  ASSERT_TRUE(depuisHex(sel, selOctets));
  Empreinte256 attendu{};
  ASSERT_EQ(PKCS5_PBKDF2_HMAC("246810", 6, reinterpret_cast<const unsigned char*>(selOctets.data()), 16, 600'000,
                              EVP_sha256(), 32, attendu.data()),
            1);
  // The caller asks for slices of 250 000 iterations out of 600 000.
  json::object args{{"secret", "246810"}, {"sel_hex", sel}, {"iterations", 600'000}, {"tranche", 250'000}};
  int appels = 0;
  // Each call either ends with the hex result or returns an intermediate state that must be sent
  // back with the next call.
  for (;;) {
    ++appels;
    const json::object r = appelerJson("deriverSecret", args);
    ASSERT_TRUE(r.at("ok").as_bool()) << json::serialize(r);
    if (r.at("termine").as_bool()) {
      EXPECT_EQ(r.at("hex").as_string(), enHex(attendu));
      break;
    }
    // The returned state goes back unchanged; without it each call would start over from the first
    // iteration.
    args["etape"] = r.at("etape");
  }
  // Slices of at most 200 000, whatever is asked.
  EXPECT_EQ(appels, 3);
}

// Every bad input must come back as ok = false, whether it is the salt's hex, the iteration count
// or a resumed state.
TEST(Empreintes, DerivationRefuseLesEntreesInvalides) {
  const struct {
    const char* nom;
    json::object args;
  } cas[] = {
      {"sel impair", {{"secret", "x"}, {"sel_hex", "abc"}, {"iterations", 10}}},
      {"sel non hexadécimal", {{"secret", "x"}, {"sel_hex", "zz"}, {"iterations", 10}}},
      {"zéro itération", {{"secret", "x"}, {"sel_hex", "00"}, {"iterations", 0}}},
      {"trop d'itérations", {{"secret", "x"}, {"sel_hex", "00"}, {"iterations", 20'000'000}}},
      {"étape tronquée",
       {{"secret", "x"},
        {"sel_hex", "00"},
        {"iterations", 10},
        {"etape", {{"u_hex", "00"}, {"t_hex", "00"}, {"faites", 1}}}}},
  };
  for (const auto& c : cas) {
    const json::object r = appelerJson("deriverSecret", c.args);
    EXPECT_FALSE(r.at("ok").as_bool()) << c.nom;
  }
}

}  // namespace
}  // namespace tavrin
