// The settings screen's state and operations: identity edits that apply at once, the identity
// stored through the host (which checks the owner's permission), images, document orientations,
// field display and samples. The screen's one-line message says how each action went.

import * as hote from '../clients/commandes-hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { creerEtatPartage } from '../commun/etat.mjs';
import { libelleCourt, lireOrientations, memoriserOrientation, retablirOrientations } from '../documents/orientations.mjs';
import { compterFiches, definirStructure, lireEtat as lireShell } from '../shell/shell.mjs';
import { appliquerPreferencesAffichage } from './affichage.mjs';

export const MESSAGE_PAR_DEFAUT = 'Identité et préférences documentaires enregistrées.';
export const MESSAGE_IMAGE_ILLISIBLE = 'Impossible de charger ce fichier image.';

const partage = creerEtatPartage({ message: '', orientations: null });
const changer = partage.changer;

export const etatReglages = partage;

export function afficherMessage(message) {
  changer({ message });
}

/** Opening the screen: no message left from before, orientations read again from the device. */
export function ouvrirReglages() {
  changer({ message: '', orientations: lireOrientations() });
}

function structureCourante() {
  return lireShell().structure ?? coeur.fusionnerStructure({}).structure;
}

// ---------------------------------------------------------------- identity

/** An edit of one identity field: the dashboard and the documents made now use it. */
export function modifierIdentite(cle, valeur) {
  definirStructure({ ...structureCourante(), [cle]: valeur });
}

/** A country chosen: its code, its displayed currency and its mentions, over what was typed. */
export function choisirPays(code) {
  definirStructure(coeur.choisirPays({ structure: structureCourante(), code }).structure);
}

/** Makes the settings current, stores them (one journal entry, even when nothing changed) and says so. */
export async function enregistrerStructure(structure, message = MESSAGE_PAR_DEFAUT, { annulerSiRefus = false } = {}) {
  const avant = structureCourante();
  definirStructure(structure);
  const { data, error } = await hote.enregistrer_structure({ structure });
  if (error) {
    // A refused image must not reach the documents made meanwhile; typed texts stay to be mended.
    if (annulerSiRefus) definirStructure(avant);
    return afficherMessage(error);
  }
  definirStructure(data.structure);
  return afficherMessage(message);
}

export function enregistrerIdentite() {
  return enregistrerStructure(structureCourante());
}

// ---------------------------------------------------------------- images

/** A data URL of the whole file, or null when it cannot be read. */
function lireCommeDataUrl(fichier) {
  return new Promise((resoudre) => {
    const lecteur = new FileReader();
    lecteur.onload = () => resoudre(typeof lecteur.result === 'string' ? lecteur.result : null);
    lecteur.onerror = () => resoudre(null);
    lecteur.readAsDataURL(fichier);
  });
}

/**
 * The data URL named after what the file holds (PNG, JPEG or WebP), or null. The picker only
 * suggests these types and the browser names a file after its extension: another file, or a PNG
 * called ".jpg", stored as an image would make every document of the business fail in the PDF engine.
 */
function imageReconnue(dataUrl) {
  const marque = dataUrl?.indexOf(';base64,') ?? -1;
  if (marque < 0) return null;
  const contenu = dataUrl.slice(marque + ';base64,'.length);
  let debut;
  try {
    debut = atob(contenu.slice(0, 16));
  } catch {
    return null;
  }
  const type = debut.startsWith('\x89PNG\r\n\x1a\n') ? 'png'
    : debut.startsWith('\xff\xd8\xff') ? 'jpeg'
    : debut.startsWith('RIFF') && debut.slice(8, 12) === 'WEBP' ? 'webp' : null;
  return type ? `data:image/${type};base64,${contenu}` : null;
}

/** The chosen file stored as the image with its flag on; an unreadable file changes nothing. */
export async function importerVisuel(fichier, membreImage, membreDrapeau) {
  const dataUrl = imageReconnue(fichier ? await lireCommeDataUrl(fichier) : null);
  if (!dataUrl) return afficherMessage(MESSAGE_IMAGE_ILLISIBLE);
  return enregistrerStructure({ ...structureCourante(), [membreImage]: dataUrl, [membreDrapeau]: true },
    'Visuel importé et activé pour vos documents A4.', { annulerSiRefus: true });
}

export function basculerDrapeau(membreDrapeau, actif) {
  return enregistrerStructure({ ...structureCourante(), [membreDrapeau]: actif });
}

export function retourAuManuscrit() {
  return enregistrerStructure({ ...structureCourante(), apposerSignature: false, apposerCachet: false },
    'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.');
}

// ---------------------------------------------------------------- orientations

const MESSAGES_ORIENTATION = {
  fiche: (o) => `Orientation des fiches individuelles enregistrée : ${o}.`,
  liste: (o) => `Orientation des états récapitulatifs enregistrée : ${o}.`,
  vierge: (o) => `Orientation des fiches vierges enregistrée : ${o}.`,
};

export function changerOrientation(typeDocument, orientation) {
  const orientations = memoriserOrientation(typeDocument, orientation);
  changer({ orientations, message: MESSAGES_ORIENTATION[typeDocument](libelleCourt(orientation)) });
}

export function retablirRecommandations() {
  changer({
    orientations: retablirOrientations(),
    message: 'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).',
  });
}

// ---------------------------------------------------------------- display and samples

export function reglerAffichage(hauteurChampPx, espacementLibellePx) {
  appliquerPreferencesAffichage(hauteurChampPx, espacementLibellePx, lireShell().compte, true);
}

/** Back to the layout's defaults, which the core gives for values left empty. */
export function retablirAffichage() {
  appliquerPreferencesAffichage(null, null, lireShell().compte, false);
}

export async function genererExemples() {
  const { data, error } = await hote.generer_exemples();
  await compterFiches();
  afficherMessage(error ?? `${data.nb} exemples créés.`);
}

export async function effacerExemples() {
  const { data, error } = await hote.effacer_exemples();
  await compterFiches();
  afficherMessage(error ?? `${data.nb} exemples supprimés (vos fiches réelles sont préservées).`);
}
