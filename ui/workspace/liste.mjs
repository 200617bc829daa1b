// The list view: header, tools, key figures, list bar, selection, and the table of shown rows
// (desktop or phone), drawn only where it is visible so that 100 000 rows scroll smoothly.

import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import { BoutonCloture } from '../caisse/cloture.mjs';
import { ouvrirRetrait, peutRetirer } from '../caisse/paiements.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { html, Icone } from '../commun/html.mjs';
import { SelecteurOrientation } from '../documents/orientations.mjs';
import {
  apercuListe, changerOrientation, exporterCsv, exporterSelection, ficheVierge, importerCsv, orientationListe,
} from '../documents/sorties.mjs';
import { lireEtat as lireShell } from '../shell/shell.mjs';
import { BarreAlignement, basculerAlignement, choisirCible, dispositionDuModule, ENTETE, styleCellule } from './alignement.mjs';
import {
  afficherMessage, assurerLignes, basculerOutils, basculerSelection, basculerTout, demanderSuppression, devise, effacerFiltres, filtrer,
  ligneA, lireEspace, MESSAGE_CHARGEMENT, modifierFiche, noterDefilement, nouveauFormulaire, ouvrirDialogue, ouvrirFiche,
  permissions, rechercher, trierPar,
} from './espace.mjs';

const LIGNES_EN_RESERVE = 12;

export function texteCellule(champ, valeur) {
  if (champ.estMontant) return coeur.formaterMontant({ valeur: valeur ?? 0, devise: devise() }).texte;
  if (valeur === undefined || valeur === null) return '';
  return typeof valeur === 'object' ? JSON.stringify(valeur) : String(valeur);
}

export function BadgeStatut({ statut }) {
  const { couleur } = coeur.couleurStatut({ statut: String(statut ?? '') });
  return html`<span class=${`badge statut ${couleur}`}>${statut}</span>`;
}

function Indicateurs({ indicateurs }) {
  return html`<div class="grille-indicateurs indicateurs-module">
    ${indicateurs.map((i) => html`<div class="carte indicateur"><span class="libelle">${i.libelle}</span><strong>${i.texte}</strong></div>`)}
  </div>`;
}

function Outils({ module, nombreReglages, premiereCible }) {
  const { outilsOuverts, alignement, liste, importEnCours } = lireEspace();
  const telephone = lireShell().disposition === 'telephone';
  const vide = liste.total === 0;
  const outils = html`
    ${permissions().peutEcrire && html`<label class="bouton" id="outil-import-csv" aria-disabled=${!!importEnCours}>Importer CSV
      <input type="file" accept=".csv,text/csv" class="masque" disabled=${!!importEnCours} onChange=${(e) => importerCsv(e.currentTarget)} /></label>`}
    <button class="bouton" id="outil-csv" disabled=${vide} onClick=${exporterCsv}>CSV</button>
    <${SelecteurOrientation} id="orientation-liste" valeur=${orientationListe()} surChoix=${(o) => changerOrientation('liste', o)} />
    <button class=${`bouton ${alignement.actif ? 'choisi' : ''}`} id="outil-alignement"
    onClick=${() => basculerAlignement(premiereCible)} aria-pressed=${alignement.actif}>
    Alignement${nombreReglages > 0 ? ` (${nombreReglages})` : ''}</button>
    <button class="bouton" id="outil-apercu" disabled=${vide} onClick=${apercuListe}>Aperçu</button>
    <button class="bouton" id="outil-fiche-vierge" onClick=${ficheVierge}>Fiche vierge</button>`;
  if (!telephone) return html`<div class="outils-liste">${outils}</div>`;
  return html`<div class="outils-liste">
    <button class="bouton" onClick=${basculerOutils} aria-expanded=${outilsOuverts}>Outils ${outilsOuverts ? '▴' : '▾'}</button>
    ${outilsOuverts && html`<div class="tiroir-outils">${outils}</div>`}
  </div>`;
}

