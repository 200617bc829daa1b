// The display size of form fields: the height of every field and the gap between a label and its
// field, for the whole interface. Stored per device under a key of the layout (the phone has its
// own) and per account under the same key followed by the account's id; the rules are the core's.

import * as coeur from '../clients/operations-coeur.mjs';
import { creerEtatPartage } from '../commun/etat.mjs';
import { ecrirePreference, lirePreference } from '../shell/preferences.mjs';

const CLE_BUREAU = 'tavrin-form-affichage';
const CLE_TELEPHONE = 'tavrin-form-affichage-android';

const partage = creerEtatPartage({ hauteurChampPx: 44, espacementLibellePx: 8 });

/** The values in force, for the settings screen's sliders (`useEtatPartage`). */
export const etatAffichage = partage;

export function dispositionTelephone() {
  return document.documentElement.dataset.disposition === 'telephone';
}

function cles(compte) {
  const appareil = dispositionTelephone() ? CLE_TELEPHONE : CLE_BUREAU;
  return { appareil, compte: compte ? `${appareil}-${compte.id}` : null };
}

/** What is stored under the two keys, as the core's operations take it. */
function stockes(compte) {
  const { appareil, compte: cleCompte } = cles(compte);
  const resultat = { telephone: dispositionTelephone() };
  const deLAppareil = lirePreference(appareil);
  if (deLAppareil !== null) resultat.appareil = deLAppareil;
  const duCompte = cleCompte ? lirePreference(cleCompte) : null;
  if (duCompte !== null) resultat.compte = duCompte;
  return resultat;
}

// Every change of a slider lands here: the host's preferences file is written only when it changes.
function ecrireSiDifferent(cle, valeur) {
  if (JSON.stringify(lirePreference(cle)) !== JSON.stringify(valeur)) ecrirePreference(cle, valeur);
}

function ecrireSousLesDeuxCles(compte, valeur) {
  const { appareil, compte: cleCompte } = cles(compte);
  ecrireSiDifferent(appareil, valeur);
  if (cleCompte) ecrireSiDifferent(cleCompte, valeur);
}

/** The field height and label gap of the account (or of the device without one). */
export function lirePreferencesAffichage(compte) {
  const lue = coeur.lirePreferencesAffichage(stockes(compte));
  if (lue.aReecrire) ecrireSousLesDeuxCles(compte, lue.aReecrire);
  return { hauteurChampPx: lue.hauteurChampPx, espacementLibellePx: lue.espacementLibellePx };
}

/**
 * Applies the two values to every form field and stores them. `choixUtilisateur`: true when the
 * user moved a slider, false when they asked for the defaults; left out, the stored flag stays.
 */
export function appliquerPreferencesAffichage(hauteurChampPx, espacementLibellePx, compte, choixUtilisateur) {
  const arguments_ = { ...stockes(compte), hauteurChampPx, espacementLibellePx };
  if (choixUtilisateur !== undefined) arguments_.choixUtilisateur = choixUtilisateur;
  const applique = coeur.appliquerPreferencesAffichage(arguments_);
  const racine = document.documentElement.style;
  racine.setProperty('--hauteur-champ', `${applique.hauteurChampPx}px`);
  racine.setProperty('--ecart-libelle', `${applique.espacementLibellePx}px`);
  ecrireSousLesDeuxCles(compte, applique.stocke);
  partage.changer({ hauteurChampPx: applique.hauteurChampPx, espacementLibellePx: applique.espacementLibellePx });
}

/** At start, at every sign-in and at every change of layout: the stored values read, then applied. */
export function rechargerPreferencesAffichage(compte) {
  const { hauteurChampPx, espacementLibellePx } = lirePreferencesAffichage(compte);
  appliquerPreferencesAffichage(hauteurChampPx, espacementLibellePx, compte);
}
