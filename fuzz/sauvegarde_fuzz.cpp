// Arbitrary bytes as a backup file chosen by the owner: read, then decrypted with a fixed key (the
// derivation is left out, it only slows the search). Either a refusal or a content object, never a
// crash; a file that asks for iterations outside the bounds is never accepted.

#include "exchange/sauvegarde.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  const tavrin::Resultat<tavrin::FichierSauvegarde> fichier = tavrin::lireFichierSauvegarde(texte);
  if (!fichier) {
    if (fichier.erreur().empty()) std::abort();
    return 0;
  }
  if (fichier->iterations < tavrin::iterationsMin || fichier->iterations > tavrin::iterationsMax) std::abort();
  if (fichier->iv.empty() || fichier->donnees.size() < 16) std::abort();
  static const tavrin::CleSauvegarde cle{};
  const tavrin::Resultat<tavrin::json::object> contenu = tavrin::dechiffrerAvecCle(*fichier, cle);
  if (!contenu && contenu.erreur().empty()) std::abort();
  return 0;
}
