// The device's document orientation preferences ("tavrin-doc-orientation-v1"): read again at every
// use, so that a change made on one screen applies to the next document made on any other.

import * as coeur from '../clients/operations-coeur.mjs';
import { html } from '../commun/html.mjs';
import { ecrirePreference, lirePreference } from '../shell/preferences.mjs';

const CLE = 'tavrin-doc-orientation-v1';

const LIBELLES_COURTS = { portrait: 'Portrait', landscape: 'Paysage' };

export function libelleCourt(orientation) {
  return LIBELLES_COURTS[orientation] ?? LIBELLES_COURTS.portrait;
}

function stocke() {
  const valeur = lirePreference(CLE);
  return valeur === null ? {} : { stocke: valeur };
}

export function lireOrientations() {
  return coeur.lireOrientations(stocke()).orientations;
}

/** The kind's orientation and the recommended one. */
export function orientationDe(typeDocument) {
  const { orientation, recommandee } = coeur.lireOrientations({ ...stocke(), typeDocument });
  return { orientation, recommandee };
}

export function memoriserOrientation(typeDocument, orientation) {
  const { orientations } = coeur.memoriserOrientation({ ...stocke(), typeDocument, orientation });
  ecrirePreference(CLE, orientations);
  return orientations;
}

export function retablirOrientations() {
  ecrirePreference(CLE, null);
  return coeur.retablirOrientations().orientations;
}

/**
 * The orientation selector: a radio group of "Portrait" and "Paysage" with the current one marked;
 * the full form (`recommandee` given) names the kind's recommended orientation.
 */
export function SelecteurOrientation({ valeur, recommandee, surChoix, id }) {
  return html`<div class="selecteur-orientation" role="radiogroup" id=${id}
    aria-label="Orientation du document A4 (impression et PDF)">
    <span class="libelle-orientation">Orientation :</span>
    ${['portrait', 'landscape'].map((o) => html`<button type="button" role="radio" aria-checked=${valeur === o}
      class=${`bouton petit ${valeur === o ? 'choisi' : ''}`} onClick=${() => surChoix(o)}>${libelleCourt(o)}</button>`)}
    ${recommandee && html`<span class="muted recommandation">(Recommandé : ${libelleCourt(recommandee)})</span>`}
  </div>`;
}
