// What leaves a module screen: the list's CSV export and import, the statement and selection
// PDFs, the blank form, and a record's sheet (preview, print, PDF) and WhatsApp recap. Each
// action's result goes to the screen's message line.

import { exporter_csv, importer_fiches } from '../clients/commandes-hote.mjs';
import { estPrincipal } from '../clients/hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { estAppareilSecondaire } from '../clients/lan.mjs';
import { compterFiches, lireEtat as lireShell } from '../shell/shell.mjs';
import { dispositionDuModule } from '../workspace/alignement.mjs';
import { ecrireFiche, pageListe } from '../workspace/donnees.mjs';
import {
  afficherMessage, charger, fermerDialogue, lireEspace, modifierEspace, moduleCourant, ouvrirDialogue, permissions,
} from '../workspace/espace.mjs';
import { dossierApp, enregistrerFichier, exporterPdf, imprimerDocument, ouvrirWhatsApp } from './livraison.mjs';
import { memoriserOrientation, orientationDe } from './orientations.mjs';
import { octetsVersBase64 } from './pdf.mjs';

const LIBELLES_LONGS = { portrait: 'Portrait (A4 vertical)', landscape: 'Paysage (A4 horizontal)' };

export function libelleLong(orientation) {
  return LIBELLES_LONGS[orientation] ?? LIBELLES_LONGS.portrait;
}

export const MESSAGE_CSV_ILLISIBLE = 'Impossible de lire ce fichier CSV. Vérifiez l\'encodage UTF-8 et les colonnes.';
/** Lines sent to the host per transaction: large enough to pay one disk sync for many records,
 * small enough for the progress bar to move on a slow PC. */
export const TAILLE_LOT_IMPORT = 500;
/** JSON bytes of records sent to the host per batch, far below the bridge's 32 MiB per request. */
export const OCTETS_LOT_IMPORT = 4 * 1024 * 1024;
/** Bytes of a CSV file the import reads: the whole text and its records live at once in the
 * WebAssembly memory of a phone, which never shrinks afterwards. */
export const TAILLE_MAX_CSV = 16 * 1024 * 1024;
export const MESSAGE_CSV_TROP_GROS = 'Le fichier CSV dépasse 16 Mo : découpez-le en plusieurs fichiers pour l\'importer.';
const PAGE_EXPORT = 10000;

// ---------------------------------------------------------------- the visit's orientations

/** Called each time a module screen opens: the stored preferences, no change made yet. */
export function commencerVisite() {
  modifierEspace({
    sorties: {
      liste: orientationDe('liste').orientation,
      fiche: orientationDe('fiche').orientation,
      listeChangee: false,
    },
    importCsv: null,
  });
}

function sorties() {
  return lireEspace().sorties ?? { liste: orientationDe('liste').orientation, fiche: orientationDe('fiche').orientation, listeChangee: false };
}

export function orientationListe() {
  return sorties().liste;
}

export function orientationFiche() {
  return sorties().fiche;
}

/** A choice of the list or record-sheet selector, on the screen or in its viewer. */
export function changerOrientation(typeDocument, orientation) {
  memoriserOrientation(typeDocument, orientation);
  const s = sorties();
  if (typeDocument === 'liste') modifierEspace({ sorties: { ...s, liste: orientation, listeChangee: true } });
  else modifierEspace({ sorties: { ...s, fiche: orientation } });
}

// ---------------------------------------------------------------- documents

function aujourdhui() {
  const d = new Date();
  return coeur.aujourdhuiFr({ annee: d.getFullYear(), mois: d.getMonth() + 1, jour: d.getDate() }).texte;
}

/** The `DocumentA4` of records of the open module, with the identity and the module's table layout. */
export function decrire(module, fiches, titre, typeDocument, orientation) {
  return coeur.decrireDocument({
    module: module.id, fiches, titre, orientation, typeDocument, structure: lireShell().structure ?? {},
    disposition: dispositionDuModule(module.id).disposition, aujourdhui: aujourdhui(),
  }).document;
}

