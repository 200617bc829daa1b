// The audit journal screen: the 80 newest entries, read when the screen opens, as a manager reads
// them (local time, the action in French, the record by its number, the author's name), each with
// its stored values one click away for an audit; and the check of the whole chain on demand. A
// check's result belongs to the screen where it was asked: opening the screen again reads the
// entries anew and clears it.

import { useEffect } from 'preact/hooks';
import * as hote from '../clients/commandes-hote.mjs';
import { creerEtatPartage, useEtatPartage } from '../commun/etat.mjs';
import { html } from '../commun/html.mjs';

export const ENTREES_AFFICHEES = 80;

const partage = creerEtatPartage({ entrees: [], erreur: '', resultat: null, verification: false, ouverte: null });
const changer = partage.changer;

async function chargerJournal() {
  changer({ resultat: null, ouverte: null });
  const { data, error } = await hote.lire_journal({ limite: ENTREES_AFFICHEES });
  changer({ entrees: data?.entrees ?? [], erreur: error ?? '' });
}

/** The text of a check: intact with its count, or the 0-based position of the first bad entry. */
export function texteVerification({ intact, total, anomalieIndex }) {
  return intact ? `Chaîne SHA-256 intacte (${total} entrées).` : `Anomalie détectée à l'index ${anomalieIndex}.`;
}

/** "14/12/2026 22:45:32" in the PC's time zone; the stored text when it is no instant. */
export function dateLocale(iso) {
  const instant = new Date(iso);
  if (Number.isNaN(instant.getTime())) return String(iso ?? '');
  return `${instant.toLocaleDateString('fr-FR')} ${instant.toLocaleTimeString('fr-FR')}`;
}

async function verifierJournal() {
  if (partage.lire().verification) return;
  changer({ verification: true });
  const { data, error } = await hote.verifier_journal();
  changer({ verification: false, resultat: error ? { texte: error, intact: false } : { texte: texteVerification(data), intact: data.intact } });
}

function basculer(id) {
  changer({ ouverte: partage.lire().ouverte === id ? null : id });
}

/** The entry as stored, for an audit. */
function ValeursBrutes({ e }) {
  const lignes = [
    ['Horodatage UTC', e.horodatage], ['Utilisateur', e.utilisateur], ['Action', e.action], ['Cible', e.cible],
    ['Détails', e.details], ['Empreinte', e.hash_courant], ['Empreinte précédente', e.hash_precedent],
  ];
  return html`<dl class="journal-brut">${lignes.map(([nom, valeur]) => html`<dt>${nom}</dt><dd>${valeur || '—'}</dd>`)}</dl>`;
}

function Ligne({ e, ouverte }) {
  return html`<tr key=${e.id}>
      <td class="journal-quand">${dateLocale(e.horodatage)}</td>
      <td>${e.auteur ?? e.utilisateur}</td>
      <td>${e.phrase ?? e.action}</td>
      <td>${e.cible_lisible ?? e.cible}</td>
      <td><button type="button" class="bouton lien journal-details" aria-expanded=${ouverte} onClick=${() => basculer(e.id)}>Détails</button></td>
    </tr>
    ${ouverte && html`<tr class="journal-ligne-brute"><td colspan="5"><${ValeursBrutes} e=${e} /></td></tr>`}`;
}

export function EcranJournal() {
  const etat = useEtatPartage(partage);
  useEffect(() => {
    chargerJournal();
  }, []);
  const { resultat } = etat;
  return html`<section class="ecran-journal" data-ecran="journal">
    <section class="carte">
      <div class="entete-carte">
        <h2 class="titre-carte">Journal d'audit</h2>
        <button class="bouton principal" id="verifier-journal" disabled=${etat.verification} onClick=${verifierJournal}>Vérifier l'intégrité du journal</button>
      </div>
      <p class="aide-carte">Chaque action est enregistrée et chaînée à la précédente : la vérification montre si une entrée a été modifiée ou retirée hors du programme.</p>
      ${resultat && html`<p class=${`message ${resultat.intact ? 'info' : 'erreur'} resultat-verification`} role="status">${resultat.texte}</p>`}
      ${etat.erreur && html`<p class="message erreur" role="alert">${etat.erreur}</p>`}
      <div class="table-journal-cadre"><table class="table-journal">
        <thead><tr><th>Date et heure</th><th>Auteur</th><th>Action</th><th>Fiche ou objet</th><th><span class="visuellement-cache">Valeurs enregistrées</span></th></tr></thead>
        <tbody>${etat.entrees.map((e) => html`<${Ligne} key=${e.id} e=${e} ouverte=${etat.ouverte === e.id} />`)}</tbody>
      </table></div>
    </section>
  </section>`;
}
