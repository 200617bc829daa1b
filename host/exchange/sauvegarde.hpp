#pragma once
//! The encrypted backup: the module records and the identity of the business in one JSON text,
//! encrypted with AES-256-GCM under a key derived from the owner's passphrase (PBKDF2-HMAC-SHA-256).
//! The file is read by the other devices of the product family: its layout is fixed to the byte.
//! The passphrase is only ever held in memory, for the derivation.

#include "commun/json.hpp"
#include "commun/resultat.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tavrin {

class Magasin;

inline constexpr std::int64_t iterationsSauvegarde = 600'000;
//! Iterations a file may ask for: below, the key would be cheap to guess; above, a crafted file
//! would hold the program for hours.
inline constexpr std::int64_t iterationsMin = 100'000;
inline constexpr std::int64_t iterationsMax = 10'000'000;
inline constexpr std::size_t longueurMinPhrase = 6;
inline constexpr std::string_view messagePhraseCourte = "La phrase de sauvegarde doit contenir au moins 6 caractères.";

using CleSauvegarde = std::array<std::uint8_t, 32>;

//! The backup content, compact: application, exporte_le, structure (the current identity, images
//! included), then every record of each module table in catalogue order, each as stored.
Resultat<std::string> contenuSauvegarde(Magasin& magasin, std::int64_t maintenantMs);

//! PBKDF2-HMAC-SHA-256 of the passphrase's UTF-8 bytes; refused when the derivation fails (and
//! for an iteration count below 1 or beyond int), never an all-zero key.
Resultat<CleSauvegarde> deriverCle(std::string_view phrase, std::string_view sel, std::int64_t iterations);

//! The backup file text around the content encrypted with that key, salt and nonce.
Resultat<std::string> chiffrerAvecCle(std::string_view contenu, const CleSauvegarde& cle, std::string_view sel,
                                      std::string_view iv, std::int64_t iterations = iterationsSauvegarde);

//! The backup file text: fresh salt and nonce, key derived in 600 000 iterations. Refuses a
//! passphrase shorter than 6 characters.
Resultat<std::string> chiffrerSauvegarde(std::string_view contenu, std::string_view phrase);

//! The members of a backup file that decryption reads, their bytes as they are.
struct FichierSauvegarde {
  std::int64_t iterations = iterationsSauvegarde;  //!< missing or zero: 600 000
  std::string sel;
  std::string iv;
  std::string donnees;  //!< ciphertext then the 16-byte tag
};

//! Reads a backup file text without building its byte lists as JSON values (a large backup holds
//! tens of millions of them). Refuses anything but an object whose `sel`, `iv` and `donnees` are
//! lists of integers 0–255 and whose `iterations`, when given and not zero, is within the bounds.
Resultat<FichierSauvegarde> lireFichierSauvegarde(std::string_view texte);

//! The content, when the tag verifies under that key and the plaintext is a JSON object.
Resultat<json::object> dechiffrerAvecCle(const FichierSauvegarde& fichier, const CleSauvegarde& cle);

//! Derives the key with the file's salt and iterations, then dechiffrerAvecCle.
Resultat<json::object> dechiffrerSauvegarde(const FichierSauvegarde& fichier, std::string_view phrase);

//! "blv-sauvegarde-{ms}.tavrin.json"
std::string nomFichierSauvegarde(std::int64_t maintenantMs);

}  // namespace tavrin
