// The join screen of a collaborator's phone: an invitation code first, then the sign-in, with the
// personalisation of the PIN and password at a first access. Secrets leave the phone only hashed.

import { useState } from 'preact/hooks';
import * as lan from '../clients/lan.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { html, NOM_APPLICATION } from '../commun/html.mjs';
import { filtrerPin } from './premier-demarrage.mjs';
import { sessionOuverte } from './session-wifi.mjs';
import { lireEtat } from './shell.mjs';

const INVITATION = 'invitation';
const DIRECT = 'direct';

const sixChiffres = (texte) => coeur.estCodeSixChiffres({ texte: String(texte ?? '') }).valide;

function ChampChiffres({ nom, libelle, valeur, changer, placeholder = '••••••', type = 'password' }) {
  return html`<label class="champ">${libelle}
    <input name=${nom} type=${type} inputmode="numeric" maxlength="6" placeholder=${placeholder} value=${valeur}
      onInput=${(e) => { const v = filtrerPin(e.currentTarget.value); e.currentTarget.value = v; changer(v); }} />
  </label>`;
}

function ChampTexte({ nom, libelle, valeur, changer, type = 'password', lectureSeule = false, autocomplete }) {
  return html`<label class="champ">${libelle}
    <input name=${nom} type=${type} value=${valeur} readonly=${lectureSeule} autocomplete=${autocomplete}
      onInput=${(e) => changer(e.currentTarget.value)} />
  </label>`;
}

