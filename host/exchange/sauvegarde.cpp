/*
 * Produces and reads the encrypted backup file. Writing runs contenuSauvegarde, which gathers the
 * structure and every stored record into one compact JSON text. chiffrerSauvegarde then draws a
 * fresh salt and nonce, derives a key with deriverCle, and has chiffrerAvecCle encrypt the text
 * with AES-256-GCM and lay it out with one byte per line. Reading runs lireFichierSauvegarde,
 * whose event handler LecteurSauvegarde collects the three byte lists straight into strings
 * without building JSON values. dechiffrerSauvegarde then derives the key from the file's salt and
 * iterations and has dechiffrerAvecCle check the tag and parse the plaintext. Each path wipes the
 * derived key once used.
 */
#include "exchange/sauvegarde.hpp"
#include "commun/fabricant.hpp"

#include "catalogue/tables.hpp"
#include "commun/crypto.hpp"
#include "commun/instants.hpp"
#include "commun/texte.hpp"
#include "exchange/fichiers_echange.hpp"
#include "store/magasin.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

namespace tavrin {

namespace {

// Length of the GCM tag, stored right after the ciphertext at the end of donnees.
constexpr std::size_t tailleTag = 16;
constexpr std::string_view messageIllisible = "Fichier de sauvegarde illisible.";

// Frees the cipher context when the unique_ptr goes, so each early error return releases it.
struct LibererContexte {
  void operator()(EVP_CIPHER_CTX* contexte) const { EVP_CIPHER_CTX_free(contexte); }
};
using Contexte = std::unique_ptr<EVP_CIPHER_CTX, LibererContexte>;

const unsigned char* octets(std::string_view texte) { return reinterpret_cast<const unsigned char*>(texte.data()); }

//! Feeds OpenSSL in pieces that fit its int lengths.
template <class Mise>
bool parMorceaux(std::string_view entree, unsigned char* sortie, Mise&& mise) {
  // 1 Gio per call stays below INT_MAX, so the cast to int never cuts a length. A 2.5 Gio input
  // takes three calls of 1, 1 and 0.5 Gio; an empty input makes none and succeeds.
  constexpr std::size_t morceau = std::size_t{1} << 30;
  for (std::size_t debut = 0; debut < entree.size(); debut += morceau) {
    const std::size_t taille = std::min(morceau, entree.size() - debut);
    int ecrits = 0;
    if (mise(sortie + debut, &ecrits, octets(entree) + debut, static_cast<int>(taille)) != 1) return false;
    // GCM is a stream mode: each call must output exactly as many bytes as it took, which keeps
    // the output offset equal to debut for the next piece.
    if (static_cast<std::size_t>(ecrits) != taille) return false;
  }
  return true;
}

//! "    12,\n" for every byte value: a byte list is written by copying these.
struct LignesOctets {
  // Each slot holds four spaces and the decimal value, 5 to 7 characters, zero-filled to 8 so that
  // a fixed 8-byte copy always stays in the slot; tailles keeps the real length.
  std::array<std::array<char, 8>, 256> textes{};
  std::array<std::uint8_t, 256> tailles{};
  LignesOctets() {
    for (int v = 0; v < 256; ++v) {
      const std::string ligne = "    " + std::to_string(v);
      std::copy(ligne.begin(), ligne.end(), textes[static_cast<std::size_t>(v)].begin());
      tailles[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(ligne.size());
    }
  }
};

// Room is first made for the widest case, 9 bytes a value ("    255,\n"). Each value copies a full
// 8-byte slot, then advances by its real length, and the comma and newline overwrite the spare
// bytes. Example: 7, not last, gives "    7,\n", 7 of its 9 bytes. The final resize drops the
// unused tail, and an empty list gives "[\n  ]".
void ecrireOctets(std::string_view cle, std::string_view valeurs, std::string& sortie, bool dernier) {
  static const LignesOctets lignes;
  ecrireCle(cle, sortie, 1);
  sortie += "[\n";
  const std::size_t debut = sortie.size();
  sortie.resize(debut + valeurs.size() * 9);
  char* p = sortie.data() + debut;
  for (std::size_t i = 0; i < valeurs.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(valeurs[i]);
    std::memcpy(p, lignes.textes[v].data(), 8);
    p += lignes.tailles[v];
    if (i + 1 < valeurs.size()) *p++ = ',';
    *p++ = '\n';
  }
  sortie.resize(static_cast<std::size_t>(p - sortie.data()));
  // Only the file's last member, donnees, closes without a comma.
  sortie += dernier ? "  ]\n" : "  ],\n";
}

//! The events of the backup file that matter: the top object's members, and the integers of its
//! three byte lists. Anything else inside those lists refuses the file.
class LecteurSauvegarde {
 public:
  // Lifted to the largest size_t so the parser never refuses a long byte list for its length.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  // Filled as events arrive and read through the parser's handler afterwards. erreur holds why the
  // handler refused; it stays empty when the parser itself failed.
  FichierSauvegarde fichier;
  std::string erreur;

