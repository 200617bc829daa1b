// The operations on the business's identity and this device's settings: the country table, the
// identity merged and changed, the display preferences, and the first start's form and result.

#include "shell/operations_identite.hpp"

#include "shell/affichage.hpp"
#include "shell/identite.hpp"
#include "shell/premier_demarrage.hpp"

#include <optional>

namespace tavrin {

namespace {

using A = TypeArgument;

// Each handler here answers with "ok": true and its result members; the work is done by the
// identity, display and first-start functions, which these only unpack arguments for and wrap. An
// unknown code still answers, with the "CG" row that paysDuCode falls back to.
json::object opPaysDuCode(const Arguments& a) {
  return {{"ok", true}, {"pays", paysEnJson(paysDuCode(a.texte("code")))}};
}

// The countries come out in the table's fixed order, so a list built from this answer keeps that
// order.
json::object opListePays(const Arguments&) {
  json::array liste;
  for (const Pays& p : tableDesPays()) liste.emplace_back(paysEnJson(p));
  return {{"ok", true}, {"pays", std::move(liste)}};
}

// The stored object is passed as a pointer that may be null: an absent or non-object "stockee"
// reads as the defaults alone in fusionnerStructure.
json::object opFusionnerStructure(const Arguments& a) {
  return {{"ok", true}, {"structure", fusionnerStructure(a.valeur("stockee"))}};
}

// The new structure is returned, not stored; the mentions it carries replace whatever the given
// structure held.
json::object opChoisirPays(const Arguments& a) {
  return {{"ok", true}, {"structure", choisirPays(a.objet("structure"), a.texte("code"))}};
}

// Both stored objects may be null; lirePreferencesAffichage chooses between them, and this only
// copies out the two values it settles on.
json::object opLirePreferencesAffichage(const Arguments& a) {
  const LectureAffichage lue =
      lirePreferencesAffichage(a.valeur("compte"), a.valeur("appareil"), a.booleen("telephone"));
  json::object resultat{{"ok", true},
                        {"hauteurChampPx", lue.valeurs.hauteurChampPx},
                        {"espacementLibellePx", lue.valeurs.espacementLibellePx}};
  // aReecrire is optional: the member appears only when the reading says the stored values must be
  // rewritten, so a caller tests whether it is present.
  if (lue.aReecrire) resultat["aReecrire"] = *lue.aReecrire;
  return resultat;
}

json::object opAppliquerPreferencesAffichage(const Arguments& a) {
  // An absent choixUtilisateur becomes nullopt, which keeps the stored user-choice flag. A present
  // one is read as a boolean: true when the sliders were moved, false when the defaults were
  // restored.
  const json::value* choix = a.valeur("choixUtilisateur");
  EcritureAffichage e = appliquerPreferencesAffichage(
      a.valeur("hauteurChampPx"), a.valeur("espacementLibellePx"), a.valeur("compte"), a.valeur("appareil"),
      a.booleen("telephone"), choix != nullptr ? std::optional<bool>(choix->get_bool()) : std::nullopt);
  // stocke is moved out of the writing's result; it is the object for the caller to put under the
  // device's key and the account's.
  return {{"ok", true},
          {"hauteurChampPx", e.valeurs.hauteurChampPx},
          {"espacementLibellePx", e.valeurs.espacementLibellePx},
          {"stocke", std::move(e.stocke)}};
}

// A null or non-object saved progress yields the form's initial values.
json::object opBrouillonPremierDemarrage(const Arguments& a) {
  return {{"ok", true}, {"brouillon", brouillonPremierDemarrage(a.valeur("sauvegarde"))}};
}

// reponses must be an object; structurePremierDemarrage trims the answers and fills in defaults.
json::object opStructurePremierDemarrage(const Arguments& a) {
  return {{"ok", true}, {"structure", structurePremierDemarrage(a.objet("reponses"))}};
}

}  // namespace

// Each entry gives the operation's name, its French description, its arguments (name, type, a
// flag, description), the shape of its answer and its handler. The flag is false for the arguments
// that may be left out; their handlers read them as pointers and pass null on.
std::vector<Operation> operationsIdentite() {
  return {
      {"paysDuCode",
       "Ligne de la table des pays (\"CG\" pour un code inconnu).",
       {{"code", A::texte, true, "code pays"}},
       "{ok, pays: {nom, code, indicatif, devise, deviseAffichee, libelle}}",
       opPaysDuCode},
      {"listePays", "La table des pays dans son ordre.", {}, "{ok, pays: [pays]}", opListePays},
      {"fusionnerStructure",
       "Identité stockée fusionnée sur les valeurs par défaut.",
       {{"stockee", A::valeur, false, "objet stocké, s'il y en a un"}},
       "{ok, structure}",
       opFusionnerStructure},
      {"choisirPays",
       "Identité après le choix d'un pays dans la liste : code, devise affichée et mentions du pays, qui remplacent "
       "les mentions saisies.",
       {{"structure", A::objet, true, "identité en cours"}, {"code", A::texte, true, "code pays choisi"}},
       "{ok, structure}",
       opChoisirPays},
      {"lirePreferencesAffichage",
       "Hauteur des champs et écart libellé en vigueur, lus dans l'objet du compte, sinon dans celui de "
       "l'appareil (valeur absente, non numérique ou 0 : celle par défaut ; bornes 40–56 et 2–16) ; sur "
       "téléphone, 44/8 non choisis par l'utilisateur deviennent 40/2, à réécrire.",
       {{"telephone", A::booleen, true, "disposition téléphone"},
        {"compte", A::valeur, false, "objet stocké sous la clé du compte"},
        {"appareil", A::valeur, false, "objet stocké sous la clé de l'appareil"}},
       "{ok, hauteurChampPx, espacementLibellePx, aReecrire?}",
       opLirePreferencesAffichage},
      {"appliquerPreferencesAffichage",
       "Valeurs bornées et objet à stocker sous la clé de l'appareil et celle du compte.",
       {{"telephone", A::booleen, true, "disposition téléphone"},
        {"hauteurChampPx", A::valeur, true, "hauteur des champs"},
        {"espacementLibellePx", A::valeur, true, "écart entre libellé et champ"},
        {"compte", A::valeur, false, "objet stocké sous la clé du compte"},
        {"appareil", A::valeur, false, "objet stocké sous la clé de l'appareil"},
        {"choixUtilisateur", A::booleen, false,
         "vrai quand l'utilisateur règle les curseurs, faux quand il rétablit les valeurs par défaut ; absent, "
         "le drapeau stocké est gardé"}},
       "{ok, hauteurChampPx, espacementLibellePx, stocke}",
       opAppliquerPreferencesAffichage},
      {"brouillonPremierDemarrage",
       "Valeurs du formulaire de premier démarrage, reprises de la progression enregistrée quand elle en a.",
       {{"sauvegarde", A::valeur, false, "objet « tavrin-assistant-draft-v1 », s'il y en a un"}},
       "{ok, brouillon: {etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, "
       "signataireFonction}}",
       opBrouillonPremierDemarrage},
      {"structurePremierDemarrage",
       "Identité de l'entreprise faite des réponses du premier démarrage (textes rognés, valeurs par défaut, "
       "devise et mentions du pays).",
       {{"reponses", A::objet, true, "nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction"}},
       "{ok, structure}",
       opStructurePremierDemarrage},
  };
}

}  // namespace tavrin
