#include "catalogue/lignes.hpp"

#include "catalogue/formats.hpp"
#include "commun/nombres.hpp"
#include "commun/texte.hpp"

#include <algorithm>

namespace tavrin {

namespace {

const json::array* lignesDe(const json::object& fiche) {
  const json::value* lignes = fiche.if_contains("lignes");
  return lignes != nullptr && lignes->is_array() ? &lignes->get_array() : nullptr;
}

double montantDeLigne(const json::object& ligne) {
  return std::max(0.0, nombreOuZero(ligne.if_contains("quantite")) * nombreOuZero(ligne.if_contains("prix_unitaire")));
}

std::string texteDe(const json::object& objet, std::string_view cle) {
  const json::value* valeur = objet.if_contains(cle);
  return valeur != nullptr && valeur->is_string() ? std::string(rogner(valeur->get_string())) : std::string();
}

//! 2.5 → "2,5": quantities are read by French speakers.
std::string quantiteLisible(double quantite) {
  std::string texte = texteNombre(quantite);
  std::replace(texte.begin(), texte.end(), '.', ',');
  return texte;
}

}  // namespace

bool aDesLignes(const json::object& fiche) {
  const json::array* lignes = lignesDe(fiche);
  return lignes != nullptr &&
         std::any_of(lignes->begin(), lignes->end(), [](const json::value& l) { return l.is_object(); });
}

double totalDuTicket(const json::object& fiche) {
  double base = 0.0;
  if (aDesLignes(fiche)) {
    for (const json::value& ligne : *lignesDe(fiche)) {
      if (ligne.is_object()) base += montantDeLigne(ligne.get_object());
    }
  } else {
    base =
        std::max(0.0, nombreOuZero(fiche.if_contains("quantite")) * nombreOuZero(fiche.if_contains("prix_unitaire")));
  }
  return std::max(0.0, base - nombreOuZero(fiche.if_contains("remise")));
}

std::string texteDesLignes(const json::value& lignes, std::string_view devise) {
  if (!lignes.is_array()) return lignes.is_string() ? std::string(lignes.get_string()) : std::string();
  std::string texte;
  for (const json::value& valeur : lignes.get_array()) {
    if (!valeur.is_object()) continue;
    const json::object& ligne = valeur.get_object();
    const std::string unite = texteDe(ligne, "unite");
    std::string morceau = quantiteLisible(nombreOuZero(ligne.if_contains("quantite"))) + " " +
                          (unite.empty() || unite == "pièce" ? std::string("pièce(s)") : unite);
    for (const char* cle : {"article", "traitement"}) {
      const std::string partie = texteDe(ligne, cle);
      if (!partie.empty()) morceau += " · " + partie;
    }
    morceau += " · " + formaterMontant(valeurNombre(nombreOuZero(ligne.if_contains("prix_unitaire"))), devise) + " → " +
               formaterMontant(valeurNombre(montantDeLigne(ligne)), devise);
    if (!texte.empty()) texte += '\n';
    texte += morceau;
  }
  return texte;
}

std::string resumeDesLignes(const json::array& lignes) {
  std::string resume;
  for (const json::value& valeur : lignes) {
    if (!valeur.is_object()) continue;
    const json::object& ligne = valeur.get_object();
    std::string morceau = quantiteLisible(nombreOuZero(ligne.if_contains("quantite")));
    const std::string unite = texteDe(ligne, "unite");
    if (!unite.empty() && unite != "pièce") morceau += " " + unite;
    const std::string article = texteDe(ligne, "article");
    if (!article.empty()) morceau += " " + article;
    if (!resume.empty()) resume += " + ";
    resume += morceau;
  }
  return resume;
}

void appliquerLignes(json::object& fiche) {
  if (!aDesLignes(fiche)) return;
  json::array& lignes = fiche["lignes"].get_array();
  double quantite = 0.0;
  for (json::value& valeur : lignes) {
    if (!valeur.is_object()) continue;
    json::object& ligne = valeur.get_object();
    ligne["montant"] = valeurNombre(montantDeLigne(ligne));
    quantite += std::max(0.0, nombreOuZero(ligne.if_contains("quantite")));
  }
  fiche["quantite"] = valeurNombre(quantite);
  const json::value* designation = fiche.if_contains("designation");
  if (designation == nullptr || designation->is_null() ||
      (designation->is_string() && rogner(designation->get_string()).empty())) {
    fiche["designation"] = resumeDesLignes(lignes);
  }
}

}  // namespace tavrin
