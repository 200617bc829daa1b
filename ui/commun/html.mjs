// Views are Preact components written with htm tagged templates: no build step.

import { h } from 'preact';
import htm from 'htm';

export const html = htm.bind(h);

/** A monochrome icon of the set, drawn in the current text colour. */
export function Icone({ nom, taille = 20 }) {
  return html`<span class="icone" aria-hidden="true"
    style=${`--icone:url(/icones/${nom}.svg);width:${taille}px;height:${taille}px`}></span>`;
}

export const NOM_APPLICATION = 'TAVRIN Blanvello Pro';
