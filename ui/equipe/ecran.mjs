// The team screen: the LAN sharing card with the screen's message line and the connected devices,
// then the card of the collaborators (creation, invitation, code check, accounts).

import { useEffect, useState } from 'preact/hooks';
import { suivreEvenements } from '../clients/hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { useEtatPartage } from '../commun/etat.mjs';
import { html } from '../commun/html.mjs';
import { lireEtat } from '../shell/shell.mjs';
import {
  basculerCollaborateur, basculerPartage, chargerEquipe, copierInvitation, copierLien, creerCollaborateur,
  envoyerSurWhatsApp, etatEquipe, lireServeur, renouvelerInvitation, revoquerAppareil, suivreServeur,
  texteInvitation, verifierInvitation,
} from './equipe.mjs';
import { BoutonsPaquet } from './paquets.mjs';

const ROLES = [
  { valeur: 'gestionnaire', libelle: 'Gestionnaire (écriture + suppression + audit)' },
  { valeur: 'operateur', libelle: 'Opérateur (saisie, sans suppression)' },
  { valeur: 'lecteur', libelle: 'Lecteur (consultation seule)' },
];

function chiffres(texte, max) {
  return texte.replace(/\D/g, '').slice(0, max);
}

function deuxChiffres(n) {
  return String(n).padStart(2, '0');
}

/** hh:mm:ss in this device's time zone. */
function heureLocale(ms) {
  const d = new Date(Number(ms));
  return Number.isNaN(d.getTime()) ? '' : `${deuxChiffres(d.getHours())}:${deuxChiffres(d.getMinutes())}:${deuxChiffres(d.getSeconds())}`;
}

