// The money of a ticket or a professional account on its sheet: the payments received, a new
// payment, the pickup with the change to give back, and a payment's cancellation. The store
// writes each payment's cash-book movement; this page only says what was received.

import { useState } from 'preact/hooks';
import * as coeur from '../clients/operations-coeur.mjs';
import { nouvelUuid } from '../clients/lan.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { html } from '../commun/html.mjs';
import { lireEtat as lireShell } from '../shell/shell.mjs';
import {
  devise, ecrireDepuisFiche, fermerDialogue, lireEspace, moduleCourant, ouvrirDialogue, ouvrirFiche, permissions,
} from '../workspace/espace.mjs';
import { CaseNombre } from '../workspace/formulaire.mjs';

const STATUT_RETIRE = 'Retiré & Soldé';

const montant = (valeur) => coeur.formaterMontant({ valeur: valeur ?? 0, devise: devise() }).texte;

function modesDeReglement() {
  return lireShell().modules.find((m) => m.id === 'module5')?.champs.find((c) => c.cle === 'mode_paiement')?.options ?? [];
}

/** True for the registers whose records take payments. */
export function recoitDesPaiements(module) {
  return module?.id === 'module1' || module?.id === 'module3';
}

/** True when the open register's role may hand this ticket over: not yet handed over, nor cancelled. */
export function peutRetirer(module, fiche) {
  return module?.id === 'module1' && permissions().peutEcrire && fiche.statut !== STATUT_RETIRE && fiche.statut !== 'Annulée';
}

/** The pickup of a ticket of the open register, over its sheet. */
export function ouvrirRetrait(fiche) {
  ouvrirFiche(fiche);
  ouvrirDialogue({ type: 'retrait' });
}

function resteDe(fiche) {
  return Math.max(0, Number(fiche.reste_a_payer) || 0);
}

function quand(instant) {
  const date = new Date(instant);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleString('fr-FR', { dateStyle: 'short', timeStyle: 'short' });
}

/** A new payment as the page says it; its id goes with it through a phone's queue. Its nature
 * (advance, balance) is the store's to say from what remains. */
function nouveauPaiement(valeur, mode) {
  return { id: nouvelUuid(), instant: new Date().toISOString(), montant: valeur, mode };
}

/** The payments section of a sheet, with its actions. */
export function PaiementsFiche({ module, fiche }) {
  const paiements = Array.isArray(fiche.paiements) ? fiche.paiements : [];
  const droits = permissions();
  const reste = resteDe(fiche);
  return html`<section class="paiements-fiche" aria-labelledby="titre-paiements">
    <h3 id="titre-paiements">Paiements</h3>
    ${paiements.length === 0
      ? html`<p class="muted">Aucun paiement enregistré.</p>`
      : html`<ul class="liste-paiements">${paiements.map((p) => html`<li key=${p.id} class=${p.annulation ? 'annule' : ''} data-paiement=${p.id}>
          <span>${quand(p.instant)}</span> <strong>${montant(p.montant)}</strong> <span>${p.nature}</span>
          ${p.mode && html`<span>${p.mode}</span>`} ${p.auteur && html`<span class="muted">${p.auteur}</span>`}
          ${p.annulation
            ? html`<span class="badge">Annulé : ${p.annulation.motif}</span>`
            : droits.peutSupprimer && p.mouvement && html`<button class="bouton petit danger"
                onClick=${() => ouvrirDialogue({ type: 'annulation-paiement', paiement: p })}>Annuler</button>`}
        </li>`)}</ul>`}
    <div class="actions">
      ${droits.peutEcrire && reste > 0 && html`<button class="bouton" id="fiche-encaisser"
        onClick=${() => ouvrirDialogue({ type: 'encaissement' })}>Encaisser</button>`}
      ${peutRetirer(module, fiche) && html`<button class="bouton principal" id="fiche-retrait"
        onClick=${() => ouvrirDialogue({ type: 'retrait' })}>Retrait</button>`}
    </div>
  </section>`;
}

function ChoixMode({ id, valeur, surChoix }) {
  return html`<select id=${id} value=${valeur} onChange=${(e) => surChoix(e.currentTarget.value)}>
    ${modesDeReglement().map((o) => html`<option value=${o}>${o}</option>`)}</select>`;
}

/** A payment of part or all of the balance, outside a pickup. */
function DialogueEncaissement({ fiche }) {
  const [valeur, setValeur] = useState(resteDe(fiche));
  const [mode, setMode] = useState(modesDeReglement()[0] ?? '');
  const [enCours, setEnCours] = useState(false);
  const valider = async () => {
    if (enCours || !(Number(valeur) > 0)) return;
    setEnCours(true);
    await ecrireDepuisFiche(fiche, (v) => {
      v.paiements = [...(v.paiements ?? []), nouveauPaiement(Number(valeur), mode)];
    }, `Paiement de ${montant(valeur)} enregistré.`);
    setEnCours(false);
  };
  return html`<${Dialogue} titre="Encaisser" surFermeture=${fermerDialogue}>
    <h2>Encaisser</h2>
    <p>Reste à payer : <strong>${montant(resteDe(fiche))}</strong></p>
    <div class="grille-dialogue">
      <label for="encaissement-montant">Montant reçu</label>
      <${CaseNombre} id="encaissement-montant" cle="montant" valeur=${valeur} surChangement=${setValeur} />
      <label for="encaissement-mode">Mode de règlement</label>
      <${ChoixMode} id="encaissement-mode" valeur=${mode} surChoix=${setMode} />
    </div>
    <div class="actions">
      <button class="bouton" onClick=${fermerDialogue}>Annuler</button>
      <button class="bouton principal" id="encaissement-valider" disabled=${enCours} onClick=${valider}>Enregistrer le paiement</button>
    </div>
  </${Dialogue}>`;
}

