// Arbitrary bytes as a synchronisation package chosen by the owner, imported into a real store:
// either one of the two refusals or counts that add up, never a crash; the journal stays intact.

#include "commun/environnement.hpp"
#include "exchange/paquet.hpp"
#include "store/magasin.hpp"

#include <unistd.h>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static tavrin::EnvironnementSysteme environnement;
  static std::unique_ptr<tavrin::Magasin> magasin = [] {
    const auto dossier = std::filesystem::temp_directory_path() / ("tavrin-fuzz-paquet-" + std::to_string(getpid()));
    std::filesystem::remove_all(dossier);
    auto ouvert = tavrin::Magasin::ouvrir(dossier, environnement);
    if (!ouvert) std::abort();
    auto m = std::move(ouvert).valeur();
    if (!m->genererExemples("fuzz")) std::abort();
    return m;
  }();
  const std::string_view texte(reinterpret_cast<const char*>(donnees), taille);
  const tavrin::Resultat<tavrin::BilanImport> bilan = tavrin::importerPaquet(*magasin, texte, "fuzz");
  if (!bilan) {
    // The two refusals: a file that is no package, and a package of a format this program does not read.
    if (bilan.erreur() != tavrin::messagePaquetInvalide &&
        !bilan.erreur().starts_with(tavrin::debutRefusFormatRecent)) {
      std::abort();
    }
    return 0;
  }
  if (bilan->ajoutes < 0 || bilan->misAJour < 0 || bilan->supprimes < 0) std::abort();
  for (const tavrin::json::value& conflit : bilan->conflits) {
    if (!conflit.is_object() || conflit.get_object().at("source") != "paquet") std::abort();
  }
  if (!magasin->verifierJournal()->intact) std::abort();
  return 0;
}
