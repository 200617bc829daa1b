// The WhatsApp recap of a record.

#include "documents/recapitulatif.hpp"

#include "catalogue/formats.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

namespace tavrin {

namespace {

std::string_view texteDe(const json::object& objet, std::string_view cle, std::string_view defaut) {
  const json::value* v = objet.if_contains(cle);
  return v != nullptr && v->is_string() && !rogner(v->get_string()).empty() ? std::string_view(v->get_string())
                                                                            : defaut;
}

//! The field that holds the customer's number: a telephone or WhatsApp field of the module.
bool estChampTelephone(const Champ& champ) {
  const std::u32string libelle = plier(versCodePoints(champ.libelle));
  return champ.cle.substr(0, 9) == "telephone" || libelle.find(U"whatsapp") != std::u32string::npos ||
         libelle.find(U"telephone") != std::u32string::npos;
}

std::string texteStocke(const json::value& valeur) {
  if (valeur.is_string()) return std::string(valeur.get_string());
  if (valeur.is_number()) return texteNombre(valeur.to_number<double>());
  if (valeur.is_bool()) return valeur.get_bool() ? "true" : "false";
  return json::serialize(valeur);
}

}  // namespace

Recapitulatif recapitulatifWhatsApp(const Module& module, const json::object& fiche, const json::object& structure) {
  Recapitulatif recap;
  const std::string_view devise = texteDe(structure, "devise", "FCFA");
  recap.texte =
      "*" + std::string(texteDe(structure, "nomOrganisme", "")) + " — " + std::string(module.objetCentral) + "*";
  for (const Champ& champ : module.champs) {
    const json::value* valeur = fiche.if_contains(champ.cle);
    if (valeur == nullptr || valeur->is_null()) continue;
    const std::string texte = champ.estMontant() ? formaterMontant(*valeur, devise) : texteStocke(*valeur);
    if (rogner(texteStocke(*valeur)).empty()) continue;
    recap.texte += "\n- " + std::string(champ.libelle) + " : " + texte;
    if (recap.numero.empty() && estChampTelephone(champ)) recap.numero = std::string(rogner(texte));
  }
  return recap;
}

}  // namespace tavrin
