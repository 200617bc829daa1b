// The band above a collaborator's phone screens: whether the principal is reachable, who is
// signed in, what waits to be sent, and the changes the principal refused, until dismissed.

import { html } from '../commun/html.mjs';
import { oublierRefus, synchroniser } from './session-wifi.mjs';
import { lireEtat, verrouillerSession } from './shell.mjs';

function Refusees({ refusees, modules }) {
  return html`<div class="refusees" role="alert" id="changements-refuses">
    <strong>Modifications refusées par l'appareil maître (${refusees.length})</strong>
    <ul>${refusees.map((r) => html`<li data-op=${r.op_uuid}>
      <span>${modules.find((m) => m.table === r.table)?.nomCourt ?? r.table} · ${r.type === 'delete' ? 'suppression' : 'fiche'}
        ${String(r.id ?? '').slice(0, 12)} : ${r.raison}</span>
      <button class="bouton petit" onClick=${() => oublierRefus(r.op_uuid)}>J'ai compris</button>
    </li>`)}</ul>
  </div>`;
}

export function BanniereWifi() {
  const { enLigne, compte, permissions, fileWifi, refusees, modules } = lireEtat();
  return html`<div class=${`banniere wifi no-print ${enLigne ? 'en-ligne' : 'hors-ligne'}`} role="status" id="banniere-wifi">
    <span class="etat-wifi">${enLigne ? 'Connecté au Wi-Fi équipe' : 'Hors ligne (brouillons locaux actifs)'}</span>
    <span class="qui">${compte?.nom_complet || compte?.identifiant} · ${permissions?.libelle ?? ''}${
      fileWifi > 0 ? html`<span class="attente"> · ${fileWifi} opération(s) en attente</span>` : ''}</span>
    <span class="actions-banniere">
      <button class="bouton petit" onClick=${() => synchroniser()}>Synchroniser</button>
      <button class="bouton petit" onClick=${() => verrouillerSession()}>Déconnexion</button>
    </span>
  </div>
  ${refusees.length > 0 && html`<${Refusees} refusees=${refusees} modules=${modules} />`}`;
}
