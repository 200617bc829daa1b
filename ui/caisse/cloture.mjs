// The day's close: what the cash book says each mode of payment should hold, what was counted
// (typed, or by notes and coins), the differences, then "Clôturer la journée"; and the owner's
// reopening of a closed day. The store reads the day's figures again when it closes: this page
// only shows them and says what was counted.

import { useEffect, useState } from 'preact/hooks';
import * as hote from '../clients/commandes-hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { html } from '../commun/html.mjs';
import { lireEtat as lireShell, ouvrirModule } from '../shell/shell.mjs';
import { afficherMessage, devise, fermerDialogue, lireEspace, ouvrirDialogue, ouvrirEspace } from '../workspace/espace.mjs';
import { CaseNombre } from '../workspace/formulaire.mjs';

export const MODULE_CLOTURES = 'module7';
const MODULE_CAISSE = 'module5';
const STATUT_CLOTUREE = 'Clôturée';
const TITRE_RAPPORT = 'Rapport de clôture de caisse';

const montant = (valeur) => coeur.formaterMontant({ valeur: valeur ?? 0, devise: devise() }).texte;
const ecart = (valeur) => `${valeur > 0 ? '+' : ''}${montant(valeur)}`;

/** The close is for the roles that may delete, on the PC whose store keeps the cash book. */
function peutCloturer() {
  const shell = lireShell();
  return !shell.secondaire && !lireEspace().formation && shell.permissions?.peutSupprimer === true;
}

const estProprietaire = () => lireShell().compte?.role === 'proprietaire';

/** Opens the close of `jour` (today when empty) over the closes' register. */
export function ouvrirCloture(jour = '') {
  if (lireEspace().moduleId !== MODULE_CLOTURES) {
    ouvrirModule(MODULE_CLOTURES);
    ouvrirEspace(MODULE_CLOTURES, false);
  }
  ouvrirDialogue({ type: 'cloture', jour });
}

/** The button of the cash book's and the closes' lists. */
export function BoutonCloture({ module }) {
  if ((module.id !== MODULE_CAISSE && module.id !== MODULE_CLOTURES) || !peutCloturer()) return null;
  return html`<button class="bouton principal" id="ouvrir-cloture" onClick=${() => ouvrirCloture()}>Clôture de caisse</button>`;
}

/** On a close's sheet: its report, and the owner's reopening while it is in force. */
export function ActionsCloture({ fiche }) {
  if (!peutCloturer() || fiche.statut !== STATUT_CLOTUREE) return null;
  return html`<button class="bouton" id="fiche-rouvrir" onClick=${() => ouvrirCloture(fiche.date_cloture)}>
    ${estProprietaire() ? 'Rouvrir la journée' : 'Voir la clôture'}</button>`;
}

function montrerRapport(cloture) {
  ouvrirDialogue({ type: 'visualiseur', genre: 'fiche', fiches: [cloture], titre: TITRE_RAPPORT });
}

/** A typed amount as the store reads it: an empty box is "not typed". */
function nombreOuNul(valeur) {
  return valeur === '' || valeur === undefined || valeur === null ? null : Number(valeur);
}

function saisieDe(comptes, billetage, observations) {
  const nettoye = (objet) => Object.fromEntries(Object.entries(objet).map(([c, v]) => [c, nombreOuNul(v)]).filter(([, v]) => v !== null));
  return { comptes: nettoye(comptes), billetage: nettoye(billetage), observations };
}

function TableModes({ journee, comptes, apercu, surCompte }) {
  const calcule = (mode) => apercu?.valide ? apercu.cloture.modes.find((m) => m.mode === mode) : null;
  return html`<table class="table-cloture">
    <thead><tr><th>Mode de règlement</th><th>Attendu</th><th>Compté</th><th>Écart</th></tr></thead>
    <tbody>${journee.modes.map((m, i) => {
      const ligne = calcule(m.mode);
      return html`<tr key=${m.mode} data-mode=${m.mode}>
        <td><label for=${`cloture-compte-${i}`}>${m.mode}</label></td>
        <td class="montant">${montant(m.attendu)}</td>
        <td><${CaseNombre} id=${`cloture-compte-${i}`} cle=${`compte-${i}`} valeur=${comptes[m.mode] ?? ''}
          placeholder=${m.mode === 'Espèces' ? 'À compter' : montant(m.attendu)} surChangement=${(v) => surCompte(m.mode, v)} /></td>
        <td class=${`montant ecart ${ligne && ligne.ecart < 0 ? 'negatif' : ''}`}>${ligne ? ecart(ligne.ecart) : '—'}</td>
      </tr>`;
    })}</tbody>
  </table>`;
}

function Billetage({ coupures, billetage, surNombre }) {
  const total = coupures.reduce((somme, c) => somme + (Number(billetage[c.cle]) || 0) * c.valeur, 0);
  return html`<details class="billetage">
    <summary>Billetage des espèces (facultatif) — ${montant(total)}</summary>
    <div class="grille-billetage">${coupures.map((c) => html`<label key=${c.cle}>
      <span>${c.libelle}</span>
      <${CaseNombre} id=${`billetage-${c.cle}`} cle=${c.cle} valeur=${billetage[c.cle] ?? ''} surChangement=${(v) => surNombre(c.cle, v)} />
    </label>`)}</div>
  </details>`;
}

