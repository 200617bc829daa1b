// The two-step first-start form: the owner's identifiant and PIN, the country, then the business.
// Progress is kept on the device after every change, never the PIN.

import { useState } from 'preact/hooks';
import { appeler } from '../clients/coeur.mjs';
import { html, NOM_APPLICATION } from '../commun/html.mjs';
import { ecrirePreference, lirePreference } from './preferences.mjs';
import { creerProprietaire } from './shell.mjs';

const CLE_BROUILLON = 'tavrin-assistant-draft-v1';
const CHAMPS_TEXTE = ['identifiant', 'nomOrganisme', 'paysCode', 'villeSignature', 'signataireNom', 'signataireFonction'];

function brouillonInitial() {
  const depart = { etape: 1, identifiant: 'proprietaire', nomOrganisme: '', paysCode: 'CG', villeSignature: 'Brazzaville', signataireNom: '', signataireFonction: 'Le Directeur' };
  const garde = lirePreference(CLE_BROUILLON);
  if (garde && typeof garde === 'object') {
    if (garde.etape === 1 || garde.etape === 2) depart.etape = garde.etape;
    for (const cle of CHAMPS_TEXTE) if (typeof garde[cle] === 'string') depart[cle] = garde[cle];
  }
  return depart;
}

export function filtrerPin(texte) {
  return texte.replace(/\D/g, '').slice(0, 6);
}

export function PremierDemarrage() {
  const [brouillon, setBrouillon] = useState(brouillonInitial);
  const [pin, setPin] = useState('');
  const [message, setMessage] = useState('');
  const [envoi, setEnvoi] = useState(false);
  const pays = appeler('listePays').pays;

  const modifier = (changements) => {
    const suivant = { ...brouillon, ...changements };
    setBrouillon(suivant);
    setMessage('');
    ecrirePreference(CLE_BROUILLON, suivant);
  };
  const champ = (cle) => ({ value: brouillon[cle], onInput: (e) => modifier({ [cle]: e.currentTarget.value }) });

  const soumettre = async (e) => {
    e.preventDefault();
    if (!brouillon.identifiant.trim()) return setMessage("L'identifiant Propriétaire est obligatoire.");
    if (!/^\d{6}$/.test(pin)) return setMessage('Le code PIN doit comporter exactement 6 chiffres.');
    const choisi = appeler('paysDuCode', { code: brouillon.paysCode }).pays;
    const structure = {
      nomOrganisme: brouillon.nomOrganisme.trim() || 'Mon Entreprise',
      niveaux: [],
      paysCode: choisi.code,
      devise: choisi.deviseAffichee,
      mentionsDroite: `${choisi.nom}\nDevise : ${choisi.deviseAffichee} (${choisi.devise})`,
      villeSignature: brouillon.villeSignature.trim() || 'Brazzaville',
      signataireTitre: '',
      signataireNom: brouillon.signataireNom.trim(),
      signataireFonction: brouillon.signataireFonction.trim() || 'Le Responsable',
      afficherLogo: false,
      apposerSignature: false,
      apposerCachet: false,
    };
    setEnvoi(true);
    const erreur = await creerProprietaire({ identifiant: brouillon.identifiant.trim(), pin, structure });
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
