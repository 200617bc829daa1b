// The settings screen of the owner: identity of the business, images of the A4 documents, default
// orientations, form field display, backup and sample data, in four cards.

import { useRef } from 'preact/hooks';
import * as coeur from '../clients/operations-coeur.mjs';
import { useEtatPartage } from '../commun/etat.mjs';
import { html } from '../commun/html.mjs';
import { SelecteurOrientation, orientationDe } from '../documents/orientations.mjs';
import { lireEtat as lireShell } from '../shell/shell.mjs';
import { dispositionTelephone, etatAffichage } from './affichage.mjs';
import { DialoguePhrase, choisirSauvegarde, ouvrirExportSauvegarde } from './sauvegarde.mjs';
import {
  afficherMessage, basculerDrapeau, choisirPays, effacerExemples, enregistrerIdentite, etatReglages, genererExemples,
  importerVisuel, modifierIdentite, ouvrirReglages, reglerAffichage, retablirAffichage, retablirRecommandations,
  retourAuManuscrit, changerOrientation,
} from './reglages.mjs';

const RUBRIQUES = [
  { id: 'carte-identite', libelle: 'Identité' },
  { id: 'carte-visuels', libelle: 'Visuels A4' },
  { id: 'carte-orientation', libelle: 'Orientation' },
  { id: 'carte-affichage', libelle: 'Affichage' },
];

const VISUELS = [
  { bouton: 'Importer mon logo', image: 'logoDataUrl', drapeau: 'afficherLogo', case: 'Afficher mon logo sur les PDF', classe: 'logo' },
  { bouton: 'Importer ma signature', image: 'signatureDataUrl', drapeau: 'apposerSignature', case: 'Apposer ma signature', classe: 'signature' },
  { bouton: 'Importer mon cachet', image: 'cachetDataUrl', drapeau: 'apposerCachet', case: 'Apposer mon cachet', classe: 'cachet' },
];

const ORIENTATIONS = [
  { libelle: 'Fiches individuelles', type: 'fiche' },
  { libelle: 'États récapitulatifs & tableaux', type: 'liste' },
  { libelle: 'Fiches vierges terrain (PDF)', type: 'vierge' },
];

function Rubriques() {
  const aller = (id) => document.getElementById(id)?.scrollIntoView({ behavior: 'smooth', block: 'start' });
  return html`<nav class="rubriques-parametres phone-only" aria-label="Rubriques des paramètres">
    ${RUBRIQUES.map((r) => html`<button type="button" class="bouton petit" onClick=${() => aller(r.id)}>${r.libelle}</button>`)}
  </nav>`;
}

function Message({ message }) {
  if (!message) return null;
  return html`<div class="banniere-message carte message-parametres" role="status"><span>${message}</span>
    <button class="bouton petit" onClick=${() => afficherMessage('')}>Fermer</button></div>`;
}

function CarteIdentite({ structure }) {
  const pays = coeur.listePays().pays;
  const champ = (cle) => ({ name: cle, value: structure[cle] ?? '', onInput: (e) => modifierIdentite(cle, e.currentTarget.value) });
  return html`<section class="carte carte-parametres" id="carte-identite" aria-labelledby="titre-identite">
    <h2 id="titre-identite">Identité de votre entreprise et documents A4</h2>
    <div class="grille-parametres">
      <label class="champ">Entreprise * <input ...${champ('nomOrganisme')} /></label>
      <label class="champ">Pays & devise
        <select name="paysCode" value=${structure.paysCode} onChange=${(e) => choisirPays(e.currentTarget.value)}>
          ${pays.map((p) => html`<option value=${p.code}>${p.libelle}</option>`)}
        </select></label>
      <label class="champ">Ville signature <input ...${champ('villeSignature')} /></label>
      <label class="champ">Fonction <input ...${champ('signataireFonction')} /></label>
      <label class="champ">Signataire <input ...${champ('signataireNom')} /></label>
      <label class="champ pleine">Mentions en-tête A4 <textarea rows="3" ...${champ('mentionsDroite')}></textarea></label>
    </div>
    <div class="actions"><button class="bouton principal" onClick=${enregistrerIdentite}>Enregistrer l'identité</button></div>
  </section>`;
}

function LigneVisuel({ visuel, structure }) {
  const selecteur = useRef(null);
  const image = structure[visuel.image];
  const choisir = async (e) => {
    const boite = e.currentTarget;
    const fichier = boite.files?.[0];
    // Emptied at once, so that choosing the same file again is a new choice.
    boite.value = '';
    if (fichier) await importerVisuel(fichier, visuel.image, visuel.drapeau);
  };
  return html`<div class="ligne-visuel" data-visuel=${visuel.classe}>
    <button type="button" class="bouton" onClick=${() => selecteur.current.click()}>${visuel.bouton}</button>
    <input ref=${selecteur} type="file" class="selecteur-fichier" accept="image/png,image/jpeg,image/webp"
      aria-label=${visuel.bouton} onChange=${choisir} />
    <label class="case"><input type="checkbox" name=${visuel.drapeau} checked=${structure[visuel.drapeau] === true}
      onChange=${(e) => basculerDrapeau(visuel.drapeau, e.currentTarget.checked)} /> ${visuel.case}</label>
    <span class="apercu-visuel">${typeof image === 'string' && image && html`<img class=${`apercu ${visuel.classe}`} src=${image} alt=${visuel.case} />`}</span>
  </div>`;
}

