// The dashboard: the business, the session, the counter, the key figures of the device and the registers.

import * as coeur from '../clients/operations-coeur.mjs';
import { html, Icone } from '../commun/html.mjs';
import { genererExemples, lireEtat, ouvrirEcran, ouvrirModule } from './shell.mjs';

export function Accueil() {
  const { structure, compte, permissions, modules, nombres, idCourt, secondaire, enLigne, message } = lireEtat();
  const pays = coeur.paysDuCode({ code: String(structure?.paysCode ?? '') }).pays;
  const total = modules.reduce((somme, m) => somme + (nombres[m.id] ?? 0), 0);
  const libelleRole = permissions?.libelle ?? '';
  const devise = structure?.devise ?? 'FCFA';

  return html`<section class="accueil">
    <h1 class="titre-ecran">Tableau de bord — ${structure?.nomOrganisme ?? ''}</h1>
    <p class="faits hide-phone">${pays.nom} · ${devise} · Session : <strong>${compte?.nom_complet}</strong> (${libelleRole})</p>
    <div class="puces phone-only">
      <span class="puce">${pays.nom} · ${devise}</span>
      <span class="puce">${compte?.nom_complet} (${libelleRole})</span>
    </div>
    <div class="actions">
      ${total === 0 && !secondaire && permissions?.peutEcrire && html`
        <button class="bouton principal" id="charger-exemples" onClick=${genererExemples}>Charger des exemples (${modules.length} modules)</button>`}
      ${permissions?.peutEcrire && html`<button class="bouton principal" id="accueil-nouveau-depot" onClick=${() => ouvrirEcran('comptoir')}>
        <${Icone} nom="bouton-plus" /> Nouveau dépôt</button>`}
      <button class="bouton" onClick=${() => ouvrirEcran('aide')}><${Icone} nom="aide" /> Guide interactif</button>
    </div>
    ${message && html`<p class="message erreur" role="alert">${message}</p>`}
    <div class="grille-indicateurs">
      <div class="carte indicateur"><span class="libelle">Total enregistrements</span><strong id="total-enregistrements">${total}</strong></div>
      <div class="carte indicateur"><span class="libelle">Modules intégrés</span><strong>${modules.length}</strong></div>
      ${secondaire
        ? html`<div class="carte indicateur"><span class="libelle">Mode collaborateur</span><strong id="mode-collaborateur">${enLigne ? 'Wi-Fi synchronisé' : 'Hors ligne'}</strong></div>`
        : html`<div class="carte indicateur"><span class="libelle">ID court appareil</span><strong id="id-court">${idCourt}</strong></div>`}
    </div>
    <h2 class="titre-section">Accès rapide aux ${modules.length} modules</h2>
    <div class="acces-rapide">
      ${modules.map((m) => html`
        <button class="bouton acces" data-module=${m.id} onClick=${() => ouvrirModule(m.id)}>
          <${Icone} nom=${m.icone} taille=${22} />
          <span class="nom hide-phone">${m.nom}</span><span class="nom phone-only">${m.nomCourt ?? m.nom}</span>
          <span class="badge gris">${nombres[m.id] ?? 0}</span>
        </button>`)}
    </div>
  </section>`;
}