/** Every shown row of the list (search, filter and sort applied), in display order. */
export async function lignesVisibles() {
  const { moduleId, recherche, filtre, tri, formation } = lireEspace();
  const lignes = [];
  for (let debut = 0, total = 1; debut < total; debut += PAGE_EXPORT) {
    const page = await pageListe({ module: moduleId, recherche, filtre, tri, formation, debut, nombre: PAGE_EXPORT });
    if (page.error) throw new Error(page.error);
    total = page.data.total;
    lignes.push(...page.data.lignes);
    if (page.data.lignes.length === 0) break;
  }
  return lignes;
}

async function exporterDocument(documentA4, orientation, nomFichier, ouvrirApres = false) {
  try {
    const resultat = await exporterPdf(documentA4, nomFichier, ouvrirApres);
    afficherMessage(`${resultat.message} (${libelleLong(orientation)})`);
  } catch (e) {
    afficherMessage(`Erreur export PDF : ${e?.message ?? e}`);
  }
}

async function imprimer(documentA4, orientation) {
  try {
    const resultat = await imprimerDocument(documentA4);
    afficherMessage(`${resultat.message} (${libelleLong(orientation)})`);
  } catch (e) {
    afficherMessage(`Erreur impression : ${e?.message ?? e}`);
  }
}

/**
 * "ticket-DEP-26-A0042-14-12-2026.pdf" for one record's sheet; "depots-tickets-14-12-2026-14h32.pdf"
 * for a list or a selection, whose time keeps the day's exports apart.
 */
function nomExport(module, fiche = null, extension = 'pdf') {
  const nom = coeur.nomFichierExport({ module: module.id, fiche: fiche ?? undefined, aujourdhui: aujourdhui(), extension }).texte;
  if (fiche) return nom;
  const d = new Date();
  const heure = `${String(d.getHours()).padStart(2, '0')}h${String(d.getMinutes()).padStart(2, '0')}`;
  return nom.replace(/\.(\w+)$/, `-${heure}.$1`);
}

/** The selected rows that the list still shows, in its order. */
export async function exporterSelection() {
  const module = moduleCourant();
  const { selection } = lireEspace();
  const orientation = orientationListe();
  try {
    const fiches = (await lignesVisibles()).filter((f) => selection.has(f.id));
    await exporterDocument(decrire(module, fiches, `${module.nom} — Sélection`, 'liste', orientation), orientation, nomExport(module));
  } catch (e) {
    afficherMessage(`Erreur export PDF : ${e?.message ?? e}`);
  }
}

export async function ficheVierge() {
  const module = moduleCourant();
  const s = sorties();
  // A list orientation chosen during this visit says how the person wants paper today.
  const orientation = s.listeChangee ? s.liste : orientationDe('vierge').orientation;
  const { document: vierge, nomFichier } = coeur.decrireFicheVierge({
    module: module.id, structure: lireShell().structure ?? {}, orientation, aujourdhui: aujourdhui(),
  });
  await exporterDocument(vierge, orientation, nomFichier);
}

/** The viewer on the statement of the shown list. */
export async function apercuListe() {
  const module = moduleCourant();
  try {
    const fiches = await lignesVisibles();
    if (fiches.length === 0) return;
    ouvrirDialogue({ type: 'visualiseur', genre: 'liste', fiches, titre: `État — ${module.nom}` });
  } catch (e) {
    afficherMessage(e?.message ?? String(e));
  }
}

export function apercuFiche(fiche) {
  ouvrirDialogue({ type: 'visualiseur', genre: 'fiche', fiches: [fiche], titre: moduleCourant().objetCentral });
}

export function imprimerFiche(fiche) {
  const module = moduleCourant();
  const orientation = orientationFiche();
  return imprimer(decrire(module, [fiche], module.objetCentral, 'fiche', orientation), orientation);
}

