// The A4 viewer: the document as sheets drawn in proportion, page by page, with zoom, full screen
// and the document's actions. What it shows is what the next print or export will produce: the
// screen rebuilds the document at each change of orientation.

import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { Dialogue } from '../commun/dialogue.mjs';
import { html } from '../commun/html.mjs';
import { lireEspace } from '../workspace/espace.mjs';
import { ouvrirDossierPartage, partageSurLePC, partagerFichier } from './livraison.mjs';
import { libelleCourt } from './orientations.mjs';
import { octetsVersBase64, produirePdf } from './pdf.mjs';
import { actionsDuVisualiseur, documentDuVisualiseur } from './sorties.mjs';

export const LIGNES_PAR_PAGE = { portrait: 16, landscape: 10 };
const FEUILLE = { portrait: { l: 794, h: 1123 }, landscape: { l: 1123, h: 794 } };
const MARGES_DENSITE = { compact: '6px 9px', normal: '10px 12px', confort: '14px 16px' };
export const ZOOM_MIN = 0.2;
export const ZOOM_MAX = 2;
export const PAS_ZOOM = 0.12;
const POLICE = 'Inter,system-ui,-apple-system,Segoe UI,sans-serif';

/** The rows of each page; a document without rows still has its one page. */
export function decouperPages(lignes, orientation) {
  const parPage = LIGNES_PAR_PAGE[orientation] ?? LIGNES_PAR_PAGE.portrait;
  const pages = [];
  for (let debut = 0; debut < lignes.length; debut += parPage) pages.push({ debut, lignes: lignes.slice(debut, debut + parPage) });
  return pages.length > 0 ? pages : [{ debut: 0, lignes: [] }];
}

export function borner(facteur) {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, facteur));
}

/** The fitted factor of "width" and "page" modes, rounded to four decimals. */
export function facteurAjuste(mode, disponible, feuille) {
  const largeur = Math.max(240, disponible.l - 20);
  const hauteur = Math.max(240, disponible.h - 20);
  const brut = mode === 'page' ? Math.min(1, largeur / feuille.l, hauteur / feuille.h) : Math.min(1, largeur / feuille.l);
  return borner(Math.round(brut * 10000) / 10000);
}

function format(orientation) {
  return orientation === 'landscape' ? 'A4 Paysage' : 'A4 Portrait';
}

function styleCellule(triple, alignement, densite) {
  const h = triple?.h || alignement || 'left';
  const v = triple?.v || 'middle';
  const pad = MARGES_DENSITE[triple?.pad] ?? MARGES_DENSITE[densite] ?? MARGES_DENSITE.normal;
  return `text-align:${h};vertical-align:${v};padding:${pad}`;
}

function Signature({ structure, dateDocument }) {
  const ville = String(structure.villeSignature ?? '').trim() || '________';
  const images = [
    structure.apposerSignature && structure.signatureDataUrl && html`<img src=${structure.signatureDataUrl} alt="Signature"
      style="max-width:120px;max-height:60px;object-fit:contain" />`,
    structure.apposerCachet && structure.cachetDataUrl && html`<img src=${structure.cachetDataUrl} alt="Cachet"
      style="max-width:68px;max-height:68px;object-fit:contain" />`,
  ].filter(Boolean);
  const nom = String(structure.signataireNom ?? '').trim();
  return html`<div class="va-signature" style="margin:22px 0 0 auto;width:264px;padding:10px 14px;border:1px solid #CBD5E1;border-radius:8px;background:#FAFBFD;text-align:center">
    <div style="font-size:11px;color:#475569">Fait à ${ville}, le ${dateDocument}</div>
    <div style="font-weight:800;font-size:13px">${String(structure.signataireFonction ?? '').trim() || 'Le Responsable'}</div>
    ${images.length > 0
      ? html`<div style="display:flex;gap:10px;justify-content:center;align-items:center">${images}</div>
        <div style="font-size:10px;font-style:italic;color:#64748B">Signature importée</div>`
      : html`<div style="font-size:11.5px;color:#64748B;margin:24px 0 14px">Signature et cachet</div>`}
    ${nom && html`<div style="font-weight:800;font-size:13px;color:#1D3F91">${[structure.signataireTitre, nom].filter((p) => String(p ?? '').trim()).join(' ')}</div>`}
  </div>`;
}

