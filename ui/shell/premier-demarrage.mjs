// The two-step first-start form: the owner's identifiant and PIN, the country, then the business.
// Progress is kept on the device after every change, never the PIN.

import { useState } from 'preact/hooks';
import * as coeur from '../clients/operations-coeur.mjs';
import { html, NOM_APPLICATION } from '../commun/html.mjs';
import { ecrirePreference, lirePreference } from './preferences.mjs';
import { creerProprietaire } from './shell.mjs';

const CLE_BROUILLON = 'tavrin-assistant-draft-v1';

/** The form's values: the saved progress where it has them, else the initial ones. */
function brouillonInitial() {
  const sauvegarde = lirePreference(CLE_BROUILLON);
  return coeur.brouillonPremierDemarrage(sauvegarde === null ? {} : { sauvegarde }).brouillon;
}

export function filtrerPin(texte) {
  return texte.replace(/\D/g, '').slice(0, 6);
}

export function PremierDemarrage() {
  const [brouillon, setBrouillon] = useState(brouillonInitial);
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [envoi, setEnvoi] = useState(false);
  const pays = coeur.listePays().pays;

  const modifier = (changements) => {
    const suivant = { ...brouillon, ...changements };
    setBrouillon(suivant);
    setMessage('');
    ecrirePreference(CLE_BROUILLON, suivant);
  };
  const champ = (cle) => ({ value: brouillon[cle], onInput: (e) => modifier({ [cle]: e.currentTarget.value }) });

  // The host refuses an empty identifiant, then a PIN that is not 6 digits, with the form's own
  // messages; the message shows on whichever step is open.
  const soumettre = async (e) => {
    e.preventDefault();
    const { structure } = coeur.structurePremierDemarrage({ reponses: brouillon });
    setEnvoi(true);
    const erreur = await creerProprietaire({ identifiant: brouillon.identifiant, pin, structure });
    setEnvoi(false);
    if (erreur) return setMessage(erreur);
    ecrirePreference(CLE_BROUILLON, null);
    return undefined;
  };

  const boutonCreer = html`<button class="bouton principal" type="submit" disabled=${envoi}>
    ${envoi ? 'Création…' : 'Créer le compte et démarrer'}</button>`;

  return html`<form class="carte carte-accueil" onSubmit=${soumettre} id="premier-demarrage">
    <h1 class="titre-carte">${NOM_APPLICATION}</h1>
    <p class="sous-titre">Initialisation de l'appareil maître</p>
    <p class="etapes">Étape ${brouillon.etape} sur 2</p>
    ${brouillon.etape === 1 ? html`
      <label class="champ">Identifiant du Propriétaire *
        <input name="identifiant" autocomplete="username" ...${champ('identifiant')} /></label>
      <label class="champ">Code PIN personnel (6 chiffres) *
        <input name="pin" type="password" inputmode="numeric" autocomplete="new-password" value=${pin}
          onInput=${(e) => { const v = filtrerPin(e.currentTarget.value); e.currentTarget.value = v; setPin(v); setMessage(''); }} /></label>
      <label class="champ">Pays et devise (CFA / RDC hors ligne) *
        <select name="paysCode" ...${champ('paysCode')}>
          ${pays.map((p) => html`<option value=${p.code}>${p.libelle}</option>`)}
        </select></label>
      ${message && html`<p class="message erreur" role="alert">${message}</p>`}
      <div class="actions">
        <button class="bouton" type="button" onClick=${() => modifier({ etape: 2 })}>Configurer ma structure</button>
        ${boutonCreer}
      </div>` : html`
      <label class="champ">Nom de votre structure <input name="nomOrganisme" ...${champ('nomOrganisme')} /></label>
      <label class="champ">Ville de signature <input name="villeSignature" ...${champ('villeSignature')} /></label>
      <label class="champ">Nom complet du signataire <input name="signataireNom" ...${champ('signataireNom')} /></label>
      <label class="champ">Fonction du signataire <input name="signataireFonction" ...${champ('signataireFonction')} /></label>
      ${message && html`<p class="message erreur" role="alert">${message}</p>`}
      <div class="actions">
        <button class="bouton" type="button" onClick=${() => modifier({ etape: 1 })}>Précédent</button>
        ${boutonCreer}
      </div>`}
  </form>`;
}
