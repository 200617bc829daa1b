// The lock screen: any active account unlocks with its identifiant and 6-digit PIN, checked by
// the host against the stored hash.

import { useState } from 'preact/hooks';
import { html, Icone, NOM_APPLICATION } from '../commun/html.mjs';
import { filtrerPin } from './premier-demarrage.mjs';
import { deconnecter, deverrouillerTelephone, MESSAGE_VERROUILLAGE } from './session-wifi.mjs';
import { deverrouiller, lireEtat } from './shell.mjs';

function statutPin(n, verification) {
  if (verification) return 'Vérification sécurisée…';
  if (n === 0) return 'Saisissez vos 6 chiffres';
  if (n < 6) return `${n} / 6 chiffres saisis`;
  return 'PIN complet — prêt à déverrouiller';
}

/** The six-digit PIN box, its dots, where it stands, and the refusal. */
function ChampPin({ pin, verification, message, autocomplete, changer }) {
  return html`<label class="champ">Code PIN (6 chiffres) *
      <input name="pin" type="password" inputmode="numeric" autocomplete=${autocomplete} placeholder="••••••"
        value=${pin} autofocus
        onInput=${(e) => { const v = filtrerPin(e.currentTarget.value); e.currentTarget.value = v; changer(v); }} />
    </label>
    <div class="points-pin" aria-hidden="true">
      ${[0, 1, 2, 3, 4, 5].map((i) => html`<span class=${i < pin.length ? 'point plein' : 'point'}></span>`)}
    </div>
    <p class="statut-pin">${statutPin(pin.length, verification)}</p>
    ${message && html`<p class="message erreur" role="alert">${message}</p>`}`;
}

/**
 * A collaborator's locked phone: the account stays, the PIN typed here is hashed on the phone and
 * checked by the principal; nothing of it is kept. Signing out is one tap away for someone else.
 */
function VerrouillageTelephone() {
  const { compte, raison } = lireEtat();
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [verification, setVerification] = useState(false);
  const soumettre = async (e) => {
    e.preventDefault();
    if (verification || pin.length !== 6) return;
    setVerification(true);
    const { erreur } = await deverrouillerTelephone(pin);
    setVerification(false);
    setPin('');
    if (erreur) setMessage(erreur);
  };
  return html`<form class="carte carte-accueil" id="verrouillage" data-telephone="" onSubmit=${soumettre}>
    <img class="logo-carte" src="/medias/logos/logo-blanvello.svg" alt="" />
    <h1 class="titre-carte" id="titre-verrouillage">${NOM_APPLICATION}</h1>
    <p class="sous-titre" role="status">${raison || MESSAGE_VERROUILLAGE}</p>
    <p class="compte-verrouille"><strong>${compte?.nom_complet || compte?.identifiant}</strong> (${compte?.identifiant})</p>
    <${ChampPin} pin=${pin} verification=${verification} message=${message} autocomplete="off"
      changer=${(v) => { setPin(v); setMessage(''); }} />
    <button class="bouton principal large" type="submit" disabled=${verification || pin.length !== 6}>
      <${Icone} nom="cadenas" /> ${verification ? 'Vérification...' : 'Déverrouiller'}
    </button>
    <button class="bouton large" type="button" onClick=${() => deconnecter()}>Changer de compte (se déconnecter)</button>
  </form>`;
}

export function Verrouillage() {
  if (lireEtat().secondaire) return html`<${VerrouillageTelephone} />`;
  return html`<${VerrouillageOrdinateur} />`;
}

function VerrouillageOrdinateur() {
  const { comptes, raison } = lireEtat();
  const actifs = comptes.filter((c) => c.actif === true);
  const initial = (actifs[0] ?? comptes[0])?.identifiant ?? '';
  const [compte, setCompte] = useState(initial);
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [verification, setVerification] = useState(false);

  const soumettre = async (e) => {
    e.preventDefault();
    if (verification) return;
    setVerification(true);
    const refus = await deverrouiller(compte, pin);
    setVerification(false);
    if (refus) {
      setMessage(refus.erreur);
      // Only a wrong PIN empties the box; the other refusals leave what was typed.
      if (refus.code === 'pin_incorrect') setPin('');
    }
  };

  return html`<form class="carte carte-accueil" id="verrouillage" onSubmit=${soumettre}>
    <img class="logo-carte" src="/medias/logos/logo-blanvello.svg" alt="" />
    <h1 class="titre-carte" id="titre-verrouillage">${NOM_APPLICATION}</h1>
    <p class="sous-titre">${raison || 'Session verrouillée — Déverrouillage local par PIN'}</p>
    <label class="champ">Compte *
      ${actifs.length > 1
        ? html`<select name="compte" value=${compte} onChange=${(e) => { setCompte(e.currentTarget.value); setMessage(''); }}>
            ${actifs.map((c) => html`<option value=${c.identifiant}>${c.nom_complet} (${c.identifiant})</option>`)}
          </select>`
        : html`<input name="compte" autocomplete="username" value=${compte}
            onInput=${(e) => { setCompte(e.currentTarget.value); setMessage(''); }} />`}
    </label>
    <${ChampPin} pin=${pin} verification=${verification} message=${message} autocomplete="current-password"
      changer=${(v) => { setPin(v); setMessage(''); }} />
    <button class="bouton principal large" type="submit" disabled=${verification}>
      <${Icone} nom="cadenas" /> ${verification ? 'Vérification...' : "Déverrouiller l'application"}
    </button>
  </form>`;
}