function BarreListe({ module }) {
  const { recherche, filtre } = lireEspace();
  const statut = module.champs.find((c) => c.cle === 'statut' && c.type === 'statut');
  return html`<div class="barre-liste">
    <input type="search" class="recherche" placeholder="Rechercher…" aria-label="Rechercher" value=${recherche}
      onInput=${(e) => rechercher(e.currentTarget.value)} />
    ${statut && html`<select class="filtre-statut" aria-label="Filtrer par statut" value=${filtre}
      onChange=${(e) => filtrer(e.currentTarget.value)}>
      <option value="TOUS">Tous</option>
      ${statut.options.map((o) => html`<option value=${o}>${o}</option>`)}
    </select>`}
    ${permissions().peutEcrire && html`<button class="bouton principal plus" title=${`Nouveau — ${module.objetCentral}`}
      aria-label=${`Nouveau — ${module.objetCentral}`} onClick=${nouveauFormulaire}>+</button>`}
  </div>`;
}

function Selection() {
  const { selection } = lireEspace();
  if (selection.size === 0) return null;
  const ids = [...selection];
  return html`<div class="barre-selection">
    ${permissions().peutSupprimer && html`<button class="bouton danger" id="supprimer-selection"
      onClick=${() => demanderSuppression(ids, `${ids.length} élément(s) sélectionné(s)`)}>Supprimer (${ids.length})</button>`}
    <button class="bouton" id="exporter-selection" onClick=${exporterSelection}>Exporter PDF sélection</button>
  </div>`;
}

/** The import's progress: the lines saved so far out of the file's. */
function ProgressionImport() {
  const { importCsv } = lireEspace();
  if (!importCsv) return null;
  return html`<div class="progression-import carte" role="status">
    <progress max=${importCsv.total} value=${importCsv.fait}></progress>
    <span>Import CSV : ${importCsv.fait} / ${importCsv.total}</span>
  </div>`;
}

function Vide({ module }) {
  const { chargement, liste } = lireEspace();
  if (chargement) return html`<div class="carte etat-vide">${MESSAGE_CHARGEMENT}</div>`;
  if (liste.totalModule === 0) {
    return html`<div class="carte etat-vide"><p>Aucun élément enregistré dans ${module.nom}.</p>
      ${permissions().peutEcrire && html`<button class="bouton principal" onClick=${nouveauFormulaire}>Créer le premier élément</button>`}</div>`;
  }
  return html`<div class="carte etat-vide"><p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
    <button class="bouton" onClick=${effacerFiltres}>Effacer les filtres</button></div>`;
}

/** The visible slice of `total` rows of height `hauteur` in a scrolled box. */
function tranche(defilement, hauteurBoite, hauteur, total) {
  const premiere = Math.max(0, Math.floor(defilement / hauteur) - LIGNES_EN_RESERVE);
  const derniere = Math.min(total - 1, Math.ceil((defilement + hauteurBoite) / hauteur) + LIGNES_EN_RESERVE);
  return { premiere, derniere };
}

/** A scrolled box that draws only the rows in view, with spacers standing for the others. */
function TableDefilante({ total, hauteurLigne, entete, ligne, colonnes, pied = null, classe }) {
  const boite = useRef(null);
  const { defilement } = lireEspace();
  const [vue, setVue] = useState({ defilement, hauteur: 600 });
  useLayoutEffect(() => {
    const b = boite.current;
    if (b.scrollTop !== defilement) b.scrollTop = defilement;
    setVue({ defilement: b.scrollTop, hauteur: b.clientHeight });
  }, []);
  const { premiere, derniere } = tranche(vue.defilement, vue.hauteur, hauteurLigne, total);
  assurerLignes(premiere, derniere);
  const lignes = [];
  for (let i = premiere; i <= derniere; i++) lignes.push(ligne(i));
  const surDefilement = (e) => {
    const b = e.currentTarget;
    setVue({ defilement: b.scrollTop, hauteur: b.clientHeight });
    noterDefilement(b.scrollTop);
  };
  return html`<div class=${`defilement-liste ${classe}`} ref=${boite} onScroll=${surDefilement}>
    <table class="table-liste" style=${`--hauteur-ligne:${hauteurLigne}px`}>
      <thead>${entete}</thead>
      <tbody>
        <tr class="espaceur" style=${`height:${premiere * hauteurLigne}px`}><td colspan=${colonnes}></td></tr>
        ${lignes}
        <tr class="espaceur" style=${`height:${Math.max(0, total - 1 - derniere) * hauteurLigne}px`}><td colspan=${colonnes}></td></tr>
      </tbody>
      ${pied}
    </table>
  </div>`;
}

