// How a produced file or page leaves the application: the host's commands on the principal PC,
// the browser's own download and print dialog on a phone. Every operation answers with the French
// message the calling screen shows; none throws, except a rendering failure of the PDF itself.

import { enregistrer_fichier_local, ouvrir_dossier_documents } from '../clients/commandes-hote.mjs';
import { estPrincipal } from '../clients/hote.mjs';
import { estAppareilSecondaire } from '../clients/lan.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { ouvrirWhatsApp } from '../commun/whatsapp.mjs';
import { base64VersOctets, octetsVersBase64, produirePdf } from './pdf.mjs';

export { ouvrirWhatsApp };

/** The application's folder inside the user's Documents, from the product name. */
export function dossierApp(nom = 'TAVRIN Blanvello Pro') {
  const propre = nom.normalize('NFD').replace(/[\u0300-\u036f]/g, '').replace(/[^A-Za-z0-9 _-]/g, '').trim();
  return propre || 'TAVRIN';
}

/** The browser keeps a download object until it is released; the click has long started it by then. */
export const DELAI_LIBERATION_MS = 1500;

function telecharger(nomFichier, type, contenuBase64) {
  const url = URL.createObjectURL(new Blob([base64VersOctets(contenuBase64)], { type }));
  const lien = document.createElement('a');
  lien.href = url;
  lien.download = nomFichier;
  lien.style.display = 'none';
  document.body.appendChild(lien);
  lien.click();
  lien.remove();
  setTimeout(() => URL.revokeObjectURL(url), DELAI_LIBERATION_MS);
}

/** → {ok, chemin, message}: the full path on the PC, the file name in a browser. */
export async function enregistrerFichier(nomFichier, type, contenuBase64, ouvrirApres = false) {
  if (estPrincipal() && !estAppareilSecondaire()) {
    const { data, error } = await enregistrer_fichier_local({ dossierApp: dossierApp(), nomFichier, contenuBase64, ouvrirApres });
    if (error) return { ok: false, chemin: '', message: `Échec d'enregistrement Windows : ${error}` };
    return { ok: true, chemin: data.chemin, message: `Fichier enregistré dans : ${data.chemin}` };
  }
  try {
    telecharger(nomFichier, type, contenuBase64);
    return { ok: true, chemin: nomFichier, message: `Fichier « ${nomFichier} » téléchargé.` };
  } catch (e) {
    return { ok: false, chemin: '', message: `Échec du téléchargement : ${e?.message ?? e}` };
  }
}

export function avecExtensionPdf(nomFichier) {
  return nomFichier.endsWith('.pdf') ? nomFichier : `${nomFichier}.pdf`;
}

/** → {ok, chemin, message, definition}; a rendering failure rejects. */
export async function exporterPdf(documentA4, nomFichier, ouvrirApres = false) {
  const { definition } = coeur.construireDescriptionPdf({ document: documentA4 });
  const base64 = octetsVersBase64(await produirePdf(documentA4));
  const resultat = await enregistrerFichier(avecExtensionPdf(nomFichier), 'application/pdf', base64, ouvrirApres);
  return { ...resultat, definition };
}

/** Time for the frame to lay out its page before its print dialog opens, and its life after. */
export const DELAI_IMPRESSION_MS = 180;
export const DUREE_CADRE_MS = 3000;

const MESSAGE_APERCU = "Aperçu d'impression A4 envoyé vers l'imprimante.";
const MESSAGE_FENETRE = "Fenêtre d'impression ouverte.";

/**
 * Prints the print page (not the PDF) from a hidden frame, so that the application's own screen
 * stays as it is: the frame's print dialog, else the window's. → {ok, message, definition}.
 */
export async function imprimerDocument(documentA4) {
  const { definition } = coeur.construireDescriptionPdf({ document: documentA4 });
  const { html: page } = coeur.construirePageImpression({ document: documentA4 });
  const cadre = document.createElement('iframe');
  try {
    cadre.setAttribute('aria-hidden', 'true');
    cadre.className = 'cadre-impression';
    // The page is ours but built from typed text: nothing in it may run; the parent still writes it
    // (same origin) and opens its print dialog (modals).
    cadre.sandbox = 'allow-same-origin allow-modals';
    cadre.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0;';
    document.body.appendChild(cadre);
    const doc = cadre.contentWindow?.document;
    if (!doc) {
      cadre.remove();
      window.print();
      return { ok: true, message: MESSAGE_FENETRE, definition };
    }
    doc.open();
    doc.write(page);
    doc.close();
    setTimeout(() => {
      try {
        cadre.contentWindow.focus();
        cadre.contentWindow.print();
      } catch {
        window.print();
      }
      setTimeout(() => cadre.remove(), DUREE_CADRE_MS);
    }, DELAI_IMPRESSION_MS);
    return { ok: true, message: MESSAGE_APERCU, definition };
  } catch {
    cadre.remove();
    window.print();
    return { ok: true, message: MESSAGE_FENETRE, definition };
  }
}

/** → {ok, message}: on the PC and in a browser, the file is saved where the user can pick it up. */
export async function partagerFichier(nomFichier, type, contenuBase64, titre = '') {
  void titre;
  const resultat = await enregistrerFichier(nomFichier, type, contenuBase64, false);
  if (!resultat.ok) return { ok: false, message: resultat.message };
  return { ok: true, chemin: resultat.chemin || nomFichier, message: `Fichier prêt à partager : ${resultat.chemin || nomFichier}` };
}

/** On the PC, the folder the shared file was saved in, opened in the file manager. */
export async function ouvrirDossierPartage() {
  const { error } = await ouvrir_dossier_documents({ dossierApp: dossierApp() });
  return error || 'Dossier ouvert dans l\'explorateur de fichiers.';
}

/** On the PC, what sharing offers: the folder and the path; a phone's browser has neither. */
export const partageSurLePC = () => estPrincipal() && !estAppareilSecondaire();

/** Page images drawn by the platform's own PDF reader: only the Android wrapper has one. */
export function pagesNativesDisponibles() {
  return false;
}

export async function rendrePagesPdf(contenuBase64, largeurMax = 1200) {
  void contenuBase64;
  void largeurMax;
  return { ok: false, pages: [], message: 'Rendu PDF natif indisponible hors Android.' };
}
