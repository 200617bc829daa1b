/*
 * Turns stored field-size preferences into the values used on screen, and builds the object
 * written back. Reading takes the account's stored object over the device's, runs each member
 * through `borne`, and on the phone layout swaps unchosen desktop defaults for phone ones. Writing
 * clamps the same way and stamps the user-choice flag and `versionSchema`.
 */
#include "shell/affichage.hpp"

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

// Written into every stored object by `objetAStocker`; no reading here looks at it.
constexpr int versionSchema = 2;
// The desktop defaults, also the exact pair that marks a phone reading as carried over from a
// desktop.
constexpr ValeursAffichage bureau{44, 8};
constexpr ValeursAffichage telephoneParDefaut{40, 2};

//! A stored value in its range; missing, not a number or 0 (what an emptied slider leaves) is the default.
int borne(const json::value* valeur, int defaut, int min, int max) {
  if (valeur == nullptr || !valeur->is_number()) return defaut;
  const double nombre = valeur->to_number<double>();
  if (!std::isfinite(nombre) || nombre == 0) return defaut;
  // Clamped before rounding, with `lround` rounding halves away from zero: 60 gives 56, 12.5 gives
  // 13, and 0.2 gives the minimum, since only exactly 0 means the default.
  return static_cast<int>(std::lround(std::clamp(nombre, static_cast<double>(min), static_cast<double>(max))));
}

ValeursAffichage valeursDe(const json::value* hauteur, const json::value* espacement, bool telephone) {
  const ValeursAffichage defaut = affichageParDefaut(telephone);
  return {borne(hauteur, defaut.hauteurChampPx, hauteurChampMin, hauteurChampMax),
          borne(espacement, defaut.espacementLibellePx, espacementLibelleMin, espacementLibelleMax)};
}

const json::value* membre(const json::value* objet, std::string_view cle) {
  return objet != nullptr && objet->is_object() ? objet->get_object().if_contains(cle) : nullptr;
}

bool personnalise(const json::value* stocke) {
  const json::value* drapeau = membre(stocke, "personnaliseParUtilisateur");
  return drapeau != nullptr && drapeau->is_bool() && drapeau->get_bool();
}

bool present(const json::value* stocke) { return stocke != nullptr && !stocke->is_null(); }

json::object objetAStocker(ValeursAffichage v, bool personnaliseParUtilisateur) {
  return {{"hauteurChampPx", v.hauteurChampPx},
          {"espacementLibellePx", v.espacementLibellePx},
          {"personnaliseParUtilisateur", personnaliseParUtilisateur},
          {"versionSchema", versionSchema}};
}

}  // namespace

ValeursAffichage affichageParDefaut(bool telephone) { return telephone ? telephoneParDefaut : bureau; }

LectureAffichage lirePreferencesAffichage(const json::value* duCompte, const json::value* deLAppareil, bool telephone) {
  // An account value that is present but not an object wins here and then yields plain defaults at
  // the next line; the device's object is not consulted.
  const json::value* stocke = present(duCompte) ? duCompte : deLAppareil;
  if (!present(stocke) || !stocke->is_object()) return {affichageParDefaut(telephone), std::nullopt};
  const ValeursAffichage lues =
      valeursDe(membre(stocke, "hauteurChampPx"), membre(stocke, "espacementLibellePx"), telephone);
  // Desktop defaults carried over to a phone by nobody's choice are too tall for its screen.
  if (telephone && !personnalise(stocke) && lues.hauteurChampPx == bureau.hauteurChampPx &&
      lues.espacementLibellePx == bureau.espacementLibellePx) {
    return {telephoneParDefaut, objetAStocker(telephoneParDefaut, false)};
  }
  return {lues, std::nullopt};
}

EcritureAffichage appliquerPreferencesAffichage(const json::value* hauteur, const json::value* espacement,
                                                const json::value* duCompte, const json::value* deLAppareil,
                                                bool telephone, std::optional<bool> choixUtilisateur) {
  const ValeursAffichage valeurs = valeursDe(hauteur, espacement, telephone);
  // With no user choice, a present account decides alone, even when only the device's flag is
  // true.
  const bool drapeau =
      choixUtilisateur.value_or(present(duCompte) ? personnalise(duCompte) : personnalise(deLAppareil));
  return {valeurs, objetAStocker(valeurs, drapeau)};
}

}  // namespace tavrin