/** One sheet of the proportional rendition. */
function Feuille({ doc, page, numero, total, feuille, refContenu }) {
  const s = doc.structure ?? {};
  const paysage = doc.orientation === 'landscape';
  const entetes = doc.entetes ?? [];
  const derniere = numero === total;
  const alignements = doc.alignements ?? [];
  const densite = doc.densiteTableau ?? 'normal';
  const taille = paysage ? '297 × 210 mm' : '210 × 297 mm';
  const libelle = paysage ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
  const logo = s.afficherLogo && s.logoDataUrl;
  return html`<div class="va-feuille" ref=${refContenu} data-page=${numero}
    style=${`width:${feuille.l}px;min-height:${feuille.h}px;background:#fff;color:#0F172A;font-family:${POLICE};display:flex;flex-direction:column;box-sizing:border-box;padding:28px 32px 24px;position:relative`}>
    <div style="position:absolute;left:0;top:0;right:0;height:7px;display:flex"><span style="width:74%;background:#1D3F91"></span><span style="flex:1;background:#E8A808"></span></div>
    <div style="display:grid;grid-template-columns:1fr 116px 1fr;gap:12px;border-bottom:2px solid #1D3F91;padding-bottom:10px">
      <div><div style="font-weight:800;color:#1D3F91;font-size:15.5px">${s.nomOrganisme ?? ''}</div>
        ${(s.niveaux ?? []).filter((n) => String(n ?? '').trim()).map((n) => html`<div style="font-weight:500;font-size:11.5px;color:#475569">${n}</div>`)}</div>
      <div style="text-align:center">${logo && html`<img src=${s.logoDataUrl} alt="Logo" style="max-width:110px;max-height:50px;object-fit:contain" />`}</div>
      <div style="font-size:11.5px;color:#334155;line-height:1.38;text-align:right;white-space:pre-line">
        ${s.mentionsDroite && html`<div>${s.mentionsDroite}</div>`}
        ${doc.reference && html`<div>Réf. : ${doc.reference}</div>`}
        <div>Date : ${doc.dateDocument}</div>
        <div>Format : ${format(doc.orientation)}</div>
      </div>
    </div>
    <h3 class="va-titre" style=${`text-align:center;text-transform:uppercase;color:#1D3F91;font-size:${paysage ? 15.5 : 15}px;letter-spacing:0.02em;margin:14px 0 4px`}>${doc.titre}</h3>
    <div style="text-align:center;font-size:11px;color:#526072;margin-bottom:10px">Format ${libelle} (${taille})${entetes.length > 0 ? ` · ${entetes.length} colonnes` : ''}</div>
    ${entetes.length > 0 && html`<table class="va-table" style=${`width:100%;border-collapse:collapse;font-size:${paysage ? 12 : 12.5}px`}>
      <thead><tr>${entetes.map((e, i) => html`<th style=${`${styleCellule(doc.alignementsEntetes?.[i], alignements[i], densite)};background:#1D3F91;color:#fff;font-weight:700;font-size:11.5px;border:1px solid #93A8D8`}>${e}</th>`)}</tr></thead>
      <tbody>${page.lignes.map((ligne, r) => html`<tr class="va-ligne" style=${(r + 1) % 2 === 0 ? 'background:#F8FAFC' : ''}>
        ${ligne.map((cellule, c) => {
          const etiquette = doc.typeDocument === 'fiche' && (c === 0 || c === 2);
          return html`<td style=${`${styleCellule(doc.alignementsCellules?.[page.debut + r]?.[c], alignements[c], densite)};border:1px solid #94A3B8${etiquette ? ';font-weight:700;background:#F8FAFC' : ''}`}>${cellule}</td>`;
        })}</tr>`)}
        ${derniere && doc.ligneTotaux && html`<tr class="va-totaux" style="background:#EEF2FF;border-top:1.5px solid #1D3F91;font-weight:700;color:#1D3F91">
          ${doc.ligneTotaux.map((t, c) => html`<td style=${`text-align:${alignements[c] || (c === 0 ? 'left' : 'right')};padding:${MARGES_DENSITE[densite] ?? MARGES_DENSITE.normal};border:1px solid #94A3B8`}>${t}</td>`)}</tr>`}
      </tbody></table>`}
    ${derniere && html`<${Signature} structure=${s} dateDocument=${doc.dateDocument} />`}
    <div style="margin-top:auto;padding-top:8px;border-top:1px solid #CBD5E1;font-size:10.5px;color:#64748B;display:flex;justify-content:space-between">
      <span>${s.nomOrganisme ?? ''}</span><strong class="va-pied">${format(doc.orientation)} · Page ${numero} / ${total}</strong>
    </div>
  </div>`;
}

export function VisualiseurA4({ dialogue }) {
  const { documentA4: doc, orientation } = documentDuVisualiseur(dialogue);
  const actions = actionsDuVisualiseur(dialogue);
  const { message } = lireEspace();
  const [page, setPage] = useState(0);
  const [zoom, setZoom] = useState(1);
  const [mode, setMode] = useState('width');
  const [pleinEcran, setPleinEcran] = useState(false);
  const [statut, setStatut] = useState('');
  const [partage, setPartage] = useState(null);
  const [hauteurContenu, setHauteurContenu] = useState(0);
  const scene = useRef(null);
  const contenu = useRef(null);
  const pages = decouperPages(doc.lignes ?? [], orientation);
  const numero = Math.min(page, pages.length - 1);
  const base = FEUILLE[orientation] ?? FEUILLE.portrait;
  const feuille = { l: base.l, h: Math.max(base.h, hauteurContenu) };

  // A new orientation or title is a new document: back to its first page, fitted to the width.
  useEffect(() => {
    setPage(0);
    setMode('width');
  }, [orientation, doc.titre]);

  useLayoutEffect(() => {
    if (contenu.current) setHauteurContenu(contenu.current.scrollHeight);
  });

  useLayoutEffect(() => {
    const ajuster = () => {
      if (mode === 'manual' || !scene.current) return;
      const f = facteurAjuste(mode, { l: scene.current.clientWidth, h: scene.current.clientHeight }, feuille);
      setZoom((z) => (Math.abs(f - z) > 0.004 ? f : z));
    };
    ajuster();
    const observateur = new ResizeObserver(ajuster);
    if (scene.current) observateur.observe(scene.current);
    window.addEventListener('resize', ajuster);
    return () => {
      observateur.disconnect();
      window.removeEventListener('resize', ajuster);
    };
  }, [mode, numero, pleinEcran, feuille.l, feuille.h]);

  const zoomer = (pas) => {
    setMode('manual');
    setZoom((z) => borner(Math.round((z + pas) * 10000) / 10000));
  };
  const avecStatut = async (texte, action) => {
    setStatut(texte);
    try {
      await action();
    } finally {
      setStatut('');
    }
  };
  // On the PC sharing means: the PDF saved, then its folder, its path, or the customer's WhatsApp
  // with the record's recap; on a phone the record's recap goes straight to WhatsApp.
  const partager = async () => {
    if (actions.partager && !partageSurLePC()) return actions.partager();
    setStatut('Préparation du partage PDF…');
    try {
      const base64 = octetsVersBase64(await produirePdf(doc));
      const resultat = await partagerFichier(actions.nomFichierPdf() || `document-tavrin-${orientation}.pdf`, 'application/pdf', base64, doc.titre);
      setStatut(resultat.message);
      setPartage(resultat.ok && partageSurLePC() ? { chemin: resultat.chemin } : null);
    } catch {
      setStatut('Partage PDF impossible.');
    }
    return undefined;
  };
  const copierChemin = async () => {
    try {
      await navigator.clipboard.writeText(partage.chemin);
      setStatut('Chemin copié : dans WhatsApp ou votre messagerie, choisissez « Joindre un fichier » et collez-le dans la fenêtre d\'ouverture.');
    } catch {
      setStatut(`Copie impossible : ${partage.chemin}`);
    }
  };
  const ligneStatut = statut || message;
  return html`<${Dialogue} titre=${`Visualiseur PDF A4 : ${doc.titre}`} classe=${`carte visualiseur ${pleinEcran ? 'plein-ecran' : ''}`} surFermeture=${actions.fermer}>
    <div class="va-haut">
      <button class="bouton petit" aria-label="Retour à l'écran précédent" onClick=${actions.fermer}>Retour</button>
      <strong class="va-titre-barre" title=${doc.titre}>${doc.titre}</strong>
      <button class="bouton petit" aria-label="Fermer le visualiseur documentaire" onClick=${actions.fermer}>Fermer</button>
    </div>
    <div class="va-zoom">
      <div role="radiogroup" aria-label="Orientation A4" class="selecteur-orientation">
        ${['portrait', 'landscape'].map((o) => html`<button type="button" role="radio" aria-checked=${orientation === o}
          class=${`bouton petit ${orientation === o ? 'choisi' : ''}`} onClick=${() => actions.changerOrientation(o)}>${libelleCourt(o)}</button>`)}
      </div>
      <button class="bouton petit" aria-label="Zoom arrière" onClick=${() => zoomer(-PAS_ZOOM)}>−</button>
      <span class="va-pourcentage">${Math.round(zoom * 100)} %</span>
      <button class="bouton petit" aria-label="Zoom avant" onClick=${() => zoomer(PAS_ZOOM)}>+</button>
      <button class=${`bouton petit ${mode === 'width' ? 'choisi' : ''}`} title="Ajuster à la largeur" onClick=${() => setMode('width')}>Largeur</button>
      <button class=${`bouton petit ${mode === 'page' ? 'choisi' : ''}`} title="Ajuster à la page entière" onClick=${() => setMode('page')}>Page</button>
      <button class="bouton petit" onClick=${() => setPleinEcran(!pleinEcran)}>${pleinEcran ? 'Réduire' : 'Plein écran'}</button>
      <span class="va-pages">
        <button class="bouton petit" disabled=${numero === 0} onClick=${() => setPage(numero - 1)}>Préc.</button>
        <span class="va-numero">Page ${numero + 1} / ${pages.length}</span>
        <button class="bouton petit" disabled=${numero === pages.length - 1} onClick=${() => setPage(numero + 1)}>Suiv.</button>
      </span>
    </div>
    <div class="va-scene" ref=${scene}>
      <div class="va-cadre" style=${`width:${Math.ceil(feuille.l * zoom)}px;height:${Math.ceil(feuille.h * zoom)}px`}>
        <div style=${`transform:scale(${zoom});transform-origin:0 0;width:${feuille.l}px`}>
          <${Feuille} doc=${doc} page=${pages[numero]} numero=${numero + 1} total=${pages.length} feuille=${base} refContenu=${contenu} />
        </div>
      </div>
    </div>
    <div class="va-bas">
      ${ligneStatut && html`<span class="va-statut" role="status">${ligneStatut}</span>`}
      <button class="bouton" onClick=${() => avecStatut(`Ouverture de la boîte d'impression A4 ${libelleCourt(orientation)}…`, actions.imprimer)}>Imprimer</button>
      <button class="bouton principal" onClick=${() => avecStatut(`Enregistrement du PDF A4 ${libelleCourt(orientation)}…`, () => actions.enregistrer(false))}>Enregistrer PDF</button>
      <button class="bouton" onClick=${partager}>Partager</button>
      <button class="bouton" title="Ouvrir dans une application PDF externe (facultatif)" onClick=${() => actions.enregistrer(true)}>Externe</button>
    </div>
    ${partage && html`<div class="va-partage" role="group" aria-label="Partager le fichier enregistré">
      <button class="bouton petit" onClick=${async () => setStatut(await ouvrirDossierPartage())}>Ouvrir le dossier</button>
      <button class="bouton petit" onClick=${copierChemin}>Copier le chemin</button>
      ${actions.partager && html`<button class="bouton petit" onClick=${actions.partager}>Envoyer le récapitulatif par WhatsApp</button>`}
    </div>`}
  </${Dialogue}>`;
}