/** The pickup: the balance, the amount handed over, the change to give back. */
function DialogueRetrait({ fiche }) {
  const reste = resteDe(fiche);
  const [remis, setRemis] = useState(reste);
  const [mode, setMode] = useState(modesDeReglement()[0] ?? '');
  const [enCours, setEnCours] = useState(false);
  const calcul = coeur.calculerRetrait({ reste, remis: Number(remis) || 0, devise: devise() });
  const avecSolde = calcul.soldeDu > 0;
  const valider = async () => {
    if (enCours) return;
    setEnCours(true);
    const ecrite = await ecrireDepuisFiche(fiche, (v) => {
      if (calcul.paye > 0) v.paiements = [...(v.paiements ?? []), nouveauPaiement(calcul.paye, mode)];
      v.statut = STATUT_RETIRE;
    }, `Retrait enregistré. ${calcul.message}.`);
    setEnCours(false);
    // The receipt, ready to print.
    if (ecrite) {
      const document = moduleCourant().documents?.find((d) => d.id === 'recu-retrait');
      ouvrirDialogue({ type: 'visualiseur', genre: 'fiche', fiches: [ecrite], titre: document?.nom ?? moduleCourant().objetCentral });
    }
  };
  return html`<${Dialogue} titre="Retrait" surFermeture=${fermerDialogue}>
    <h2>Retrait</h2>
    <p>Reste à payer : <strong id="retrait-reste">${montant(reste)}</strong></p>
    ${reste > 0 && html`<div class="grille-dialogue">
      <label for="retrait-remis">Montant remis</label>
      <${CaseNombre} id="retrait-remis" cle="montant" valeur=${remis} surChangement=${setRemis} />
      <label for="retrait-mode">Mode de règlement</label>
      <${ChoixMode} id="retrait-mode" valeur=${mode} surChoix=${setMode} />
    </div>`}
    <p class="monnaie" id="retrait-monnaie" aria-live="polite"><strong>${calcul.message}</strong></p>
    ${avecSolde && !permissions().peutSupprimer && html`<p class="erreur">Retrait avec solde dû : réservé au Gestionnaire ou au Propriétaire.</p>`}
    <div class="actions">
      <button class="bouton" onClick=${fermerDialogue}>Annuler</button>
      <button class="bouton principal" id="retrait-valider" disabled=${enCours || (avecSolde && !permissions().peutSupprimer)}
        onClick=${valider}>${avecSolde ? 'Retrait avec solde dû' : 'Valider le retrait'}</button>
    </div>
  </${Dialogue}>`;
}

/** A mistaken payment cancelled, with its reason; the cash book shows its movement cancelled. */
function DialogueAnnulation({ fiche, paiement }) {
  const [motif, setMotif] = useState('');
  const [enCours, setEnCours] = useState(false);
  const valider = async () => {
    if (enCours || !motif.trim()) return;
    setEnCours(true);
    await ecrireDepuisFiche(fiche, (v) => {
      v.paiements = (v.paiements ?? []).map((p) => (p.id === paiement.id ? { ...p, annulation: { motif: motif.trim() } } : p));
    }, `Paiement de ${montant(paiement.montant)} annulé.`);
    setEnCours(false);
  };
  return html`<${Dialogue} titre="Annuler un paiement" role="alertdialog" surFermeture=${fermerDialogue}>
    <h2>Annuler un paiement</h2>
    <p>${montant(paiement.montant)} — ${paiement.nature}${paiement.mode ? ` (${paiement.mode})` : ''}, ${quand(paiement.instant)}.
      Le mouvement de caisse sera marqué « Annulée » ; les deux restent dans l'historique.</p>
    <label for="annulation-motif">Motif de l'annulation</label>
    <textarea id="annulation-motif" value=${motif} onInput=${(e) => setMotif(e.currentTarget.value)}></textarea>
    <div class="actions">
      <button class="bouton" onClick=${fermerDialogue}>Retour</button>
      <button class="bouton principal danger-plein" id="annulation-valider" disabled=${enCours || !motif.trim()}
        onClick=${valider}>Annuler le paiement</button>
    </div>
  </${Dialogue}>`;
}

/** The money dialog open over the sheet, if any. */
export function DialogueArgent() {
  const { dialogue, fiche } = lireEspace();
  if (!fiche) return null;
  if (dialogue?.type === 'encaissement') return html`<${DialogueEncaissement} fiche=${fiche} />`;
  if (dialogue?.type === 'retrait') return html`<${DialogueRetrait} fiche=${fiche} />`;
  if (dialogue?.type === 'annulation-paiement') return html`<${DialogueAnnulation} fiche=${fiche} paiement=${dialogue.paiement} />`;
  return null;
}
