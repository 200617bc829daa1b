/*
 * Holds a fixed table of thirteen countries with their code, dialling prefix, currency, displayed
 * currency and default signature city, plus the business identity object built from it. A country
 * lookup falls back to République du Congo. `choisirPays` rewrites the identity's country fields,
 * and `fusionnerStructure` lays a stored identity over the defaults. `refusStructure` checks a
 * submitted identity and answers with the first French message that refuses it, or an empty
 * string.
 */
#include "shell/identite.hpp"

#include "commun/texte.hpp"

#include <algorithm>
#include <array>

namespace tavrin {

namespace {

// The order matters: `rangCongo` indexes this array.
constexpr std::array<Pays, 13> pays = {{
    {"Cameroun", "CM", "+237", "XAF", "FCFA", "Yaoundé"},
    {"République centrafricaine", "CF", "+236", "XAF", "FCFA", "Bangui"},
    {"République du Congo", "CG", "+242", "XAF", "FCFA", "Brazzaville"},
    {"Gabon", "GA", "+241", "XAF", "FCFA", "Libreville"},
    {"Tchad", "TD", "+235", "XAF", "FCFA", "N'Djamena"},
    {"Bénin", "BJ", "+229", "XOF", "FCFA", "Cotonou"},
    {"Burkina Faso", "BF", "+226", "XOF", "FCFA", "Ouagadougou"},
    {"Côte d'Ivoire", "CI", "+225", "XOF", "FCFA", "Abidjan"},
    {"Mali", "ML", "+223", "XOF", "FCFA", "Bamako"},
    {"Niger", "NE", "+227", "XOF", "FCFA", "Niamey"},
    {"Sénégal", "SN", "+221", "XOF", "FCFA", "Dakar"},
    {"Togo", "TG", "+228", "XOF", "FCFA", "Lomé"},
    {"République démocratique du Congo", "CD", "+243", "CDF", "CDF", "Kinshasa"},
}};

// Index of République du Congo, the row used for defaults and for any unknown code.
constexpr std::size_t rangCongo = 2;

}  // namespace

std::span<const Pays> tableDesPays() { return pays; }

const Pays& paysDuCode(std::string_view code) {
  for (const Pays& p : pays) {
    if (p.code == code) return p;
  }
  // An empty or unknown code, including one from a stored identity, yields République du Congo.
  return pays[rangCongo];
}

std::string libellePays(const Pays& p) {
  // For example "Gabon (+241 — FCFA)".
  return std::string(p.nom) + " (" + std::string(p.indicatif) + " — " + std::string(p.deviseAffichee) + ")";
}

std::string mentionsDuPays(const Pays& p) {
  // For example "Gabon\nDevise : FCFA (XAF)"; `choisirPays` writes this over any edited
  // `mentionsDroite`.
  return std::string(p.nom) + "\nDevise : " + std::string(p.deviseAffichee) + " (" + std::string(p.devise) + ")";
}

json::object choisirPays(const json::object& structure, std::string_view code) {
  const Pays& choisi = paysDuCode(code);
  json::object resultat = structure;
  resultat["paysCode"] = choisi.code;
  resultat["devise"] = choisi.deviseAffichee;
  resultat["mentionsDroite"] = mentionsDuPays(choisi);
  // A city the business typed stays; the former country's, or none, follows the new country.
  const json::value* ville = structure.if_contains("villeSignature");
  const std::string_view actuelle = ville != nullptr && ville->is_string() ? std::string_view(ville->get_string()) : "";
  const json::value* ancien = structure.if_contains("paysCode");
  const std::string_view codeAncien =
      ancien != nullptr && ancien->is_string() ? std::string_view(ancien->get_string()) : "";
  // From "GA" with city "Libreville", choosing "SN" gives "Dakar", while "Franceville" would stay.
  // With no stored `paysCode`, the old code is "", so the city is compared with Brazzaville.
  if (actuelle.empty() || actuelle == paysDuCode(codeAncien).ville || actuelle == villeSignatureParDefaut) {
    resultat["villeSignature"] = choisi.ville;
  }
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
    // Every stored member replaces its default, including null values and members the defaults
    // lack. A stored value that is not an object leaves the defaults whole.
    for (const auto& membre : stockee->get_object()) structure[membre.key()] = membre.value();
  }
  return structure;
}