  bool on_document_begin(json::error_code&) { return true; }
  bool on_document_end(json::error_code&) { return true; }
  // Depth 0 is outside everything, 1 inside the top object, 2 inside one of its values. Objects
  // are refused inside a byte list and as the iterations value; elsewhere they are walked and
  // ignored.
  bool on_object_begin(json::error_code& ec) {
    if (profondeur_ == 0) {
      racineObjet_ = true;
    } else if (liste_ != nullptr) {
      return refuser(ec, "liste d'octets invalide");
    } else if (profondeur_ == 1 && cle_ == "iterations") {
      return refuser(ec, "nombre d'itérations invalide");
    }
    ++profondeur_;
    return true;
  }
  bool on_object_end(std::size_t, json::error_code&) {
    --profondeur_;
    return true;
  }
  // A top-level array is not a backup, and a list nested in a byte list is refused. At depth 1 the
  // member's key picks the string the integers go into; arrays under other keys are walked and
  // ignored.
  bool on_array_begin(json::error_code& ec) {
    if (profondeur_ == 0) return refuser(ec, "pas un objet");
    if (liste_ != nullptr) return refuser(ec, "liste d'octets invalide");
    if (profondeur_ == 1 && cle_ == "iterations") return refuser(ec, "nombre d'itérations invalide");
    if (profondeur_ == 1) {
      if (cle_ == "sel") liste_ = &fichier.sel;
      if (cle_ == "iv") liste_ = &fichier.iv;
      if (cle_ == "donnees") liste_ = &fichier.donnees;
      if (liste_ != nullptr) {
        liste_->clear();  // a repeated member: the last one counts, as for any JSON reader here
        vues_[indice(cle_)] = true;
      }
    }
    ++profondeur_;
    return true;
  }
  bool on_array_end(std::size_t, json::error_code&) {
    --profondeur_;
    // Leaving a top-level array ends its byte list; arrays deeper down never set liste_.
    if (profondeur_ == 1) liste_ = nullptr;
    return true;
  }
  bool on_key_part(json::string_view s, std::size_t, json::error_code&) {
    if (profondeur_ == 1) morceauxCle_.append(s.data(), s.size());
    return true;
  }
  // Only keys of the top object are kept. A key may arrive in several parts, joined before it
  // counts, and the moved-from buffer is cleared so the next key starts empty.
  bool on_key(json::string_view s, std::size_t, json::error_code&) {
    if (profondeur_ == 1) {
      morceauxCle_.append(s.data(), s.size());
      cle_ = std::move(morceauxCle_);
      morceauxCle_.clear();
    }
    return true;
  }
  bool on_string_part(json::string_view, std::size_t, json::error_code& ec) { return autreValeur(ec); }
  bool on_string(json::string_view, std::size_t, json::error_code& ec) { return autreValeur(ec); }
  bool on_number_part(json::string_view, json::error_code&) { return true; }
  bool on_int64(std::int64_t n, json::string_view, json::error_code& ec) {
    // Only direct elements of a byte list reach here, since nested arrays and objects are refused.
    // Each must be 0 to 255 and becomes one char.
    if (liste_ != nullptr && profondeur_ == 2) {
      if (n < 0 || n > 255) return refuser(ec, "octet hors de 0–255");
      liste_->push_back(static_cast<char>(n));
      return true;
    }
    if (profondeur_ == 1 && cle_ == "iterations") {
      // 0 means the default, iterationsSauvegarde. Otherwise the count must lie within
      // iterationsMin to iterationsMax, so 50 000 or 20 000 000 refuses the file.
      if (n == 0) {
        fichier.iterations = iterationsSauvegarde;
      } else if (n < iterationsMin || n > iterationsMax) {
        return refuser(ec, "nombre d'itérations hors des bornes");
      } else {
        fichier.iterations = n;
      }
      return true;
    }
    return autreValeur(ec);
  }
  bool on_uint64(std::uint64_t, json::string_view, json::error_code& ec) {
    // The parser reports unsigned integers only above the int64 range, so as iterations this is
    // always out of bounds.
    if (profondeur_ == 1 && cle_ == "iterations") return refuser(ec, "nombre d'itérations hors des bornes");
    return autreValeur(ec);
  }
  bool on_double(double, json::string_view, json::error_code& ec) {
    // Values such as 1.5 or 6e5 arrive as doubles and are refused as iterations.
    if (profondeur_ == 1 && cle_ == "iterations") return refuser(ec, "nombre d'itérations invalide");
    return autreValeur(ec);
  }
  bool on_bool(bool, json::error_code& ec) { return autreValeur(ec); }
  bool on_null(json::error_code& ec) { return autreValeur(ec); }
  bool on_comment_part(json::string_view, json::error_code&) { return true; }
  bool on_comment(json::string_view, json::error_code&) { return true; }

