#include "shell/identite.hpp"

#include <array>

namespace tavrin {

namespace {

constexpr std::array<Pays, 13> pays = {{
    {"Cameroun", "CM", "+237", "XAF", "FCFA"},
    {"République centrafricaine", "CF", "+236", "XAF", "FCFA"},
    {"République du Congo", "CG", "+242", "XAF", "FCFA"},
    {"Gabon", "GA", "+241", "XAF", "FCFA"},
    {"Tchad", "TD", "+235", "XAF", "FCFA"},
    {"Bénin", "BJ", "+229", "XOF", "FCFA"},
    {"Burkina Faso", "BF", "+226", "XOF", "FCFA"},
    {"Côte d'Ivoire", "CI", "+225", "XOF", "FCFA"},
    {"Mali", "ML", "+223", "XOF", "FCFA"},
    {"Niger", "NE", "+227", "XOF", "FCFA"},
    {"Sénégal", "SN", "+221", "XOF", "FCFA"},
    {"Togo", "TG", "+228", "XOF", "FCFA"},
    {"République démocratique du Congo", "CD", "+243", "CDF", "CDF"},
}};

constexpr std::size_t rangCongo = 2;

}  // namespace

std::span<const Pays> tableDesPays() { return pays; }

const Pays& paysDuCode(std::string_view code) {
  for (const Pays& p : pays) {
    if (p.code == code) return p;
  }
  return pays[rangCongo];
}

std::string libellePays(const Pays& p) {
  return std::string(p.nom) + " (" + std::string(p.indicatif) + " — " + std::string(p.deviseAffichee) + ")";
}

std::string mentionsDuPays(const Pays& p) {
  return std::string(p.nom) + "\nDevise : " + std::string(p.deviseAffichee) + " (" + std::string(p.devise) + ")";
}

json::object choisirPays(const json::object& structure, std::string_view code) {
  const Pays& choisi = paysDuCode(code);
  json::object resultat = structure;
  resultat["paysCode"] = choisi.code;
  resultat["devise"] = choisi.deviseAffichee;
  resultat["mentionsDroite"] = mentionsDuPays(choisi);
  return resultat;
}

json::object structureParDefaut() {
  const Pays& congo = pays[rangCongo];
  return {
      {"nomOrganisme", "Mon Entreprise"},
      {"niveaux", json::array()},
      {"paysCode", congo.code},
      {"devise", congo.deviseAffichee},
      {"mentionsDroite", mentionsDuPays(congo)},
      {"villeSignature", villeSignatureParDefaut},
      {"signataireTitre", ""},
      {"signataireNom", ""},
      {"signataireFonction", "Le Responsable"},
      {"afficherLogo", false},
      {"apposerSignature", false},
      {"apposerCachet", false},
  };
}

json::object fusionnerStructure(const json::value* stockee) {
  json::object structure = structureParDefaut();
  if (stockee != nullptr && stockee->is_object()) {
    for (const auto& membre : stockee->get_object()) structure[membre.key()] = membre.value();
  }
  return structure;
}

json::object paysEnJson(const Pays& p) {
  return {{"nom", p.nom},
          {"code", p.code},
          {"indicatif", p.indicatif},
          {"devise", p.devise},
          {"deviseAffichee", p.deviseAffichee},
          {"libelle", libellePays(p)}};
}

}  // namespace tavrin
