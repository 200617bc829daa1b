// Synchronisation packages between two principal devices, from the team screen: the export the host
// builds and saves, and the import of a chosen file whose conflicts go to the shell's dialog. Every
// outcome is told on the team screen's message line.

import { useRef } from 'preact/hooks';
import * as hote from '../clients/commandes-hote.mjs';
import { deposerFichier } from '../clients/hote.mjs';
import { html } from '../commun/html.mjs';
import { ajouterConflits, compterFiches } from '../shell/shell.mjs';
import { etatEquipe } from './equipe.mjs';

const MESSAGE_INVALIDE = 'Fichier de synchronisation invalide.';

function dire(message) {
  etatEquipe.changer({ message });
}

export async function exporterPaquet() {
  const { data, error } = await hote.exporter_paquet();
  dire(error ?? data.message);
}

export async function importerPaquet(fichier) {
  // The file goes as it is on disk: a package of several years is beyond the limit of a command.
  const depot = await deposerFichier(fichier);
  const { data, error } = depot.error === null
    ? await hote.importer_paquet({ reference: depot.data.reference })
    : depot;
  await compterFiches();
  if (error !== undefined && error !== null) {
    dire(MESSAGE_INVALIDE);
    return;
  }
  dire(data.message);
  // Each choice made in the dialog is told here, under the import's own message.
  ajouterConflits(data.conflits.map((c) => ({ ...c, apres: (r) => dire(r.message) })));
}

export function BoutonsPaquet() {
  const selecteur = useRef(null);
  const choisir = async (e) => {
    const boite = e.currentTarget;
    const fichier = boite.files?.[0];
    boite.value = '';
    if (fichier) await importerPaquet(fichier);
  };
  return html`<button class="bouton" id="exporter-paquet" onClick=${exporterPaquet}>Exporter paquet sync (.json)</button>
    <button class="bouton" id="importer-paquet" onClick=${() => selecteur.current?.click()}>Importer paquet sync (.json)</button>
    <input ref=${selecteur} type="file" class="selecteur-fichier" accept="application/json"
      aria-label="Importer paquet sync (.json)" onChange=${choisir} />`;
}