export function exporterFiche(fiche) {
  const module = moduleCourant();
  const orientation = orientationFiche();
  return exporterDocument(decrire(module, [fiche], module.objetCentral, 'fiche', orientation), orientation, nomExport(module, fiche));
}

/**
 * The record's recap to its own customer when the record has a telephone, else to a contact the
 * person picks in WhatsApp: a customer's data never goes to anyone else by default.
 */
export async function recapitulatifWhatsApp(fiche) {
  const module = moduleCourant();
  const { texte, numero } = coeur.recapitulatifWhatsApp({ module: module.id, fiche, structure: lireShell().structure ?? {} });
  await ouvrirWhatsApp(texte, numero, { repliSupport: false });
  afficherMessage('WhatsApp ouvert avec le récapitulatif de la fiche.');
}

const documentsOuverts = new WeakMap();

/**
 * The viewer's document in the screen's current orientation: made again when the orientation
 * changes, kept while only the page or the zoom does (a statement may hold thousands of rows).
 */
export function documentDuVisualiseur(dialogue) {
  const orientation = dialogue.genre === 'liste' ? orientationListe() : orientationFiche();
  const garde = documentsOuverts.get(dialogue);
  if (garde?.orientation === orientation) return garde;
  const fait = { documentA4: decrire(moduleCourant(), dialogue.fiches, dialogue.titre, dialogue.genre, orientation), orientation };
  documentsOuverts.set(dialogue, fait);
  return fait;
}

/** The actions the viewer offers, on the document it shows. */
export function actionsDuVisualiseur(dialogue) {
  const module = moduleCourant();
  const courant = () => documentDuVisualiseur(dialogue);
  // Only a record's sheet is named by its number: a list of one row is still a list.
  const ficheSeule = dialogue.genre === 'fiche' && dialogue.fiches.length === 1 ? dialogue.fiches[0] : null;
  return {
    changerOrientation: (o) => changerOrientation(dialogue.genre, o),
    imprimer: () => {
      const { documentA4, orientation } = courant();
      return imprimer(documentA4, orientation);
    },
    enregistrer: (ouvrirApres = false) => {
      const { documentA4, orientation } = courant();
      return exporterDocument(documentA4, orientation, nomExport(module, ficheSeule), ouvrirApres);
    },
    partager: dialogue.fiches.length === 1 ? () => recapitulatifWhatsApp(dialogue.fiches[0]) : null,
    nomFichierPdf: () => nomExport(module, ficheSeule),
    fermer: fermerDialogue,
  };
}

// ---------------------------------------------------------------- CSV

/** On the PC the host writes the file from the list it holds: the records never cross the bridge. */
async function exporterCsvParHote(module, nomFichier) {
  const { moduleId, recherche, filtre, tri, formation } = lireEspace();
  const args = { module: moduleId, recherche, filtre, formation, dossierApp: dossierApp(), nomFichier };
  if (tri?.colonne) args.tri = tri;
  const { data, error } = await exporter_csv(args);
  if (error) return afficherMessage(`Échec d'enregistrement Windows : ${error}`);
  if (data.nombre === 0) return undefined;
  return afficherMessage(`${data.nombre} ligne(s) CSV exportée(s). Fichier enregistré dans : ${data.chemin}`);
}

export async function exporterCsv() {
  const module = moduleCourant();
  if (estPrincipal() && !estAppareilSecondaire()) return exporterCsvParHote(module, nomExport(module, null, 'csv'));
  let fiches;
  try {
    fiches = await lignesVisibles();
  } catch (e) {
    return afficherMessage(e?.message ?? String(e));
  }
  if (fiches.length === 0) return undefined;
  const { texte } = coeur.ecrireCsv({ module: module.id, fiches });
  const base64 = octetsVersBase64(new TextEncoder().encode(texte));
  const resultat = await enregistrerFichier(nomExport(module, null, 'csv'), 'text/csv;charset=utf-8', base64, false);
  afficherMessage(resultat.ok ? `${fiches.length} ligne(s) CSV exportée(s). ${resultat.message}` : resultat.message);
  return undefined;
}

