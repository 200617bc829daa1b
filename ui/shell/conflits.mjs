// The conflict dialog: two versions of one record side by side, field by field, over whatever
// screen is open; the person keeps one of them, or puts every pending conflict aside. Nothing is
// overwritten without this choice.

import * as coeur from '../clients/operations-coeur.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { html } from '../commun/html.mjs';
import { lireEtat, reporterConflits, resoudrePremierConflit } from './shell.mjs';

/** Envelope members: the same record always differs there, they say nothing to the person. */
const MEMBRES_ENVELOPPE = new Set(['id', 'op_uuid', 'cree_le', 'modifie_le', 'version_enregistrement', 'est_exemple', 'est_formation']);

const version = (fiche) => fiche?.version_enregistrement ?? 1;

/** A side that is a deletion: the record's tombstone stands for it. */
export const estSuppression = (fiche) =>
  fiche !== null && typeof fiche === 'object' && 'deleted_at' in fiche && !('version_enregistrement' in fiche);

const enTete = (fiche) => (fiche === null ? 'absente' : estSuppression(fiche) ? 'supprimée' : `v${version(fiche)}`);

function texte(valeur) {
  if (valeur === undefined || valeur === null) return '—';
  return typeof valeur === 'object' ? JSON.stringify(valeur) : String(valeur);
}

/** One row per field present on either side, labelled by the module's definition where it has one. */
export function lignesConflit(conflit, module) {
  const champs = (fiche) => (estSuppression(fiche) ? [] : Object.keys(fiche ?? {}));
  const cles = [...new Set([...champs(conflit.local), ...champs(conflit.distant)])]
    .filter((cle) => !MEMBRES_ENVELOPPE.has(cle));
  // A ticket's lines read as on its sheet, one text line each, rather than as their JSON.
  const lignesDe = (fiche) => {
    if (!module || !Array.isArray(fiche?.lignes)) return null;
    const vue = coeur.vueFiche({ module: module.id, fiche, devise: lireEtat().structure?.devise ?? 'FCFA' });
    return vue.champs.find((c) => c.cle === 'lignes')?.valeur ?? null;
  };
  const valeur = (fiche, cle) => {
    if (estSuppression(fiche)) return 'Supprimée';
    if (module?.champs.find((c) => c.cle === cle)?.type === 'lignes') return lignesDe(fiche) ?? texte(fiche?.[cle]);
    return texte(fiche?.[cle]);
  };
  return cles.map((cle) => {
    const local = valeur(conflit.local, cle);
    const distant = valeur(conflit.distant, cle);
    const libelle = module?.champs.find((c) => c.cle === cle)?.libelle ?? cle;
    return { cle, libelle, local, distant, differe: local !== distant };
  });
}

export function DialogueConflit() {
  const etat = lireEtat();
  const conflit = etat.conflits[0];
  const module = etat.modules.find((m) => m.table === conflit.table);
  const n = etat.conflits.length;
  const occupe = etat.resolutionEnCours;
  const titre = `Conflit de synchronisation (${n} restant${n > 1 ? 's' : ''})`;
  return html`<${Dialogue} titre=${titre} role="alertdialog" classe="carte dialogue large conflit" fermerSurFond=${false} surFermeture=${reporterConflits}>
    <h2>${titre}</h2>
    <p>Module : ${module?.nom ?? conflit.table} · Fiche ${String(conflit.id).slice(0, 12)} · <span class="badge avertissement">${
      conflit.source === 'wifi' ? 'Conflit Wi-Fi (HTTP 409)' : 'Conflit paquet local (.json)'}</span></p>
    <p>${conflit.journee_close
      ? "Ce mouvement de caisse porte sur une journée clôturée sur ce poste : il n'est pas appliqué. Le Propriétaire peut rouvrir la journée puis prendre la version distante ; gardez votre version pour l'écarter."
      : estSuppression(conflit.local) || estSuppression(conflit.distant)
      ? "Cette fiche a été supprimée sur un appareil et modifiée sur l'autre. Gardez la suppression ou rétablissez la fiche modifiée : rien n'est rétabli sans votre choix."
      : "Cette fiche a été modifiée en parallèle sur deux appareils. Comparez les champs ci-dessous et choisissez la version à conserver : aucune donnée n'est écrasée silencieusement."}</p>
    <div class="table-defilante"><table class="table-conflit">
      <thead><tr><th>Champ</th><th>Ma version locale (${enTete(conflit.local)})</th><th>Version distante / Maître (${enTete(conflit.distant)})</th></tr></thead>
      <tbody>${lignesConflit(conflit, module).map((l) => html`<tr class=${l.differe ? 'differe' : ''} data-champ=${l.cle}>
        <td>${l.libelle}</td><td>${l.local}</td><td>${l.distant}</td></tr>`)}</tbody>
    </table></div>
    <div class="actions">
      <button class="bouton" disabled=${occupe} onClick=${reporterConflits}>Reporter</button>
      <button class="bouton" disabled=${occupe} onClick=${() => resoudrePremierConflit('distant')}>Prendre la version distante</button>
      <button class="bouton principal" data-focus-initial disabled=${occupe} onClick=${() => resoudrePremierConflit('local')}>Garder ma version locale</button>
    </div>
  </${Dialogue}>`;
}
