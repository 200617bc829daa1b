// The WhatsApp recap of a record.

#include "documents/recapitulatif.hpp"
#include "catalogue/definition.hpp"

#include "catalogue/formats.hpp"
#include "commun/json.hpp"
#include "commun/lecture.hpp"
#include "commun/texte.hpp"

namespace tavrin {

namespace {

//! The field that holds the customer's number: a telephone or WhatsApp field of the module.
bool estChampTelephone(const Champ& champ) {
  const std::u32string libelle = plier(versCodePoints(champ.libelle));
  return champ.cle.substr(0, 9) == "telephone" || libelle.find(U"whatsapp") != std::u32string::npos ||
         libelle.find(U"telephone") != std::u32string::npos;
}

//! A customer's number has digits: "néant" or "—" typed in a phone field is not one.
bool contientChiffre(std::string_view texte) { return texte.find_first_of("0123456789") != std::string_view::npos; }

}  // namespace

Recapitulatif recapitulatifWhatsApp(const Module& module, const json::object& fiche, const json::object& structure) {
  Recapitulatif recap;
  std::string devise = texteOu(structure, "devise");
  if (rogner(devise).empty()) devise = "FCFA";
  recap.texte = "*" + texteOu(structure, "nomOrganisme") + " — " + std::string(module.objetCentral) + "*";
  for (const Champ& champ : module.champs) {
    const json::value* valeur = fiche.if_contains(champ.cle);
    if (valeur == nullptr || valeur->is_null()) continue;
    const std::string brut = texteDe(*valeur);
    if (rogner(brut).empty()) continue;
    const std::string texte = champ.estMontant() ? formaterMontant(*valeur, devise) : brut;
    recap.texte += "\n- " + std::string(champ.libelle) + " : " + texte;
    if (recap.numero.empty() && estChampTelephone(champ) && contientChiffre(texte))
      recap.numero = std::string(rogner(texte));
  }
  return recap;
}

}  // namespace tavrin