function CaseSelection({ id }) {
  return html`<input type="checkbox" aria-label="Sélectionner" checked=${lireEspace().selection.has(id)}
    onClick=${(e) => e.stopPropagation()} onChange=${() => basculerSelection(id)} />`;
}

function CaseTout() {
  const { selection, liste } = lireEspace();
  return html`<input type="checkbox" aria-label="Tout sélectionner" id="tout-selectionner"
    checked=${liste.total > 0 && selection.size === liste.total} onChange=${basculerTout} />`;
}

/** The sort state of a column as a header cell announces it. */
function ariaSort(tri, cle) {
  if (tri.colonne !== cle) return 'none';
  return tri.sens === 'asc' ? 'ascending' : 'descending';
}

/**
 * A header that sorts: a real button, so that the keyboard reaches it; the click is the header
 * cell's (with the layout tool on it chooses the cell instead of sorting).
 */
function BoutonTri({ libelle }) {
  return html`<button type="button" class="bouton-tri">${libelle}</button>`;
}

function contenuCellule(champ, fiche, premiere, badgeExemple) {
  const valeur = fiche[champ.cle];
  const contenu = html`${premiere && badgeExemple && fiche.est_exemple === true && html`<span class="badge gris exemple">${badgeExemple}</span> `}${
    champ.type === 'statut' && valeur ? html`<${BadgeStatut} statut=${valeur} />` : texteCellule(champ, valeur)}`;
  // A name or a designation takes two lines rather than losing its end; the number stays on one.
  return !premiere && (champ.type === 'texte' || champ.type === 'select') ? html`<div class="deux-lignes">${contenu}</div>` : contenu;
}

/**
 * The share of the table's width a column takes, in rough character widths: a status as wide as
 * its longest badge, a date or an amount what its value needs, a name or a text the most.
 */
function poidsColonne(champ, premiere) {
  if (champ.type === 'statut') return Math.max(...(champ.options ?? ['']).map((o) => o.length)) * 0.62 + 2.4;
  if (champ.type === 'date') return 9;
  if (['montant', 'entier', 'calcule'].includes(champ.type)) return 9;
  if (premiere) return 15;
  return champ.type === 'texte' ? 11 : 9;
}

function largeurs(colonnes) {
  const poids = colonnes.map((c, i) => poidsColonne(c, i === 0));
  const total = poids.reduce((a, b) => a + b, 0);
  return poids.map((p) => `;width:${((100 * p) / total).toFixed(2)}%`);
}

