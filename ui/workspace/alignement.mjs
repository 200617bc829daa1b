// The list's table layout: alignments and paddings per module, kept on the device under one key,
// and the "Alignement" tool that edits them. Reading, effective layout and count are the core's.

import * as coeur from '../clients/operations-coeur.mjs';
import { html } from '../commun/html.mjs';
import { lirePreference, ecrirePreference } from '../shell/preferences.mjs';
import { lireEspace, modifierEspace } from './espace.mjs';

const CLE = 'tavrin-table-align-v1';
export const ENTETE = '__header__';

/** The arguments that name the module and whatever is stored for every module. */
function argumentsStockes(moduleId) {
  const stocke = lirePreference(CLE);
  return stocke === null ? { module: moduleId } : { module: moduleId, stocke };
}

/** The module's layout and its number of settings, from whatever is stored. */
export function dispositionDuModule(moduleId) {
  return coeur.dispositionTable(argumentsStockes(moduleId));
}

/** Stores the object the core made (the module's layout changed, the others as they were) at once. */
function stocker({ stocke }) {
  ecrirePreference(CLE, stocke);
  modifierEspace({});
}

/** Style of one header or cell by its effective layout. */
export function styleCellule(disposition, fiche, champ) {
  const d = coeur.dispositionCellule({ disposition, fiche, cle: champ.cle, type: champ.type });
  return `text-align:${d.h};vertical-align:${d.v};padding:${d.marge}`;
}

// ---------------------------------------------------------------- the tool

export function basculerAlignement(premiereCible) {
  const { alignement } = lireEspace();
  if (alignement.actif) return modifierEspace({ alignement: { ...alignement, actif: false } });
  if (alignement.cible || !premiereCible) return modifierEspace({ alignement: { ...alignement, actif: true } });
  return modifierEspace({ alignement: { actif: true, cible: premiereCible, portee: 'cellule' } });
}

/** A click on a header (scope column) or a cell (scope cell); a double-click also turns the tool on. */
export function choisirCible(cible, activer = false) {
  const { alignement } = lireEspace();
  modifierEspace({
    alignement: { actif: alignement.actif || activer, cible, portee: cible.fiche === ENTETE ? 'colonne' : 'cellule' },
  });
}

/** A button of the bar: the setting on the target cell or its column, or the table's margins without a target. */
function regler(moduleId, propriete, valeur) {
  const { alignement } = lireEspace();
  const args = { ...argumentsStockes(moduleId), portee: alignement.portee, propriete, valeur };
  if (alignement.cible) args.cible = { fiche: alignement.cible.fiche, cle: alignement.cible.cle };
  stocker(coeur.reglerDispositionTable(args));
}

const GROUPES = [
  ['Horizontal', 'h', [['left', 'Gauche'], ['center', 'Centré'], ['right', 'Droite']]],
  ['Vertical', 'v', [['top', 'Haut'], ['middle', 'Milieu'], ['bottom', 'Bas']]],
  ['Marges', 'pad', [['compact', 'Compact'], ['normal', 'Normal'], ['confort', 'Confort']]],
];

export function BarreAlignement({ moduleId }) {
  const { alignement } = lireEspace();
  const cible = alignement.cible;
  const texte = !cible ? 'Cliquez sur une cellule du tableau'
    : cible.fiche === ENTETE ? `En-tête · ${cible.libelle}` : `Ligne ${cible.ligne} · ${cible.libelle}`;
  const portee = (p) => modifierEspace({ alignement: { ...alignement, portee: p } });
  return html`<div class="barre-alignement carte" role="toolbar" aria-label="Alignement du tableau">
    <strong class="cible-alignement">${texte}</strong>
    <span class="groupe"><span class="muted">Portée</span>
      <button class=${`bouton petit ${alignement.portee === 'cellule' ? 'choisi' : ''}`} onClick=${() => portee('cellule')}>Cellule</button>
      <button class=${`bouton petit ${alignement.portee === 'colonne' ? 'choisi' : ''}`} onClick=${() => portee('colonne')}>Colonne</button>
    </span>
    ${GROUPES.map(([titre, propriete, choix]) => html`<span class="groupe"><span class="muted">${titre}</span>
      ${choix.map(([valeur, libelle]) => html`<button class="bouton petit" onClick=${() => regler(moduleId, propriete, valeur)}>${libelle}</button>`)}
    </span>`)}
    <button class="bouton petit danger" onClick=${() => stocker(coeur.retablirDispositionTable(argumentsStockes(moduleId)))}>Réinitialiser</button>
  </div>`;
}
