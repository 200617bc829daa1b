// Arbitrary bytes as a document description for the PDF engine: either a PDF or a French refusal,
// never a crash. Descriptions come from the page, which may send anything.

#include "commun/json.hpp"
#include "documents/moteur_pdf.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  static tavrin::documents::MoteurPdf moteur;
  const std::optional<tavrin::json::value> lu =
      tavrin::lireJson(std::string_view(reinterpret_cast<const char*>(donnees), taille));
  if (!lu || !lu->is_object()) return 0;
  const tavrin::Resultat<std::string> pdf = moteur.rendre(lu->get_object());
  if (pdf && pdf->rfind("%PDF-", 0) != 0) std::abort();
  if (!pdf && pdf.erreur().empty()) std::abort();
  return 0;
}