function TableBureau({ module, colonnes, disposition }) {
  const { tri, liste, alignement } = lireEspace();
  const peutEcrire = permissions().peutEcrire;
  const marque = (champ) => (tri.colonne === champ.cle ? (tri.sens === 'asc' ? ' [A-Z]' : ' [Z-A]') : '');
  const cible = alignement.cible;
  const estCible = (fiche, cle) => alignement.actif && cible?.fiche === fiche && cible?.cle === cle;
  const parts = largeurs(colonnes);
  const entete = html`<tr>
    <th class="colonne-selection"><${CaseTout} /></th>
    ${colonnes.map((champ, k) => html`<th style=${styleCellule(disposition, ENTETE, champ) + parts[k]} data-cle=${champ.cle}
      class=${estCible(ENTETE, champ.cle) ? 'cible' : ''} aria-sort=${ariaSort(tri, champ.cle)}
      onClick=${() => (alignement.actif ? choisirCible({ fiche: ENTETE, cle: champ.cle, libelle: champ.libelle }) : trierPar(champ.cle))}
      onDblClick=${() => choisirCible({ fiche: ENTETE, cle: champ.cle, libelle: champ.libelle }, true)}
      ><${BoutonTri} libelle=${`${champ.libelle}${marque(champ)}`} /></th>`)}
    <th class="colonne-actions">Actions</th>
  </tr>`;
  const ligne = (position) => {
    const fiche = ligneA(position);
    if (!fiche) return html`<tr class="ligne-attente" key=${position}><td colspan=${colonnes.length + 2}>…</td></tr>`;
    return html`<tr key=${fiche.id} data-id=${fiche.id}>
      <td class="colonne-selection"><${CaseSelection} id=${fiche.id} /></td>
      ${colonnes.map((champ, k) => html`<td style=${styleCellule(disposition, fiche.id, champ)} data-cle=${champ.cle}
        class=${estCible(fiche.id, champ.cle) ? 'cible' : ''}
        onClick=${() => alignement.actif && choisirCible({ fiche: fiche.id, cle: champ.cle, libelle: champ.libelle, ligne: position + 1 })}
        onDblClick=${() => choisirCible({ fiche: fiche.id, cle: champ.cle, libelle: champ.libelle, ligne: position + 1 }, true)}
        >${contenuCellule(champ, fiche, k === 0, 'EXEMPLE')}</td>`)}
      <td class="colonne-actions">
        <button class="bouton petit" onClick=${() => ouvrirFiche(fiche)}>Ouvrir</button>
        ${peutRetirer(module, fiche) && html`<button class="bouton petit" data-action="retrait" onClick=${() => ouvrirRetrait(fiche)}>Retrait</button>`}
        ${peutEcrire && html`<button class="bouton petit" title="Modifier" aria-label="Modifier" onClick=${() => modifierFiche(fiche)}>
          <${Icone} nom="crayon" taille=${16} /></button>`}
      </td>
    </tr>`;
  };
  return html`<${TableDefilante} total=${liste.total} hauteurLigne=${48} entete=${entete} ligne=${ligne}
    colonnes=${colonnes.length + 2} classe="bureau" key=${`${module.id}-bureau`} />`;
}

