/*
 * Saves files a page sends into a sub-folder of the user's documents, opens that folder or a
 * permitted link with the system's default program, and reads the machine identifier. Names from
 * the page pass through assainirNom before they form a path, Base64 content passes through
 * decoderBase64 before it is written atomically, and links pass a prefix and a character check
 * before they are opened.
 */
#include "commandes/fichiers.hpp"

#include "commun/crypto.hpp"
#include "commun/fichier_atomique.hpp"
#include "platform/dossiers.hpp"
#include "platform/systeme.hpp"

#include <system_error>

namespace tavrin {

namespace {

// True for an ASCII letter or digit, or for any character of `autres`; bytes of 0x80 and above
// never count as letters here.
bool estAscii(char c, std::string_view autres) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         autres.find(c) != std::string_view::npos;
}

bool estEspaceAscii(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int valeurBase64(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The extension with its dot, taken from the last dot and lower-cased in ASCII: "Rapport.PDF"
// gives ".pdf", "a.tar.GZ" gives ".gz", and a name without a dot gives an empty text.
std::string extensionMinuscule(std::string_view nom) {
  const std::size_t point = nom.rfind('.');
  std::string extension(point == std::string_view::npos ? std::string_view() : nom.substr(point));
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace

// Example: "Reçu n°3.pdf" gives "Re_u n_3.pdf", each two-byte character becoming a single "_";
// "../etc" becomes ".._etc" and then "_etc", since "/" is replaced before the dots are trimmed.
std::string assainirNom(std::string_view texte, std::string_view repli) {
  std::string nom;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const auto octet = static_cast<unsigned char>(texte[i]);
    if (octet >= 0x80) {
      // One "_" per character, not per byte: skip the continuation bytes of a UTF-8 sequence.
      nom += '_';
      while (i + 1 < texte.size() && (static_cast<unsigned char>(texte[i + 1]) & 0xC0) == 0x80) ++i;
      continue;
    }
    nom += estAscii(texte[i], " _-.") ? texte[i] : '_';
  }
  // Spaces are trimmed first and dots second, from whatever the spaces leave; a name made only of
  // dots and spaces ends empty and takes the fallback.
  std::string_view vue = nom;
  while (!vue.empty() && estEspaceAscii(vue.front())) vue.remove_prefix(1);
  while (!vue.empty() && estEspaceAscii(vue.back())) vue.remove_suffix(1);
  while (!vue.empty() && vue.front() == '.') vue.remove_prefix(1);
  while (!vue.empty() && vue.back() == '.') vue.remove_suffix(1);
  // ".." anywhere inside the name, as in "a..b", also takes the fallback, even though every "/" is
  // already gone.
  if (vue.empty() || vue.find("..") != std::string_view::npos) return std::string(repli);
  return std::string(vue);
}

// Each character adds 6 bits, and a byte is emitted whenever 8 are pending. Example "TWE=": T (19)
// and W (22) give 1238 over 12 bits, emitting 1238 >> 4 = 77 "M"; E (4) leaves 10 bits and emits
// 97 "a"; "=" stops the loop, giving "Ma". High bits shifted out of the accumulator are never read
// again. Empty input gives an empty text, not nullopt.
std::optional<std::string> decoderBase64(std::string_view texte) {
  std::string octets;
  unsigned accumulateur = 0;
  int bits = 0;
  for (char c : texte) {
    if (estEspaceAscii(c)) continue;
    if (c == '=') break;
    const int valeur = valeurBase64(c);
    if (valeur < 0) return std::nullopt;
    accumulateur = (accumulateur << 6) | static_cast<unsigned>(valeur);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      octets += static_cast<char>((accumulateur >> bits) & 0xFF);
    }
  }
  return octets;
}

Resultat<std::string> enregistrerFichierLocal(const std::filesystem::path& base, std::string_view dossierApp,
                                              std::string_view nomFichier, std::string_view contenuBase64,
                                              bool ouvrirApres) {
  const std::optional<std::string> octets = decoderBase64(contenuBase64);
  if (!octets) return Erreur{"Caractère base64 invalide"};
  return enregistrerOctetsLocal(base, dossierApp, nomFichier, *octets, ouvrirApres);
}

Resultat<std::string> enregistrerOctetsLocal(const std::filesystem::path& base, std::string_view dossierApp,
                                             std::string_view nomFichier, std::string_view octets, bool ouvrirApres) {
  // The fallbacks supply a folder and a name whenever the page's own ones sanitise to nothing.
  const std::string dossier = assainirNom(dossierApp, "TAVRIN");
  const std::string nom = assainirNom(nomFichier, "document-tavrin.pdf");
  const std::filesystem::path chemin = base / cheminDepuisUtf8(dossier) / cheminDepuisUtf8(nom);
  if (Resultat<bool> ecrit = ecrireFichierAtomique(chemin, octets); !ecrit) return Erreur{ecrit.erreur()};
  const std::string extension = extensionMinuscule(nom);
  // Files with any other extension are written but never opened, whatever ouvrirApres says.
  if (ouvrirApres && (extension == ".pdf" || extension == ".csv" || extension == ".json")) {
    ouvrirAvecLeProgrammeParDefaut(utf8DepuisChemin(chemin));  // fire and forget: a failure to open is not the save's
  }
  return utf8DepuisChemin(chemin);
}

Resultat<bool> ouvrirDossierDocuments(const std::filesystem::path& base, std::string_view dossierApp) {
  const std::filesystem::path dossier = base / cheminDepuisUtf8(assainirNom(dossierApp, "TAVRIN"));
  std::error_code erreur;
  // The error_code overload does not throw; a folder that is missing, or that cannot be examined,
  // gets the same message.
  if (!std::filesystem::is_directory(dossier, erreur))
    return Erreur{"Dossier introuvable : aucun fichier n'y a encore été enregistré."};
  const std::string echec = ouvrirAvecLeProgrammeParDefaut(utf8DepuisChemin(dossier));
  if (!echec.empty()) return Erreur{"Ouverture du dossier impossible : " + echec};
  return true;
}

Resultat<bool> ouvrirUrlExterne(std::string_view url) {
  // Cutting the url to the prefix's length means a shorter url never matches; the prefix ends with
  // "/", so the host must be exactly wa.me.
  if (url.substr(0, prefixeLienAutorise.size()) != prefixeLienAutorise) {
    return Erreur{"Seule l'ouverture volontaire de WhatsApp est autorisée."};
  }
  for (char c : url) {
    // Every byte must be an ASCII letter, a digit or a URL character: a space, a double quote, a
    // backslash or a non-ASCII byte refuses the link before any program sees it.
    if (!estAscii(c, "-._~:/?#[]@!$&'()*+,;=%")) return Erreur{"Lien refusé : caractère non autorisé."};
  }
  const std::string echec = ouvrirAvecLeProgrammeParDefaut(url);
  if (!echec.empty()) return Erreur{"Ouverture externe impossible : " + echec};
  return true;
}

std::string lireSourceAppareil() {
  const std::string identifiant = identifiantMachine();
  return identifiant.empty() ? "POSTE-LOCAL-FALLBACK" : identifiant;
}

}  // namespace tavrin