/** A closed day: what was counted, the report, and the owner's reopening with its reason. */
function ClotureEnVigueur({ cloture, surRouverture, bloque }) {
  const [motif, setMotif] = useState('');
  const [enCours, setEnCours] = useState(false);
  const rouvrir = async () => {
    if (enCours || !motif.trim()) return;
    setEnCours(true);
    await surRouverture(motif.trim());
    setEnCours(false);
  };
  return html`<div class="cloture-en-vigueur">
    <p><strong>Journée clôturée</strong> (${cloture.reference_cloture}) par ${cloture.cloture_par}. Écart total : <strong>${ecart(cloture.ecart_total)}</strong>.</p>
    <pre class="detail-cloture">${cloture.detail_modes}</pre>
    <button class="bouton" id="cloture-rapport" onClick=${() => montrerRapport(cloture)}>${TITRE_RAPPORT}</button>
    ${estProprietaire() ? html`
      <label for="reouverture-motif">Motif de la réouverture</label>
      <textarea id="reouverture-motif" value=${motif} onInput=${(e) => setMotif(e.currentTarget.value)}></textarea>
      <button class="bouton danger" id="reouverture-valider" disabled=${enCours || bloque || !motif.trim()} onClick=${rouvrir}>Rouvrir la journée</button>`
      : html`<p class="muted">Seul le Propriétaire peut rouvrir cette journée.</p>`}
  </div>`;
}

export function DialogueCloture({ jourDemande }) {
  const [jour, setJour] = useState(jourDemande ?? '');
  const [donnees, setDonnees] = useState(null);
  const [comptes, setComptes] = useState({});
  const [billetage, setBilletage] = useState({});
  const [observations, setObservations] = useState('');
  const [erreur, setErreur] = useState('');
  const [enCours, setEnCours] = useState(false);
  const charger = async (demande) => {
    const { data, error } = await hote.preparer_cloture({ jour: demande });
    if (error) {
      setErreur(error);
      return;
    }
    setDonnees(data);
    setJour(data.journee.jour);
    setComptes({});
    setBilletage({});
    setObservations('');
    setErreur('');
  };
  useEffect(() => { charger(jourDemande ?? ''); }, []);
  const saisie = saisieDe(comptes, billetage, observations);
  // A count not finished yet is no fault: its reason is shown in place of the totals.
  const apercu = donnees && !donnees.cloture ? coeur.calculerCloture({ journee: donnees.journee, saisie }) : null;
  // What is closed or reopened is the day shown, never a date typed since and not displayed yet.
  const affiche = donnees?.journee.jour ?? '';
  const autreJour = jour !== affiche;
  const cloturer = async () => {
    if (enCours || !apercu?.valide || autreJour) return;
    setEnCours(true);
    const { data, error } = await hote.cloturer_journee({ jour: affiche, saisie });
    setEnCours(false);
    if (error) {
      setErreur(error);
      return;
    }
    afficherMessage(`Journée du ${affiche} clôturée : écart espèces ${ecart(data.cloture.ecart_especes)}.`);
    montrerRapport(data.cloture);
  };
  const rouvrir = async (motif) => {
    const { error } = await hote.rouvrir_journee({ jour: affiche, motif });
    if (error) {
      setErreur(error);
      return;
    }
    afficherMessage(`Journée du ${affiche} rouverte.`);
    await charger(affiche);
  };
  const journee = donnees?.journee;
  return html`<${Dialogue} titre="Clôture de caisse" classe="carte dialogue large dialogue-cloture" surFermeture=${fermerDialogue}>
    <h2>Clôture de caisse</h2>
    <div class="choix-jour">
      <label for="cloture-jour">Journée</label>
      <input id="cloture-jour" value=${jour} placeholder="JJ/MM/AAAA" inputmode="numeric"
        onInput=${(e) => setJour(coeur.masquerDateFr({ texte: e.currentTarget.value }).texte)}
        onKeyDown=${(e) => { if (e.key === 'Enter') charger(jour); }} />
      <button class="bouton" id="cloture-afficher" onClick=${() => charger(jour)}>Afficher</button>
    </div>
    ${erreur && html`<p class="erreur" role="alert" id="cloture-erreur">${erreur}</p>`}
    ${donnees && autreJour && html`<p class="muted">Appuyez sur « Afficher » pour voir la journée du ${jour}.</p>`}
    ${!journee ? html`<p class="muted">Lecture de la journée…</p>` : html`
      <p class="resume-journee">Dépôts : <strong>${journee.depots}</strong> · Retraits : <strong>${journee.retraits}</strong> ·
        Mouvements annulés : <strong>${journee.annulations}</strong> · Reste dû sur les tickets du jour : <strong>${montant(journee.impaye)}</strong></p>
      ${donnees.cloture ? html`<${ClotureEnVigueur} cloture=${donnees.cloture} surRouverture=${rouvrir} bloque=${autreJour} />` : html`
        <${TableModes} journee=${journee} comptes=${comptes} apercu=${apercu}
          surCompte=${(mode, v) => setComptes({ ...comptes, [mode]: v })} />
        <${Billetage} coupures=${journee.coupures} billetage=${billetage} surNombre=${(cle, v) => setBilletage({ ...billetage, [cle]: v })} />
        <label for="cloture-observations">Observations</label>
        <textarea id="cloture-observations" value=${observations} onInput=${(e) => setObservations(e.currentTarget.value)}></textarea>
        ${apercu?.valide
          ? html`<p class="total-cloture" aria-live="polite">Attendu ${montant(apercu.cloture.total_attendu)} · compté ${montant(apercu.cloture.total_compte)} ·
              écart <strong id="cloture-ecart-total">${ecart(apercu.cloture.ecart_total)}</strong></p>`
          : html`<p class="muted" aria-live="polite">${apercu?.message}</p>`}
        <div class="actions">
          <button class="bouton" onClick=${fermerDialogue}>Annuler</button>
          <button class="bouton principal" id="cloture-valider" disabled=${enCours || !apercu?.valide || autreJour} onClick=${cloturer}>Clôturer la journée</button>
        </div>`}`}
  </${Dialogue}>`;
}
