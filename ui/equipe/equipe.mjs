// The team screen's state and operations: accounts, the last invitation shown, the LAN sharing
// status and the screen's one message line. The host does the checks and the writes and says what
// to show; this module keeps what the views draw and asks again when the host says data changed.

import * as hote from '../clients/commandes-hote.mjs';
import { estPrincipal } from '../clients/hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { creerEtatPartage } from '../commun/etat.mjs';
import { NOM_APPLICATION } from '../commun/html.mjs';
import { ouvrirWhatsApp } from '../commun/whatsapp.mjs';

export const PORT_WIFI = 47820;
const PERIODE_ETAT_MS = 2_000;

const SANS_HOTE =
  "Le serveur Wi-Fi local intégré s'exécute nativement sur l'application Windows (.exe) et Android (.apk). En aperçu navigateur, utilisez les paquets de synchronisation (.json) ou lancez l'application installée.";

function serveurArrete() {
  return { actif: false, ip: '127.0.0.1', port: PORT_WIFI, url_base: '', sessions: [], revision: 0 };
}

// The shown invitation lives as long as the interface, not the screen: going back to it shows it again.
const partage = creerEtatPartage({
  comptes: [],
  invitations: [],
  invitation: null,
  qrSvg: '',
  serveur: serveurArrete(),
  message: '',
  occupe: false,
  // The creation form's "Nom Wi-Fi": the invitation message under the form follows it.
  nomWifi: 'Wi-Fi Équipe',
});
const etat = partage.lire();
const changer = partage.changer;

export const etatEquipe = partage;

/** The address the page was loaded from: the base of a link made while sharing is off. */
function basePage() {
  return location.origin;
}

export async function chargerEquipe() {
  const { data, error } = await hote.lire_equipe();
  if (error) return changer({ message: error });
  return changer({ comptes: data.comptes ?? [], invitations: data.invitations ?? [] });
}

async function montrerInvitation(invitation) {
  changer({ invitation, qrSvg: '' });
  const { data } = await hote.qr_code_invitation({ texte: invitation.lien_local });
  if (data && etat.invitation === invitation) changer({ qrSvg: data.svg });
}

/** The invitation message, with the expiry in this device's time zone at that instant. */
export function texteInvitation(invitation, nomWifi, nomEmetteur) {
  const fuseau = -new Date(Number(invitation.expire_le_ms ?? Date.parse(invitation.expire_le))).getTimezoneOffset();
  return coeur.messageInvitation({
    nomApplication: NOM_APPLICATION, invitation, nomWifi, nomEmetteur: String(nomEmetteur ?? ''), fuseau: Number.isFinite(fuseau) ? fuseau : 0,
  }).message;
}

/** Returns true when the collaborator was created (the form then empties its secret fields). */
export async function creerCollaborateur(champs) {
  changer({ occupe: true });
  const { data, error } = await hote.creer_collaborateur({ ...champs, base: basePage() });
  changer({ occupe: false });
  if (error) {
    changer({ message: error });
    return false;
  }
  changer({ message: data.message, invitations: data.invitations });
  await montrerInvitation(data.invitation);
  await chargerEquipe();
  return true;
}

export async function renouvelerInvitation(compte) {
  const { data, error } = await hote.renouveler_invitation({ id: compte.id, base: basePage() });
  if (error) return changer({ message: error });
  changer({ message: data.message, invitations: data.invitations });
  return montrerInvitation(data.invitation);
}

/** Returns true when the code was accepted (the form then empties its field). */
export async function verifierInvitation(code) {
  const { data, error } = await hote.verifier_invitation({ code });
  if (error) {
    changer({ message: error });
    return false;
  }
  changer({ message: data.message, invitations: data.invitations });
  return true;
}

export async function basculerCollaborateur(compte) {
  const { data, error } = await hote.basculer_collaborateur({ id: compte.id });
  if (error) return changer({ message: error });
  changer({ message: data.message });
  return chargerEquipe();
}

async function copier(texte, message) {
  try {
    await navigator.clipboard.writeText(texte);
    changer({ message });
  } catch (e) {
    changer({ message: `Copie impossible : ${e?.message ?? e}` });
  }
}

export function copierLien() {
  return copier(etat.invitation.lien_local, "Lien d'invitation exact copié dans le presse-papiers.");
}

export function copierInvitation(texte) {
  return copier(texte, "Message d'invitation copié dans le presse-papiers.");
}

export async function envoyerSurWhatsApp(texte) {
  const resultat = await ouvrirWhatsApp(texte, etat.invitation.telephone_whatsapp);
  changer({ message: resultat.message });
}

// ---------------------------------------------------------------- LAN sharing

export async function lireServeur() {
  const { data } = await hote.etat_serveur_wifi();
  changer({ serveur: data?.actif ? data : serveurArrete() });
}

/** Reads the status every 2 seconds while sharing is on, for the devices table; returns the stop. */
export function suivreServeur() {
  const minuterie = setInterval(() => {
    if (etat.serveur.actif) lireServeur();
  }, PERIODE_ETAT_MS);
  return () => clearInterval(minuterie);
}

// The host fills the phones' copy from its store: the page sends no snapshot.
function demarrerServeur() {
  return hote.demarrer_serveur_wifi({ port: PORT_WIFI });
}

/** The shown invitation's link, rebuilt on the address phones reach once sharing is on. */
async function reconstruireLien(urlBase) {
  if (!etat.invitation || !urlBase) return;
  const lien = coeur.lienInvitation({ base: urlBase, code: etat.invitation.code }).lien;
  await montrerInvitation({ ...etat.invitation, lien_local: lien });
}

export async function basculerPartage() {
  if (!estPrincipal()) return changer({ message: SANS_HOTE });
  if (etat.serveur.actif) {
    const { data, error } = await hote.arreter_serveur_wifi();
    if (error) return changer({ message: `Impossible de basculer le serveur Wi-Fi local : ${error}` });
    return changer({
      serveur: serveurArrete(),
      message: data.message,
    });
  }
  const { data, error } = await demarrerServeur();
  if (error) return changer({ message: `Impossible de basculer le serveur Wi-Fi local : ${error}` });
  changer({
    serveur: { ...serveurArrete(), ...data },
    message: data.message,
  });
  return reconstruireLien(data.url_base);
}

export async function revoquerAppareil(session) {
  const { data, error } = await hote.revoquer_session_wifi({ token: session.session });
  if (error) return changer({ message: error });
  return changer({
    serveur: { ...etat.serveur, sessions: etat.serveur.sessions.filter((s) => s.session !== session.session) },
    message: data.message,
  });
}
