#pragma once
//! The display size of form fields: the height of every field and the gap between a label and its
//! field, read from the device's and the account's stored preferences and written back whole.

#include "commun/json.hpp"

#include <optional>

namespace tavrin {

struct ValeursAffichage {
  int hauteurChampPx;
  int espacementLibellePx;
};

inline constexpr int hauteurChampMin = 40;
inline constexpr int hauteurChampMax = 56;
inline constexpr int espacementLibelleMin = 2;
inline constexpr int espacementLibelleMax = 16;

//! 44 and 8 on tablets and desktops, 40 and 2 on the phone layout.
ValeursAffichage affichageParDefaut(bool telephone);

struct LectureAffichage {
  ValeursAffichage valeurs;
  //! The object to write back under the device key and the account's key, when the phone layout
  //! replaces desktop defaults nobody chose.
  std::optional<json::object> aReecrire;
};

//! The values in force: the account's stored object when there is one, else the device's; nothing
//! stored gives the layout's defaults. Each value that is missing, not a number or 0 takes its
//! default, then is clamped (height 40–56, gap 2–16).
LectureAffichage lirePreferencesAffichage(const json::value* duCompte, const json::value* deLAppareil, bool telephone);

struct EcritureAffichage {
  ValeursAffichage valeurs;
  json::object stocke;  //!< what goes under the device key and, with an account, the account's key
};

//! The values clamped as a reading does, and the object to store. `choixUtilisateur` is set when the
//! user moved a slider (true) or asked for the defaults (false); otherwise the flag already stored
//! (the account's, else the device's, else false) is kept.
EcritureAffichage appliquerPreferencesAffichage(const json::value* hauteur, const json::value* espacement,
                                                const json::value* duCompte, const json::value* deLAppareil,
                                                bool telephone, std::optional<bool> choixUtilisateur);

}  // namespace tavrin