function Appareils({ sessions }) {
  return html`<div class="appareils-wifi">
    <h3 class="titre-section">Appareils secondaires connectés (${sessions.length})</h3>
    ${sessions.length === 0
      ? html`<p class="muted">Aucun collaborateur connecté pour le moment. Créez un collaborateur ci-dessous et partagez-lui son QR Code ou son lien d'invitation (15 min).</p>`
      : html`<div class="table-equipe"><table id="appareils-wifi">
        <thead><tr><th>Collaborateur</th><th>Rôle</th><th>Appareil</th><th>Dernière activité</th><th>Action</th></tr></thead>
        <tbody>${sessions.map((s) => html`<tr key=${s.session}>
          <td>${s.nom_complet} (${s.identifiant})</td>
          <td>${coeur.libelleDuRole({ role: String(s.role ?? '') }).libelle}</td>
          <td>${s.device_label}</td>
          <td>${heureLocale(s.derniere_activite_ms)}</td>
          <td><button class="bouton petit danger" onClick=${() => revoquerAppareil(s)}>Révoquer cet appareil</button></td>
        </tr>`)}</tbody></table></div>`}
  </div>`;
}

function CartePartage({ serveur, message }) {
  return html`<section class="carte carte-equipe" id="partage-wifi">
    <h2 class="titre-carte">Partage Wi-Fi local multi-appareils</h2>
    <p class="muted">Transformez cet appareil maître en serveur Wi-Fi local (zéro cloud). Vos collaborateurs se connectent via leur navigateur ou QR Code sur le même réseau Wi-Fi.</p>
    <div class="actions">
      ${serveur.actif
        ? html`<span class="badge statut vert" id="badge-wifi">Actif · ${serveur.url_base}</span>`
        : html`<span class="badge gris" id="badge-wifi">Serveur Wi-Fi arrêté</span>`}
      <button class=${`bouton ${serveur.actif ? 'danger-plein' : 'principal'}`} id="basculer-wifi" onClick=${basculerPartage}>
        ${serveur.actif ? 'Arrêter le partage Wi-Fi' : 'Activer le partage Wi-Fi local'}</button>
      <${BoutonsPaquet} />
    </div>
    ${message && html`<p class="message info" id="message-equipe" role="status">${message}</p>`}
    ${serveur.actif && html`<${Appareils} sessions=${serveur.sessions ?? []} />`}
  </section>`;
}

function FormulaireCreation() {
  const { structure } = lireEtat();
  const { occupe, nomWifi } = etatEquipe.lire();
  const indicatif = coeur.paysDuCode({ code: String(structure?.paysCode ?? '') }).pays.indicatif;
  const [champs, setChamps] = useState({
    nom_complet: '', identifiant: '', mot_de_passe: '', pin: '', role: 'operateur', telephone_whatsapp: `${indicatif} `,
  });
  const lier = (cle, filtre = (v) => v) => ({
    value: champs[cle],
    onInput: (e) => {
      const v = filtre(e.currentTarget.value);
      e.currentTarget.value = v;
      setChamps((c) => ({ ...c, [cle]: v }));
    },
  });
  const soumettre = async (e) => {
    e.preventDefault();
    if (await creerCollaborateur(champs)) setChamps((c) => ({ ...c, nom_complet: '', identifiant: '', mot_de_passe: '', pin: '' }));
  };
  return html`<form id="creer-collaborateur" onSubmit=${soumettre}>
    <h2 class="titre-carte">Créer un collaborateur & générer son invitation (15 min)</h2>
    <div class="grille-equipe">
      <label class="champ">Nom complet * <input name="nom_complet" autocomplete="off" ...${lier('nom_complet')} /></label>
      <label class="champ">Identifiant * <input name="identifiant" autocomplete="off" ...${lier('identifiant')} /></label>
      <label class="champ">Mot de passe * <input name="mot_de_passe" type="password" autocomplete="new-password"
        placeholder="6 caractères min." ...${lier('mot_de_passe')} /></label>
      <label class="champ">PIN (6 chiffres) * <input name="pin" type="password" inputmode="numeric" autocomplete="new-password"
        ...${lier('pin', (v) => chiffres(v, 6))} /></label>
      <label class="champ">Rôle <select name="role" ...${lier('role')}>
        ${ROLES.map((r) => html`<option value=${r.valeur}>${r.libelle}</option>`)}</select></label>
      <label class="champ">N° WhatsApp <input name="telephone_whatsapp" type="tel" ...${lier('telephone_whatsapp')} /></label>
      <label class="champ">Nom Wi-Fi <input name="nom_wifi" value=${nomWifi}
        onInput=${(e) => etatEquipe.changer({ nomWifi: e.currentTarget.value })} /></label>
    </div>
    <div class="actions"><button class="bouton principal" type="submit" disabled=${occupe}>Créer collaborateur & invitation 15 min</button></div>
  </form>`;
}

function BlocInvitation({ invitation, qrSvg, nomWifi, serveur }) {
  const { compte } = lireEtat();
  // A link on this PC's own address opens nothing on a phone: it is shown once sharing gives it the
  // address phones reach.
  if (!serveur.actif || !invitation.lien_local.startsWith(serveur.url_base)) {
    return html`<div class="bloc-invitation" id="invitation">
      <div class="invitation-texte">
        <p><strong id="code-invitation">Code d'invitation 15 minutes : ${invitation.code}</strong></p>
        <p class="message avertissement" id="invitation-sans-partage" role="status">Le partage Wi-Fi est arrêté : un téléphone ne peut pas encore ouvrir cette invitation. Activez le partage pour obtenir son lien et son QR Code.</p>
        <div class="actions"><button class="bouton principal" type="button" id="activer-partage-invitation" onClick=${basculerPartage}>Activer le partage Wi-Fi</button></div>
      </div>
    </div>`;
  }
  const texte = texteInvitation(invitation, nomWifi, compte?.nom_complet);
  return html`<div class="bloc-invitation" id="invitation">
    <div class="invitation-texte">
      <p><strong id="code-invitation">Code d'invitation 15 minutes : ${invitation.code}</strong></p>
      <p class="lien-invitation" id="lien-invitation">Lien exact : ${invitation.lien_local}</p>
      <pre class="message-invitation" id="message-invitation">${texte}</pre>
      <div class="actions">
        <button class="bouton" type="button" onClick=${copierLien}>Copier le lien</button>
        <button class="bouton" type="button" onClick=${() => copierInvitation(texte)}>Copier l'invitation</button>
        <button class="bouton principal" type="button" onClick=${() => envoyerSurWhatsApp(texte)}>Envoyer sur WhatsApp</button>
      </div>
    </div>
    <figure class="carte-qr">
      ${qrSvg
        ? html`<img id="qr-invitation" width="176" height="176" alt=${`QR Code : ${invitation.lien_local}`}
            src=${`data:image/svg+xml;charset=utf-8,${encodeURIComponent(qrSvg)}`} />`
        : html`<div class="qr-attente" style="width:176px;height:176px"></div>`}
      <figcaption>Scanner pour rejoindre</figcaption>
    </figure>
  </div>`;
}

function FormulaireVerification() {
  const [code, setCode] = useState('');
  const soumettre = async (e) => {
    e.preventDefault();
    if (await verifierInvitation(code)) setCode('');
  };
  return html`<form id="verifier-invitation" onSubmit=${soumettre}>
    <h3 class="titre-section">Vérifier un code d'invitation (15 minutes)</h3>
    <div class="actions">
      <input class="entree-code" name="code" inputmode="numeric" placeholder="Code à 6 chiffres" value=${code}
        aria-label="Code d'invitation"
        onInput=${(e) => { const v = chiffres(e.currentTarget.value, 6); e.currentTarget.value = v; setCode(v); }} />
      <button class="bouton" type="submit">Valider l'invitation</button>
    </div>
  </form>`;
}

function TableComptes({ comptes }) {
  return html`<div class="table-equipe"><table id="comptes-equipe">
    <thead><tr><th>Identifiant</th><th>Nom</th><th>Rôle</th><th>Premier accès</th><th>Statut</th><th>Actions</th></tr></thead>
    <tbody>${comptes.map((c) => {
      const proprietaire = c.role === 'proprietaire';
      const actif = proprietaire || c.actif === true;
      return html`<tr key=${c.id} data-identifiant=${c.identifiant}>
        <td>${c.identifiant}</td>
        <td>${c.nom_complet}</td>
        <td>${coeur.libelleDuRole({ role: String(c.role ?? '') }).libelle}</td>
        <td>${proprietaire ? '—' : c.premier_acces === true
          ? html`<span class="badge statut orange">À personnaliser</span>`
          : html`<span class="badge statut vert">Personnalisé</span>`}</td>
        <td>${actif ? html`<span class="badge statut vert">Actif</span>` : html`<span class="badge statut rouge">Révoqué</span>`}</td>
        <td class="actions-compte">${proprietaire ? 'Maître' : html`
          ${actif && html`<button class="bouton petit" onClick=${() => renouvelerInvitation(c)}>Inviter (15 min)</button>`}
          <button class=${`bouton petit ${actif ? 'danger' : ''}`} onClick=${() => basculerCollaborateur(c)}>
            ${actif ? 'Révoquer' : 'Réactiver'}</button>`}</td>
      </tr>`;
    })}</tbody></table></div>`;
}

export function EcranEquipe() {
  const etat = useEtatPartage(etatEquipe);
  useEffect(() => {
    chargerEquipe();
    lireServeur();
    const arreterSuivi = suivreServeur();
    const arreterEvenements = suivreEvenements((evenement) => {
      if (evenement?.quoi === 'comptes' || evenement?.quoi === 'invitations') chargerEquipe();
    });
    return () => {
      arreterSuivi();
      arreterEvenements();
    };
  }, []);
  return html`<section class="ecran-equipe" data-ecran="equipe">
    <${CartePartage} serveur=${etat.serveur} message=${etat.message} />
    <section class="carte carte-equipe">
      <${FormulaireCreation} />
      ${etat.invitation && html`<${BlocInvitation} invitation=${etat.invitation} qrSvg=${etat.qrSvg} nomWifi=${etat.nomWifi} serveur=${etat.serveur} />`}
      <${FormulaireVerification} />
      <${TableComptes} comptes=${etat.comptes} />
    </section>
  </section>`;
}
