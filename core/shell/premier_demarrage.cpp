/*
 * Builds the first-start form's starting values and turns the form's answers into the business's
 * identity settings. brouillonPremierDemarrage starts from fixed values and lets a saved progress
 * replace only the items whose JSON type is right. structurePremierDemarrage reads those same keys
 * back, trims every text and uses defaults for the empty ones. It takes the code, the displayed
 * currency, the mentions and, when needed, the signature city from the chosen country's row.
 */
#include "shell/premier_demarrage.hpp"

#include "commun/lecture.hpp"
#include "commun/texte.hpp"
#include "shell/identite.hpp"

#include <array>
#include <string_view>

namespace tavrin {

namespace {

//! The text items of the saved progress; the PIN is never one of them.
constexpr std::array<std::string_view, 6> textesDuBrouillon = {"identifiant",    "nomOrganisme",  "paysCode",
                                                               "villeSignature", "signataireNom", "signataireFonction"};

// Trims the text under cle. rogneOu below falls back to defaut when the trimmed text is empty, so
// "   " for nomOrganisme gives "Mon Entreprise".
std::string rogne(const json::object& reponses, std::string_view cle) {
  return std::string(rogner(texteOu(reponses, cle)));
}

std::string rogneOu(const json::object& reponses, std::string_view cle, std::string_view defaut) {
  const std::string texte = rogne(reponses, cle);
  return texte.empty() ? std::string(defaut) : texte;
}

//! The city typed, or the chosen country's: the form starts with the default country's city, which
//! stands for none once another country is chosen.
std::string villeDeSignature(const json::object& reponses, const Pays& pays) {
  // The text is trimmed before the comparison, so " Brazzaville " with spaces also gives the
  // chosen country's own city.
  const std::string ville = rogne(reponses, "villeSignature");
  return ville.empty() || ville == villeSignatureParDefaut ? std::string(pays.ville) : ville;
}

}  // namespace

json::object brouillonPremierDemarrage(const json::value* sauvegarde) {
  json::object brouillon{{"etape", 1},
                         {"identifiant", "proprietaire"},
                         {"nomOrganisme", ""},
                         {"paysCode", "CG"},
                         {"villeSignature", villeSignatureParDefaut},
                         {"signataireNom", ""},
                         {"signataireFonction", "Le Directeur"}};
  if (sauvegarde == nullptr || !sauvegarde->is_object()) return brouillon;
  const json::object& garde = sauvegarde->get_object();
  // Only the numbers 1 and 2 are taken: 2.0 becomes step 2, while 3, 1.5 or the text "2" leave
  // step 1.
  if (const json::value* etape = garde.if_contains("etape");
      etape != nullptr && etape->is_number() && (etape->to_number<double>() == 1 || etape->to_number<double>() == 2)) {
    brouillon["etape"] = static_cast<int>(etape->to_number<double>());
  }
  // A key whose saved value is not a string keeps its initial value.
  for (std::string_view cle : textesDuBrouillon) {
    if (const json::value* texte = garde.if_contains(cle); texte != nullptr && texte->is_string())
      brouillon[cle] = *texte;
  }
  return brouillon;
}

json::object structurePremierDemarrage(const json::object& reponses) {
  const Pays& pays = paysDuCode(texteOu(reponses, "paysCode"));
  return {
      {"nomOrganisme", rogneOu(reponses, "nomOrganisme", "Mon Entreprise")},
      {"niveaux", json::array()},
      {"paysCode", pays.code},
      {"devise", pays.deviseAffichee},
      {"mentionsDroite", mentionsDuPays(pays)},
      {"villeSignature", villeDeSignature(reponses, pays)},
      {"signataireTitre", ""},
      {"signataireNom", rogne(reponses, "signataireNom")},
      {"signataireFonction", rogneOu(reponses, "signataireFonction", "Le Responsable")},
      {"afficherLogo", false},
      {"apposerSignature", false},
      {"apposerCachet", false},
  };
}

}  // namespace tavrin