function progression(fait, total) {
  modifierEspace({ importCsv: total === null ? null : { fait, total } });
}

/** The batches of an import: at most TAILLE_LOT_IMPORT lines and, past the first line, at most
 * `maxOctets` of JSON each, so that no request comes near what the bridge accepts (32 MiB). */
export function lotsImport(fiches, maxOctets = OCTETS_LOT_IMPORT) {
  const encodeur = new TextEncoder();
  const lots = [];
  let lot = [];
  let octets = 0;
  for (const fiche of fiches) {
    const taille = encodeur.encode(JSON.stringify(fiche)).length + 1;
    if (lot.length > 0 && (lot.length === TAILLE_LOT_IMPORT || octets + taille > maxOctets)) {
      lots.push(lot);
      lot = [];
      octets = 0;
    }
    lot.push(fiche);
    octets += taille;
  }
  if (lot.length > 0) lots.push(lot);
  return lots;
}

/** On the PC, batches saved by the host, one transaction each; on a phone, one line at a time to the principal.
 * A batch the host refuses stops the import with its reason; the batches saved before stay saved. */
async function enregistrerLignes(module, fiches, formation) {
  let enregistrees = 0;
  progression(0, fiches.length);
  if (estAppareilSecondaire()) {
    for (let i = 0; i < fiches.length; i++) {
      const resultat = await ecrireFiche(module.table, fiches[i], { formation });
      if (resultat.ok) enregistrees += 1;
      progression(i + 1, fiches.length);
    }
    return { enregistrees, erreur: null };
  }
  let fait = 0;
  for (const lot of lotsImport(fiches)) {
    const { data, error } = await importer_fiches({ table: module.table, fiches: lot, formation });
    if (error) return { enregistrees, erreur: error };
    enregistrees += data.enregistrees;
    fait += lot.length;
    progression(fait, fiches.length);
  }
  return { enregistrees, erreur: null };
}

/** One import at a time: a second file chosen meanwhile would interleave its batches with the first's. */
let importEnCours = false;

export async function importerCsv(entree) {
  const fichier = entree.files?.[0];
  // Emptied at once, so that the same file may be chosen again.
  entree.value = '';
  if (!fichier || importEnCours) return;
  if (!permissions().peutEcrire) {
    afficherMessage('Rôle Lecteur : import CSV refusé.');
    return;
  }
  // Refused before a byte is read.
  if (fichier.size > TAILLE_MAX_CSV) {
    afficherMessage(MESSAGE_CSV_TROP_GROS);
    return;
  }
  importEnCours = true;
  modifierEspace({ importEnCours: true });
  try {
    await lireEtEnregistrer(fichier);
  } finally {
    importEnCours = false;
    modifierEspace({ importEnCours: false });
  }
}

async function lireEtEnregistrer(fichier) {
  const module = moduleCourant();
  const { formation } = lireEspace();
  let resultat;
  try {
    // A file that is not UTF-8 is refused rather than imported with its accents replaced.
    const texte = new TextDecoder('utf-8', { fatal: true }).decode(await fichier.arrayBuffer());
    const lecture = coeur.lireCsv({ module: module.id, texte, aujourdhui: aujourdhui() });
    if (lecture.message) {
      afficherMessage(lecture.message);
      return;
    }
    resultat = await enregistrerLignes(module, lecture.fiches, formation);
  } catch {
    progression(0, null);
    afficherMessage(MESSAGE_CSV_ILLISIBLE);
    await charger();
    return;
  }
  progression(0, null);
  await charger();
  compterFiches();
  const { enregistrees, erreur } = resultat;
  afficherMessage(erreur
    ? `Import CSV interrompu : ${erreur} ${enregistrees} ligne(s) importée(s) avant l'arrêt.`
    : `${enregistrees} ligne(s) importée(s) depuis le fichier CSV.`);
}