  // The root must be an object, and sel, iv and donnees must each have been seen. iterations may
  // be missing and then keeps its default.
  bool complet() const { return racineObjet_ && vues_[0] && vues_[1] && vues_[2]; }

 private:
  // Called only for sel, iv and donnees, so any other key here means donnees.
  static std::size_t indice(std::string_view cle) { return cle == "sel" ? 0 : cle == "iv" ? 1 : 2; }
  // Handles any value the handler does not collect. It is refused inside a byte list, at the root
  // (a bare scalar) or as iterations, and ignored in any other member.
  bool autreValeur(json::error_code& ec) {
    if (liste_ != nullptr) return refuser(ec, "liste d'octets invalide");
    if (profondeur_ == 0) return refuser(ec, "pas un objet");
    if (profondeur_ == 1 && cle_ == "iterations") return refuser(ec, "nombre d'itérations invalide");
    return true;
  }
  // Returning false with an error code stops the parser and hands that code back to write_some.
  bool refuser(json::error_code& ec, std::string_view pourquoi) {
    erreur = std::string(pourquoi);
    ec = json::make_error_code(json::error::syntax);
    return false;
  }

  int profondeur_ = 0;
  bool racineObjet_ = false;
  std::array<bool, 3> vues_{};
  // Last key of the top object; it stays set while its value is parsed, and deeper keys do not
  // touch it.
  std::string cle_;
  std::string morceauxCle_;
  // Points into fichier while inside a byte list, else null; it decides which events refuse.
  std::string* liste_ = nullptr;
};

}  // namespace

// Records are appended as the store holds their text, without parsing them again. One table gives
// "t":[{...},{...}], an empty one "t":[]. Any read failure abandons the whole content.
Resultat<std::string> contenuSauvegarde(Magasin& magasin, std::int64_t maintenantMs) {
  const Resultat<json::object> structure = magasin.lireStructure();
  if (!structure) return Erreur{structure.erreur()};
  std::string contenu = "{\"application\":\"" + std::string(fabricant::identifiantPaquet) + "\",\"exporte_le\":\"" +
                        isoDepuisMs(maintenantMs) + "\",\"structure\":" + json::serialize(*structure);
  for (std::string_view table : tablesDesModules()) {
    contenu += ",\"";
    contenu += table;
    contenu += "\":[";
    bool premiere = true;
    const Resultat<bool> lu = magasin.lireTextesFiches(table, [&](std::string_view fiche) {
      if (!premiere) contenu += ',';
      premiere = false;
      contenu += fiche;
    });
    if (!lu) return Erreur{lu.erreur()};
    contenu += ']';
  }
  contenu += '}';
  return contenu;
}

Resultat<CleSauvegarde> deriverCle(std::string_view phrase, std::string_view sel, std::int64_t iterations) {
  CleSauvegarde cle{};
  // A size beyond int would be cut by the casts, and a failed derivation leaves a key anyone knows.
  if (iterations < 1 || iterations > INT_MAX || phrase.size() > INT_MAX || sel.size() > INT_MAX ||
      PKCS5_PBKDF2_HMAC(phrase.data(), static_cast<int>(phrase.size()), octets(sel), static_cast<int>(sel.size()),
                        static_cast<int>(iterations), EVP_sha256(), static_cast<int>(cle.size()), cle.data()) != 1) {
    // The key is wiped even on failure, so no partial output of the derivation survives.
    OPENSSL_cleanse(cle.data(), cle.size());
    return Erreur{"Dérivation de la clé impossible."};
  }
  return cle;
}

Resultat<std::string> chiffrerAvecCle(std::string_view contenu, const CleSauvegarde& cle, std::string_view sel,
                                      std::string_view iv, std::int64_t iterations) {
  // Sized for the ciphertext, as long as the content, followed by the 16-byte tag.
  std::string donnees(contenu.size() + tailleTag, '\0');
  auto* sortie = reinterpret_cast<unsigned char*>(donnees.data());
  Contexte contexte(EVP_CIPHER_CTX_new());
  int fin = 0;
  // The nonce length is set after choosing the cipher and before key and nonce are given. GCM's
  // final step writes no bytes, so the tag goes right behind the ciphertext.
  if (!contexte || EVP_EncryptInit_ex(contexte.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(contexte.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1 ||
      EVP_EncryptInit_ex(contexte.get(), nullptr, nullptr, cle.data(), octets(iv)) != 1 ||
      !parMorceaux(contenu, sortie,
                   [&](unsigned char* s, int* n, const unsigned char* e, int t) {
                     return EVP_EncryptUpdate(contexte.get(), s, n, e, t);
                   }) ||
      EVP_EncryptFinal_ex(contexte.get(), sortie + contenu.size(), &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(contexte.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tailleTag), sortie + contenu.size()) !=
          1) {
    // Every OpenSSL failure gives the same message; the context is freed by its deleter.
    return Erreur{"Échec de la sauvegarde."};
  }
  // Example: 1 000 000 content bytes give 1 000 016 in donnees. With 16 salt and 12 nonce bytes,
  // the reservation is 1 000 044 × 9 + 512 = 9 000 908 bytes, the 512 covering the header and the
  // keys.
  std::string texte;
  // ecrireOctets makes room for its widest lines, "    255,\n": 9 bytes a byte, reserved here once
  // so that hundreds of Mio of text are never copied into a larger buffer.
  texte.reserve((sel.size() + iv.size() + donnees.size()) * 9 + 512);
  // Header members come in a fixed order, with iterations as passed; the three byte lists follow,
  // donnees last.
  texte +=
      "{\n  \"version\": 1,\n  \"algorithme\": \"AES-256-GCM\",\n  \"kdf\": \"PBKDF2-SHA-256\",\n  \"iterations\": ";
  texte += std::to_string(iterations);
  texte += ",\n";
  ecrireOctets("sel", sel, texte, false);
  ecrireOctets("iv", iv, texte, false);
  ecrireOctets("donnees", donnees, texte, true);
  texte += '}';
  return texte;
}

Resultat<std::string> chiffrerSauvegarde(std::string_view contenu, std::string_view phrase) {
  // Length is counted in code points, not bytes: six accented letters (12 UTF-8 bytes) pass, five
  // ASCII letters do not.
  if (versCodePoints(phrase).size() < longueurMinPhrase) return Erreur{std::string(messagePhraseCourte)};
  // Salt and nonce are drawn anew for each backup, so the key and the GCM nonce are not reused
  // from an earlier file.
  std::string sel(16, '\0');
  std::string iv(12, '\0');
  octetsAleatoires(reinterpret_cast<std::uint8_t*>(sel.data()), sel.size());
  octetsAleatoires(reinterpret_cast<std::uint8_t*>(iv.data()), iv.size());
  Resultat<CleSauvegarde> cle = deriverCle(phrase, sel, iterationsSauvegarde);
  if (!cle) return Erreur{"Échec de la sauvegarde."};
  Resultat<std::string> texte = chiffrerAvecCle(contenu, *cle, sel, iv);
  // The key is wiped whether the encryption succeeded or not; only the text goes back.
  OPENSSL_cleanse(cle.valeur().data(), cle->size());
  return texte;
}

Resultat<FichierSauvegarde> lireFichierSauvegarde(std::string_view texte) {
  // Default options: no comments and no trailing commas are accepted.
  json::basic_parser<LecteurSauvegarde> lecteur(json::parse_options{});
  json::error_code ec;
  // more = false tells the parser the text is complete. write_some stops after the first complete
  // value and returns how many bytes it read.
  const std::size_t lus = lecteur.write_some(false, texte.data(), texte.size(), ec);
  LecteurSauvegarde& h = lecteur.handler();
  // The handler's reason is appended when it refused; a plain syntax error gives the bare message.
  if (ec) return Erreur{std::string(messageIllisible) + (h.erreur.empty() ? "" : " (" + h.erreur + ")")};
  // The parser stops after the object: anything but blanks behind it is not a file we wrote.
  if (texte.find_first_not_of(" \t\r\n", lus) != std::string_view::npos) {
    return Erreur{std::string(messageIllisible) + " (données après l'objet)"};
  }
  if (!h.complet()) return Erreur{std::string(messageIllisible) + " (sel, iv ou donnees manquant)"};
  // GCM needs a nonce, and a donnees shorter than the tag could not be split by dechiffrerAvecCle.
  if (h.fichier.iv.empty() || h.fichier.donnees.size() < tailleTag) return Erreur{std::string(messageIllisible)};
  return std::move(h.fichier);
}

Resultat<json::object> dechiffrerAvecCle(const FichierSauvegarde& fichier, const CleSauvegarde& cle) {
  // Relies on lireFichierSauvegarde having ensured at least 16 bytes. Example: 116 bytes split
  // into 100 of ciphertext and the last 16 as the tag.
  const std::string_view chiffre = std::string_view(fichier.donnees).substr(0, fichier.donnees.size() - tailleTag);
  std::string clair(chiffre.size(), '\0');
  auto* sortie = reinterpret_cast<unsigned char*>(clair.data());
  std::array<unsigned char, tailleTag> tag{};
  std::memcpy(tag.data(), fichier.donnees.data() + chiffre.size(), tailleTag);
  Contexte contexte(EVP_CIPHER_CTX_new());
  int fin = 0;
  // The expected tag is set before the final step, which fails on a mismatch. A wrong key and an
  // altered byte look the same, hence the single message.
  const bool ok =
      contexte && EVP_DecryptInit_ex(contexte.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(contexte.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(fichier.iv.size()), nullptr) == 1 &&
      EVP_DecryptInit_ex(contexte.get(), nullptr, nullptr, cle.data(), octets(fichier.iv)) == 1 &&
      parMorceaux(chiffre, sortie,
                  [&](unsigned char* s, int* n, const unsigned char* e, int t) {
                    return EVP_DecryptUpdate(contexte.get(), s, n, e, t);
                  }) &&
      EVP_CIPHER_CTX_ctrl(contexte.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tailleTag), tag.data()) == 1 &&
      EVP_DecryptFinal_ex(contexte.get(), sortie + chiffre.size(), &fin) == 1;
  if (!ok) {
    // Decrypted bytes are wiped when the tag fails, so unverified plaintext is not kept.
    OPENSSL_cleanse(clair.data(), clair.size());
    return Erreur{"Phrase secrète incorrecte ou fichier modifié."};
  }
  std::optional<json::value> contenu = lireJson(clair);
  // A verified plaintext can still be any JSON value; only an object counts as backup content.
  if (!contenu || !contenu->is_object()) return Erreur{"Le contenu de la sauvegarde n'est pas un objet JSON."};
  return std::move(contenu->get_object());
}

Resultat<json::object> dechiffrerSauvegarde(const FichierSauvegarde& fichier, std::string_view phrase) {
  // Uses the file's iterations (600 000 when it gave none or 0), so files written with another
  // count still open.
  Resultat<CleSauvegarde> cle = deriverCle(phrase, fichier.sel, fichier.iterations);
  if (!cle) return Erreur{cle.erreur()};
  Resultat<json::object> contenu = dechiffrerAvecCle(fichier, *cle);
  // The key is wiped whatever the outcome of decryption.
  OPENSSL_cleanse(cle.valeur().data(), cle->size());
  return contenu;
}

std::string nomFichierSauvegarde(std::int64_t maintenantMs) {
  return "blv-sauvegarde-" + std::to_string(maintenantMs) + ".tavrin.json";
}

}  // namespace tavrin
