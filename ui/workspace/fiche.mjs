// The detail view of one record, and the workspace's dialogs: delete confirmation, the phone
// row's action sheet and the unsaved-changes guard of the form.

import { ActionsCloture, DialogueCloture, MODULE_CLOTURES } from '../caisse/cloture.mjs';
import { DialogueArgent, ouvrirRetrait, PaiementsFiche, peutRetirer, recoitDesPaiements } from '../caisse/paiements.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { html } from '../commun/html.mjs';
import { SelecteurOrientation } from '../documents/orientations.mjs';
import {
  apercuFiche, changerOrientation, exporterFiche, imprimerFiche, orientationFiche, recapitulatifWhatsApp,
} from '../documents/sorties.mjs';
import { VisualiseurA4 } from '../documents/visualiseur.mjs';
import { lireEtat as lireShell } from '../shell/shell.mjs';
import {
  abandonnerFormulaire, confirmerSuppression, demanderSuppression, devise, enregistrerFormulaire, fermerDialogue,
  lireEspace, modifierFiche, ouvrirFiche, permissions,
} from './espace.mjs';
import { BadgeStatut } from './liste.mjs';

export function VueFiche({ module }) {
  const { fiche } = lireEspace();
  const vue = coeur.vueFiche({ module: module.id, fiche, devise: devise() });
  const droits = permissions();
  const supprimable = droits.peutSupprimer && !coeur.argentDeLaFiche({ module: module.id, fiche }).suppressionRefusee;
  const telephone = lireShell().disposition === 'telephone';
  return html`<section class="vue-fiche carte" data-vue="fiche">
    <h2 class="titre-fiche">${vue.titre}</h2>
    <p class="muted version">${vue.version} ${vue.statut && html`<${BadgeStatut} statut=${vue.statut} />`}</p>
    <dl class="champs-fiche">
      ${vue.champs.map((c) => html`<div class=${c.pleineLargeur ? 'pleine' : 'demi'} data-cle=${c.cle}>
        <dt>${c.libelle}</dt><dd>${c.valeur}</dd></div>`)}
    </dl>
    ${recoitDesPaiements(module) && html`<${PaiementsFiche} module=${module} fiche=${fiche} />`}
    <div class="actions">
      ${supprimable && html`<button class="bouton danger"
        onClick=${() => demanderSuppression([fiche.id], `cette fiche (${module.objetCentral})`)}>Supprimer</button>`}
      ${droits.peutEcrire && html`<button class="bouton" onClick=${() => modifierFiche(fiche)}>Modifier</button>`}
      ${module.id === MODULE_CLOTURES && html`<${ActionsCloture} fiche=${fiche} />`}
      <button class="bouton" id="fiche-whatsapp" onClick=${() => recapitulatifWhatsApp(fiche)}>WhatsApp</button>
      <${SelecteurOrientation} id="orientation-fiche" valeur=${orientationFiche()} surChoix=${(o) => changerOrientation('fiche', o)} />
      <button class="bouton" id="fiche-apercu" onClick=${() => apercuFiche(fiche)}>Aperçu</button>
      <button class="bouton" id="fiche-imprimer" onClick=${() => imprimerFiche(fiche)}>Imprimer</button>
      ${telephone
        ? html`<button class="bouton principal" id="fiche-pdf" onClick=${() => apercuFiche(fiche)}>PDF interne</button>`
        : html`<button class="bouton principal" id="fiche-pdf" onClick=${() => exporterFiche(fiche)}>Exporter PDF</button>`}
    </div>
  </section>`;
}

function ConfirmationSuppression({ quoi }) {
  return html`<${Dialogue} titre="Confirmer la suppression" role="alertdialog" surFermeture=${fermerDialogue}>
    <h2>Confirmer la suppression</h2>
    <p>Voulez-vous supprimer définitivement ${quoi} ? Cette opération est enregistrée dans le journal d'audit.</p>
    <div class="actions">
      <button class="bouton" onClick=${fermerDialogue}>Annuler</button>
      <button class="bouton principal danger-plein" onClick=${confirmerSuppression}>Confirmer la suppression</button>
    </div>
  </${Dialogue}>`;
}

function FeuilleActions({ module, fiche }) {
  const cle = coeur.cleAffichage({ fiche }).cle;
  const droits = permissions();
  return html`<${Dialogue} titre=${cle} bas=${true} classe="carte feuille-actions" surFermeture=${fermerDialogue}>
    <div class="haut-feuille">
      <button class="bouton petit" onClick=${fermerDialogue}>Retour</button>
      <strong>${cle}</strong>
      <button class="bouton petit" onClick=${fermerDialogue}>Fermer</button>
    </div>
    <button class="entree" onClick=${() => ouvrirFiche(fiche)}>Ouvrir la fiche détaillée</button>
    <button class="entree" onClick=${() => apercuFiche(fiche)}>Consulter / PDF A4 interne</button>
    <button class="entree" onClick=${() => { fermerDialogue(); imprimerFiche(fiche); }}>Imprimer A4</button>
    ${peutRetirer(module, fiche) && html`<button class="entree" onClick=${() => ouvrirRetrait(fiche)}>Retrait</button>`}
    ${droits.peutEcrire && html`<button class="entree" onClick=${() => modifierFiche(fiche)}>Modifier l'enregistrement</button>`}
    ${droits.peutSupprimer && !coeur.argentDeLaFiche({ module: module.id, fiche }).suppressionRefusee
      && html`<button class="entree danger" onClick=${() => demanderSuppression([fiche.id], cle)}>Supprimer</button>`}
  </${Dialogue}>`;
}

function GardeFormulaire() {
  return html`<${Dialogue} titre="Modifications non enregistrées" role="alertdialog" fermerSurFond=${false} surFermeture=${fermerDialogue}>
    <h2>Modifications non enregistrées</h2>
    <p>Vous avez commencé à renseigner ce formulaire. Souhaitez-vous enregistrer avant de quitter ou abandonner vos modifications ?</p>
    <div class="actions">
      <button class="bouton" onClick=${fermerDialogue}>Continuer la saisie</button>
      <button class="bouton danger" onClick=${abandonnerFormulaire}>Abandonner</button>
      <button class="bouton principal" onClick=${enregistrerFormulaire}>Enregistrer</button>
    </div>
  </${Dialogue}>`;
}

/** The dialog open over the workspace, if any (the quick creation is drawn by the form). */
export function DialogueEspace({ module }) {
  const { dialogue } = lireEspace();
  if (dialogue?.type === 'suppression') return html`<${ConfirmationSuppression} quoi=${dialogue.quoi} />`;
  if (dialogue?.type === 'actions') return html`<${FeuilleActions} module=${module} fiche=${dialogue.fiche} />`;
  if (dialogue?.type === 'garde') return html`<${GardeFormulaire} />`;
  if (dialogue?.type === 'visualiseur') return html`<${VisualiseurA4} dialogue=${dialogue} />`;
  if (dialogue?.type === 'cloture') return html`<${DialogueCloture} jourDemande=${dialogue.jour} />`;
  return html`<${DialogueArgent} />`;
}
