// The encrypted backup from the settings screen: the passphrase dialog in its two modes, the export
// the host encrypts and saves, and the restore of a chosen file, sent to the host as it is on disk.
// The passphrase lives only in the dialog's field and in the one request that uses it.

import { useState } from 'preact/hooks';
import * as hote from '../clients/commandes-hote.mjs';
import { deposerFichier } from '../clients/hote.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { creerEtatPartage, useEtatPartage } from '../commun/etat.mjs';
import { html } from '../commun/html.mjs';
import { compterFiches, definirStructure } from '../shell/shell.mjs';
import { afficherMessage } from './reglages.mjs';

export const MESSAGE_PHRASE_COURTE = 'La phrase secrète doit contenir au moins 6 caractères.';
export const MESSAGE_RESTAURATION_IMPOSSIBLE = 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.';

const MODES = {
  export: { titre: 'Exporter une sauvegarde chiffrée', bouton: 'Chiffrer et enregistrer' },
  restauration: { titre: 'Restaurer une sauvegarde chiffrée', bouton: 'Déchiffrer et restaurer' },
};

// `ouverture` counts the openings: each one draws a new field, so no passphrase outlives its dialog.
const partage = creerEtatPartage({ mode: null, erreur: '', occupe: false, fichier: null, ouverture: 0 });
const changer = partage.changer;

export function ouvrirExportSauvegarde() {
  changer({ mode: 'export', erreur: '', occupe: false, fichier: null, ouverture: partage.lire().ouverture + 1 });
}

/**
 * The dialog asks for the chosen file's passphrase; the file itself is only read when it is sent,
 * by the browser, at each confirmation (the host takes a received file once).
 */
export function choisirSauvegarde(fichier) {
  changer({ mode: 'restauration', erreur: '', occupe: false, fichier, ouverture: partage.lire().ouverture + 1 });
}

export function fermerDialoguePhrase() {
  if (!partage.lire().occupe) changer({ mode: null, erreur: '', fichier: null });
}

async function confirmer(phrase) {
  const { mode, fichier, occupe } = partage.lire();
  if (occupe) return;
  // Counted as characters, not UTF-16 units, as the host counts them.
  if ([...phrase].length < 6) {
    changer({ erreur: MESSAGE_PHRASE_COURTE });
    return;
  }
  changer({ occupe: true, erreur: '' });
  if (mode === 'export') {
    const { data, error } = await hote.exporter_sauvegarde({ phrase });
    if (error !== undefined && error !== null) {
      changer({ occupe: false, erreur: error || 'Échec de la sauvegarde.' });
      return;
    }
    changer({ mode: null, occupe: false });
    afficherMessage(data.message);
    return;
  }
  const depot = await deposerFichier(fichier);
  const { data, error } = depot.error === null
    ? await hote.restaurer_sauvegarde({ reference: depot.data.reference, phrase })
    : depot;
  if (error !== undefined && error !== null) {
    changer({ occupe: false, erreur: MESSAGE_RESTAURATION_IMPOSSIBLE });
    return;
  }
  if (data.structure) definirStructure(data.structure);
  await compterFiches();
  changer({ mode: null, occupe: false, fichier: null });
  afficherMessage(data.message);
}

function Formulaire({ mode, erreur, occupe }) {
  const [phrase, setPhrase] = useState('');
  const textes = MODES[mode];
  const envoyer = (e) => {
    e.preventDefault();
    confirmer(phrase);
  };
  return html`<${Dialogue} titre=${textes.titre} classe="carte dialogue dialogue-phrase" surFermeture=${fermerDialoguePhrase}>
    <form onSubmit=${envoyer}>
      <h2>${textes.titre}</h2>
      <p class="muted">La sauvegarde est chiffrée par votre phrase secrète : sans elle, personne ne peut la lire ni la restaurer. Conservez-la soigneusement.</p>
      <label class="champ">Phrase secrète *
        <input type="password" name="phrase" autocomplete="off" placeholder="6 caractères minimum" value=${phrase}
          onInput=${(e) => { setPhrase(e.currentTarget.value); if (partage.lire().erreur) changer({ erreur: '' }); }} /></label>
      ${erreur && html`<p class="erreur-champ" role="alert">${erreur}</p>`}
      <div class="actions">
        <button type="button" class="bouton" disabled=${occupe} onClick=${fermerDialoguePhrase}>Annuler</button>
        <button type="submit" class="bouton principal" disabled=${occupe}>${textes.bouton}</button>
      </div>
    </form>
  </${Dialogue}>`;
}

export function DialoguePhrase() {
  const etat = useEtatPartage(partage);
  if (!etat.mode) return null;
  return html`<${Formulaire} key=${etat.ouverture} mode=${etat.mode} erreur=${etat.erreur} occupe=${etat.occupe} />`;
}