function CarteVisuels({ structure }) {
  return html`<section class="carte carte-parametres" id="carte-visuels" aria-labelledby="titre-visuels">
    <h2 id="titre-visuels">Logo, signature et cachet client sur vos documents A4</h2>
    ${VISUELS.map((v) => html`<${LigneVisuel} visuel=${v} structure=${structure} />`)}
    <div class="actions"><button class="bouton" onClick=${retourAuManuscrit}>Retour au manuscrit</button></div>
  </section>`;
}

function CarteOrientation({ orientations }) {
  return html`<section class="carte carte-parametres" id="carte-orientation" aria-labelledby="titre-orientation">
    <h2 id="titre-orientation">Orientation par défaut des impressions et exports PDF</h2>
    <p class="muted">Choisissez l'orientation mémorisée (Portrait ou Paysage) pour vos impressions directes et fichiers PDF. Vous pouvez aussi la modifier à tout moment juste avant d'imprimer ou d'exporter.</p>
    ${ORIENTATIONS.map((o) => html`<div class="ligne-orientation" data-type=${o.type}>
      <strong>${o.libelle}</strong>
      <${SelecteurOrientation} valeur=${orientations?.[o.type]} recommandee=${orientationDe(o.type).recommandee}
        surChoix=${(orientation) => changerOrientation(o.type, orientation)} />
    </div>`)}
    <div class="actions"><button class="bouton" onClick=${retablirRecommandations}>Rétablir les recommandations (Portrait / Paysage)</button></div>
  </section>`;
}

function CarteAffichage() {
  const selecteur = useRef(null);
  const choisir = async (e) => {
    const boite = e.currentTarget;
    const fichier = boite.files?.[0];
    boite.value = '';
    if (fichier) await choisirSauvegarde(fichier);
  };
  const { hauteurChampPx, espacementLibellePx } = useEtatPartage(etatAffichage);
  const telephone = dispositionTelephone();
  const unite = telephone ? 'dp' : 'px';
  return html`<section class="carte carte-parametres" id="carte-affichage" aria-labelledby="titre-affichage">
    <h2 id="titre-affichage">Affichage des formulaires, sauvegardes chiffrées et exemples</h2>
    <div class="grille-parametres">
      <label class="champ curseur">Hauteur (${hauteurChampPx} ${unite})
        <input type="range" name="hauteurChampPx" min="40" max="56" step="1" value=${hauteurChampPx}
          onInput=${(e) => reglerAffichage(Number(e.currentTarget.value), espacementLibellePx)} /></label>
      <label class="champ curseur">Écart libellé (${espacementLibellePx} ${unite})
        <input type="range" name="espacementLibellePx" min="2" max="16" step="1" value=${espacementLibellePx}
          onInput=${(e) => reglerAffichage(hauteurChampPx, Number(e.currentTarget.value))} /></label>
    </div>
    <div class="apercu-affichage">
      <h3>Aperçu immédiat (mémorisé pour votre compte)</h3>
      <label class="champ">Exemple de libellé
        <input readonly name="exemple-affichage" value=${telephone ? 'Saisie 40 dp / 2 dp — compacte et confortable' : 'Saisie confortable 16 px — hauteur et espacement appliqués'} /></label>
    </div>
    <div class="actions">
      <button class="bouton" onClick=${retablirAffichage}>${telephone ? 'Rétablir par défaut (40 dp / 2 dp)' : 'Rétablir les valeurs par défaut'}</button>
      <button class="bouton" id="exporter-sauvegarde" onClick=${ouvrirExportSauvegarde}>Sauvegarde chiffrée</button>
      <button class="bouton" id="restaurer-sauvegarde" onClick=${() => selecteur.current.click()}>Restaurer sauvegarde</button>
      <input ref=${selecteur} type="file" class="selecteur-fichier" accept="application/json,.json"
        aria-label="Restaurer sauvegarde" onChange=${choisir} />
      <button class="bouton" onClick=${genererExemples}>Générer des exemples</button>
      <button class="bouton danger" onClick=${effacerExemples}>Effacer les exemples</button>
    </div>
  </section>`;
}

export function EcranParametres() {
  // Opening the screen reads the orientations before its first drawing, so no row shows unchosen.
  const ouvert = useRef(false);
  if (!ouvert.current) {
    ouvert.current = true;
    ouvrirReglages();
  }
  const reglages = useEtatPartage(etatReglages);
  const { structure } = lireShell();
  const s = structure ?? coeur.fusionnerStructure({}).structure;
  return html`<section class="parametres">
    <${Rubriques} />
    <${Message} message=${reglages.message} />
    <${CarteIdentite} structure=${s} />
    <${CarteVisuels} structure=${s} />
    <${CarteOrientation} orientations=${reglages.orientations} />
    <${CarteAffichage} />
    <${DialoguePhrase} />
  </section>`;
}