export function Rejoindre() {
  const { infoWifi, messageRejoindre } = lireEtat();
  const [onglet, setOnglet] = useState(INVITATION);
  const [code, setCode] = useState(() => filtrerPin(infoWifi?.inviteParam ?? ''));
  const [f, setF] = useState({
    identifiant: '', nom: '', sel: '', codeValide: '', motDePasseRequis: true, premierAcces: false,
    motDePasse: '', pin: '', nouveauMdp: '', confirmationMdp: '', nouveauPin: '', confirmationPin: '',
  });
  const [info, setInfo] = useState('');
  const [erreur, setErreur] = useState(messageRejoindre ?? '');
  const [occupe, setOccupe] = useState(false);
  const [progression, setProgression] = useState(null);
  const maj = (valeurs) => setF((avant) => ({ ...avant, ...valeurs }));

  const choisirDirect = () => {
    setOnglet(DIRECT);
    maj({ sel: '', codeValide: '', premierAcces: false, motDePasseRequis: true });
    setErreur('');
  };

  const validerCode = async (e) => {
    e.preventDefault();
    if (occupe) return;
    if (!sixChiffres(code)) return setErreur("Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.");
    setOccupe(true);
    const reponse = await lan.rejoindre(code);
    setOccupe(false);
    if (reponse === null) return setErreur("Impossible de joindre l'appareil maître sur le réseau Wi-Fi local.");
    if (!reponse.ok || !reponse.identifiant || !reponse.sel_hex) {
      return setErreur(reponse.erreur || "Code d'invitation refusé par l'appareil maître.");
    }
    const nom = reponse.nom_complet || reponse.identifiant;
    const premierAcces = reponse.premier_acces === true;
    maj({
      identifiant: reponse.identifiant, nom, sel: reponse.sel_hex, codeValide: code,
      motDePasseRequis: reponse.a_mot_de_passe === true, premierAcces,
    });
    setInfo(premierAcces
      ? `Invitation validée pour ${nom}. Connectez-vous et personnalisez immédiatement votre mot de passe et votre PIN.`
      : `Invitation validée pour ${nom}. Saisissez vos identifiants.`);
    setErreur('');
    setOnglet(DIRECT);
    return undefined;
  };

  /** The checks of the direct tab, in their order; the first failing one's message, else ''. */
  const controlerPremierAcces = (v) => {
    if (v.nouveauMdp.length < 6) return 'Votre nouveau mot de passe personnel doit contenir au moins 6 caractères.';
    if (v.confirmationMdp !== v.nouveauMdp) return 'La confirmation du nouveau mot de passe ne correspond pas.';
    if (v.motDePasseRequis && v.nouveauMdp === v.motDePasse) return 'Choisissez un mot de passe différent du mot de passe initial.';
    if (!sixChiffres(v.nouveauPin)) return 'Votre nouveau PIN personnel doit comporter exactement 6 chiffres.';
    if (v.confirmationPin !== v.nouveauPin) return 'La confirmation du nouveau PIN ne correspond pas.';
    if (v.nouveauPin === v.pin) return 'Choisissez un PIN personnel différent du PIN initial.';
    return '';
  };

  const seConnecter = async (e) => {
    e.preventDefault();
    if (occupe) return undefined;
    const identifiant = f.identifiant.trim().toLowerCase();
    if (!identifiant) return setErreur('Saisissez votre identifiant collaborateur.');
    if (!sixChiffres(f.pin)) return setErreur('Saisissez votre code PIN à 6 chiffres.');
    setOccupe(true);
    try {
      let v = f;
      if (!v.sel) {
        const reponse = await lan.lireSel(identifiant);
        if (reponse === null) return setErreur("Erreur de communication avec l'appareil maître sur le Wi-Fi local.");
        if (!reponse.ok || !reponse.sel_hex) return setErreur(reponse.erreur || "Compte collaborateur introuvable sur l'appareil maître.");
        v = { ...v, sel: reponse.sel_hex, motDePasseRequis: reponse.a_mot_de_passe === true, premierAcces: reponse.premier_acces === true };
        maj({ sel: v.sel, motDePasseRequis: v.motDePasseRequis, premierAcces: v.premierAcces });
        if (v.premierAcces && (!v.nouveauMdp || !v.nouveauPin)) {
          return setErreur('Premier accès détecté : définissez votre nouveau mot de passe personnel et votre nouveau PIN à 6 chiffres ci-dessous.');
        }
      }
      if (v.motDePasseRequis && !v.motDePasse) return setErreur('Saisissez votre mot de passe.');
      if (v.premierAcces) {
        const refus = controlerPremierAcces(v);
        if (refus) return setErreur(refus);
      }
      setProgression(0);
      const reponse = await lan.seConnecter({
        identifiant, sel: v.sel, pin: v.pin, motDePasse: v.motDePasseRequis ? v.motDePasse : '', code: v.codeValide,
        nouveauPin: v.premierAcces ? v.nouveauPin : '', nouveauMotDePasse: v.premierAcces ? v.nouveauMdp : '',
        progression: setProgression,
      });
      if (reponse === null) return setErreur("Erreur de communication avec l'appareil maître sur le Wi-Fi local.");
      if (!reponse.ok || !reponse.token || !reponse.compte) return setErreur(reponse.erreur || "Connexion refusée par l'appareil maître.");
      setErreur('');
      await sessionOuverte(reponse);
      return undefined;
    } catch (err) {
      return setErreur(`Erreur de communication avec l'appareil maître sur le Wi-Fi local. (${err.message})`);
    } finally {
      setOccupe(false);
      setProgression(null);
    }
  };

  const structure = infoWifi?.structure_nom || 'Réseau Wi-Fi local de l\'équipe';
  const premier = f.premierAcces;
  return html`<div class="carte carte-accueil carte-rejoindre" id="rejoindre">
    <img class="logo-carte" src="/medias/logos/logo-blanvello.svg" alt="" />
    <h1 class="titre-carte">${onglet === INVITATION ? "Rejoindre l'équipe" : 'Connexion collaborateur'}</h1>
    <p class="sous-titre">${NOM_APPLICATION} · ${structure}</p>
    <div class="onglets" role="tablist">
      <button type="button" role="tab" class=${`onglet ${onglet === INVITATION ? 'actif' : ''}`} aria-selected=${onglet === INVITATION}
        onClick=${() => { setOnglet(INVITATION); setErreur(''); }}>Code d'invitation (15 min)</button>
      <button type="button" role="tab" class=${`onglet ${onglet === DIRECT ? 'actif' : ''}`} aria-selected=${onglet === DIRECT}
        onClick=${choisirDirect}>Connexion directe</button>
    </div>
    ${info && html`<p class="message succes" id="info-rejoindre">${info}</p>`}
    ${erreur && html`<p class="message erreur" role="alert" id="erreur-rejoindre">${erreur}</p>`}
    ${onglet === INVITATION ? html`<form onSubmit=${validerCode}>
      <p>Saisissez le code d'invitation à 6 chiffres (valable 15 minutes) communiqué par le Propriétaire de l'appareil maître.</p>
      <${ChampChiffres} nom="code" libelle="Code d'invitation à 6 chiffres *" valeur=${code} changer=${setCode} placeholder="000000" type="text" />
      <button class="bouton principal large" type="submit" disabled=${occupe}>${occupe ? 'Vérification en cours...' : "Valider le code d'invitation"}</button>
    </form>` : html`<form onSubmit=${seConnecter}>
      ${f.codeValide && html`<p class="collaborateur">Collaborateur : <strong>${f.nom}</strong></p>`}
      <${ChampTexte} nom="identifiant" libelle="Identifiant collaborateur *" type="text" autocomplete="username" valeur=${f.identifiant}
        lectureSeule=${Boolean(f.codeValide)} changer=${(v) => maj({ identifiant: v, sel: '' })} />
      ${f.motDePasseRequis && html`<${ChampTexte} nom="mot_de_passe" autocomplete="current-password"
        libelle=${premier ? 'Mot de passe initial (remis par le Propriétaire) *' : 'Mot de passe personnel *'}
        valeur=${f.motDePasse} changer=${(v) => maj({ motDePasse: v })} />`}
      <${ChampChiffres} nom="pin" libelle=${premier ? 'Code PIN initial à 6 chiffres *' : 'Code PIN personnel à 6 chiffres *'}
        valeur=${f.pin} changer=${(v) => maj({ pin: v })} />
      ${premier && html`<fieldset class="premier-acces">
        <legend>Premier accès — Personnalisation obligatoire</legend>
        <${ChampTexte} nom="nouveau_mot_de_passe" autocomplete="new-password" libelle="Nouveau mot de passe personnel (6+ car.) *"
          valeur=${f.nouveauMdp} changer=${(v) => maj({ nouveauMdp: v })} />
        <${ChampTexte} nom="confirmation_mot_de_passe" autocomplete="new-password" libelle="Confirmer le nouveau mot de passe *"
          valeur=${f.confirmationMdp} changer=${(v) => maj({ confirmationMdp: v })} />
        <${ChampChiffres} nom="nouveau_pin" libelle="Nouveau PIN (6 chiffres) *" valeur=${f.nouveauPin} changer=${(v) => maj({ nouveauPin: v })} />
        <${ChampChiffres} nom="confirmation_pin" libelle="Confirmer le nouveau PIN *" valeur=${f.confirmationPin}
          changer=${(v) => maj({ confirmationPin: v })} />
      </fieldset>`}
      ${progression !== null && html`<progress class="progression-hachage" max="1" value=${progression}
        aria-label="Calcul sécurisé des empreintes"></progress>`}
      <button class="bouton principal large" type="submit" disabled=${occupe}>${occupe ? 'Authentification sécurisée...'
        : premier ? "Enregistrer mes accès et ouvrir l'application" : "Se connecter à l'équipe"}</button>
    </form>`}
  </div>`;
}