namespace {

//! The label of a member on the settings screen, for the messages.
//! Members an identity may hold, and the longest name of one: the settings use about twenty.
constexpr std::size_t maxMembresIdentite = 64;
// Compared with the key's size in bytes, not characters.
constexpr std::size_t maxTexteCle = 64;

std::string_view libelleMembre(std::string_view cle) {
  if (cle == "nomOrganisme") return "Entreprise";
  if (cle == "mentionsDroite") return "Mentions en-tête A4";
  if (cle == "villeSignature") return "Ville signature";
  if (cle == "signataireNom") return "Signataire";
  if (cle == "signataireFonction") return "Fonction";
  if (cle == "signataireTitre") return "Titre du signataire";
  if (cle == "niveaux") return "Lignes sous le nom";
  // Members not listed here get an empty label, which `leChamp` turns into a generic phrase.
  return {};
}

//! "Le champ « Entreprise »", or, for a member the screen does not show, a phrase that does not
//! repeat what the caller sent.
std::string leChamp(std::string_view cle) {
  const std::string_view libelle = libelleMembre(cle);
  return libelle.empty() ? std::string("Un champ de l'identité") : "Le champ « " + std::string(libelle) + " »";
}

//! Characters of a UTF-8 text: its bytes that start one.
std::size_t nombreDeCaracteres(std::string_view texte) {
  // Counts each byte that is not a continuation byte (10xxxxxx): "Lomé" is five bytes and four
  // characters.
  return static_cast<std::size_t>(
      std::count_if(texte.begin(), texte.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string tropLong(std::string_view cle) {
  return leChamp(cle) + " dépasse " + grouperParTrois(std::to_string(maxTexteIdentite)) +
         " caractères : raccourcissez-le.";
}

}  // namespace

// The checks run in order and the first failure is returned; an empty string means the identity is
// accepted.
std::string refusStructure(const json::value& structure) {
  if (!structure.is_object()) return "L'identité de l'entreprise doit être un objet JSON.";
  // The member count is checked before any member is read, so an oversized object is refused in
  // one step.
  if (structure.get_object().size() > maxMembresIdentite) return "L'identité de l'entreprise a trop de champs.";
  for (const auto& membre : structure.get_object()) {
    if (membre.key().size() > maxTexteCle) return "L'identité de l'entreprise a un champ au nom trop long.";
    const std::string_view cle = membre.key();
    const json::value& valeur = membre.value();
    // Image members may only be a string or null, and their length is not limited here.
    if (std::find(membresImagesIdentite.begin(), membresImagesIdentite.end(), cle) != membresImagesIdentite.end()) {
      if (!valeur.is_string() && !valeur.is_null())
        return "Le visuel « " + std::string(cle) + " » doit être une image.";
      continue;
    }
    // Numbers, booleans and null pass untouched; text is limited in characters, not bytes.
    if (valeur.is_string()) {
      if (nombreDeCaracteres(valeur.get_string()) > maxTexteIdentite) return tropLong(cle);
    } else if (valeur.is_array() && cle == "niveaux") {
      const json::array& lignes = valeur.get_array();
      if (lignes.size() > maxNiveauxIdentite) {
        return "Au plus " + std::to_string(maxNiveauxIdentite) + " lignes sous le nom de l'entreprise.";
      }
      for (const json::value& ligne : lignes) {
        if (!ligne.is_string()) return "Les lignes sous le nom de l'entreprise doivent être des textes.";
        if (nombreDeCaracteres(ligne.get_string()) > maxTexteIdentite) return tropLong(cle);
      }
    } else if (valeur.is_object() || valeur.is_array()) {
      // Any other array, or any object, is refused.
      return leChamp(cle) + " doit être un texte, un nombre ou une case.";
    }
  }
  return {};
}

json::object paysEnJson(const Pays& p) {
  // Exposes the country row with its composed label, as `libellePays` builds it.
  return {{"nom", p.nom},
          {"code", p.code},
          {"indicatif", p.indicatif},
          {"devise", p.devise},
          {"deviseAffichee", p.deviseAffichee},
          {"libelle", libellePays(p)}};
}

}  // namespace tavrin
