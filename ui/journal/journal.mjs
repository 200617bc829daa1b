// The audit journal screen: the 80 newest entries, read when the screen opens, and the check of the
// whole SHA-256 chain on demand. The check's result stays until the next check, on this screen and
// when it is opened again.

import { useEffect } from 'preact/hooks';
import * as hote from '../clients/commandes-hote.mjs';
import { creerEtatPartage, useEtatPartage } from '../commun/etat.mjs';
import { html } from '../commun/html.mjs';

export const ENTREES_AFFICHEES = 80;

const partage = creerEtatPartage({ entrees: [], erreur: '', resultat: null, verification: false });
const changer = partage.changer;

async function chargerJournal() {
  const { data, error } = await hote.lire_journal({ limite: ENTREES_AFFICHEES });
  changer({ entrees: data?.entrees ?? [], erreur: error ?? '' });
}

/** The text of a check: intact with its count, or the 0-based position of the first bad entry. */
export function texteVerification({ intact, total, anomalieIndex }) {
  return intact ? `Chaîne SHA-256 intacte (${total} entrées).` : `Anomalie détectée à l'index ${anomalieIndex}.`;
}

async function verifierJournal() {
  if (partage.lire().verification) return;
  changer({ verification: true });
  const { data, error } = await hote.verifier_journal();
  changer({ verification: false, resultat: error ? { texte: error, intact: false } : { texte: texteVerification(data), intact: data.intact } });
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
        <h2 class="titre-carte">Journal d'audit chaîné (SHA-256)</h2>
        <button class="bouton principal" id="verifier-journal" disabled=${etat.verification} onClick=${verifierJournal}>Vérifier l'intégrité SHA-256</button>
      </div>
      ${resultat && html`<p class=${`message ${resultat.intact ? 'info' : 'erreur'} resultat-verification`} role="status">${resultat.texte}</p>`}
      ${etat.erreur && html`<p class="message erreur" role="alert">${etat.erreur}</p>`}
      <div class="table-journal-cadre"><table class="table-journal">
        <thead><tr><th>Horodatage UTC</th><th>Utilisateur</th><th>Action</th><th>Cible</th><th>Empreinte</th></tr></thead>
        <tbody>${etat.entrees.map((e) => html`<tr key=${e.id}>
          <td>${String(e.horodatage ?? '').replace('T', ' ').slice(0, 19)}</td>
          <td>${e.utilisateur}</td><td>${e.action}</td><td>${e.cible}</td>
          <td class="empreinte">${String(e.hash_courant ?? '').slice(0, 12)}</td>
        </tr>`)}</tbody>
      </table></div>
    </section>
  </section>`;
}