function TableTelephone({ module }) {
  const { tri, liste } = lireEspace();
  const colonnes = coeur.colonnesTelephone({ module: module.id }).colonnes.map((c) => ({
    ...c, champ: module.champs.find((f) => f.cle === c.cle),
  }));
  const marque = (c) => (tri.colonne === c.cle ? (tri.sens === 'asc' ? ' ▲' : ' ▼') : '');
  // Under the record's number, the name it is known by (the customer's): a phone shows both.
  const cleNom = module.colonnes.find((cle) => cle !== colonnes[0]?.cle && module.champs.find((f) => f.cle === cle)?.type === 'texte');
  const parts = ['36%', '32%', '32%'];
  const entete = html`<tr>
    <th class="colonne-selection"><${CaseTout} /></th>
    ${colonnes.map((c, k) => html`<th style=${`text-align:${c.alignement};width:${parts[k] ?? 'auto'}`} data-cle=${c.cle} aria-sort=${ariaSort(tri, c.cle)}
      onClick=${() => trierPar(c.cle)}><${BoutonTri} libelle=${`${c.entete}${marque(c)}`} /></th>`)}
    <th class="colonne-actions"></th>
  </tr>`;
  const ligne = (position) => {
    const fiche = ligneA(position);
    if (!fiche) return html`<tr class="ligne-attente" key=${position}><td colspan=${colonnes.length + 2}>…</td></tr>`;
    return html`<tr key=${fiche.id} data-id=${fiche.id}>
      <td class="colonne-selection"><${CaseSelection} id=${fiche.id} /></td>
      ${colonnes.map((c, k) => {
        // The sample badge goes under the number, beside the name: the number keeps its room.
        const contenu = contenuCellule({ ...c.champ, estMontant: c.montant }, fiche, k === 0, k === 0 ? '' : 'EX');
        // The first cell holds a real button, for the keyboard and screen readers; touching any
        // other cell of the row opens the record all the same.
        return k === 0
          ? html`<td style=${`text-align:${c.alignement}`}><button type="button" class="ouvrir-ligne"
              onClick=${() => ouvrirFiche(fiche)}><span class="ligne-numero">${contenu}</span>
              <span class="ligne-nom">${fiche.est_exemple === true && html`<span class="badge gris exemple">EX</span> `}${cleNom ? fiche[cleNom] ?? '' : ''}</span></button></td>`
          : html`<td style=${`text-align:${c.alignement}`} onClick=${() => ouvrirFiche(fiche)}>${contenu}</td>`;
      })}
      <td class="colonne-actions"><button class="bouton petit" aria-label="Actions" onClick=${() => ouvrirDialogue({ type: 'actions', fiche })}>⋮</button></td>
    </tr>`;
  };
  const pied = liste.totalTelephone.length > 0 && liste.total > 0 && html`<tfoot><tr class="ligne-total">
    <td></td>${liste.totalTelephone.map((t, k) => html`<td style=${`text-align:${colonnes[k].alignement}`}>${t}</td>`)}<td></td>
  </tr></tfoot>`;
  return html`<${TableDefilante} total=${liste.total} hauteurLigne=${52} entete=${entete} ligne=${ligne} pied=${pied}
    colonnes=${colonnes.length + 2} classe="telephone" key=${`${module.id}-telephone`} />`;
}

export function VueListe({ module }) {
  const { liste, chargement, alignement, message } = lireEspace();
  const { disposition, nombreReglages } = dispositionDuModule(module.id);
  const colonnes = module.colonnes.slice(0, 6).map((cle) => module.champs.find((c) => c.cle === cle));
  const premiere = ligneA(0);
  const premiereCible = premiere && { fiche: premiere.id, cle: colonnes[0].cle, libelle: colonnes[0].libelle, ligne: 1 };
  // With the layout tool on, the phone shows the desktop table: the tool edits that table.
  const telephone = lireShell().disposition === 'telephone' && !alignement.actif;
  return html`<section class="vue-liste" data-vue="liste">
    <div class="entete-module">
      <div><h1 class="titre-ecran">${module.nom}</h1><p class="muted compte-lignes">${chargement ? '' : liste.entete}</p></div>
      <${BoutonCloture} module=${module} />
      <${Outils} module=${module} nombreReglages=${nombreReglages} premiereCible=${premiereCible} />
    </div>
    ${alignement.actif && html`<${BarreAlignement} moduleId=${module.id} />`}
    ${message && html`<${Banniere} />`}
    <${ProgressionImport} />
    ${!chargement && html`<${Indicateurs} indicateurs=${liste.indicateurs} />`}
    <${BarreListe} module=${module} />
    <${Selection} />
    ${chargement || liste.total === 0 ? html`<${Vide} module=${module} />`
      : telephone ? html`<${TableTelephone} module=${module} />`
      : html`<${TableBureau} module=${module} colonnes=${colonnes} disposition=${disposition} />`}
  </section>`;
}

export function Banniere() {
  const { message } = lireEspace();
  return html`<div class="banniere-message carte" role="status"><span>${message}</span>
    <button class="bouton petit" onClick=${() => afficherMessage('')}>Fermer</button></div>`;
}
