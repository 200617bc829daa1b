// The date field: a JJ/MM/AAAA box masked and checked while typing, and a calendar that jumps by
// month, year or decade, with today and the platform's own picker.

import { useEffect, useRef, useState } from 'preact/hooks';
import { appeler } from '../clients/coeur.mjs';
import { html, Icone } from '../commun/html.mjs';
import { definirFermetureCalendrier } from './espace.mjs';

const MOIS = ['Janvier', 'Février', 'Mars', 'Avril', 'Mai', 'Juin', 'Juillet', 'Août', 'Septembre', 'Octobre', 'Novembre', 'Décembre'];
const ANNEES = Array.from({ length: 2050 - 1920 + 1 }, (_, i) => 1920 + i);
const DOUBLE_TAPE_MS = 320;

function dateValide(texte) {
  const v = appeler('validerDateFr', { texte: String(texte ?? '') });
  if (!v.valide || !v.iso) return null;
  const [annee, mois, jour] = v.iso.split('-').map(Number);
  return { annee, mois, jour, iso: v.iso };
}

function aujourdhui() {
  const d = new Date();
  return { annee: d.getFullYear(), mois: d.getMonth() + 1, jour: d.getDate() };
}

const deuxChiffres = (n) => String(n).padStart(2, '0');

function Calendrier({ valeur, choisir, fermer }) {
  const courante = dateValide(valeur);
  const [vue, setVue] = useState(() => courante ?? aujourdhui());
  const grille = appeler('grilleCalendrier', { annee: vue.annee, mois: vue.mois });
  const systeme = useRef(null);
  const decaler = (pas) => setVue({ ...vue, annee: appeler('anneeDecalee', { annee: vue.annee, pas }).annee });
  const cases = [];
  for (let i = 0; i < grille.vides; i++) cases.push(html`<span class="vide"></span>`);
  for (let jour = 1; jour <= grille.jours; jour++) {
    const choisi = courante && courante.annee === vue.annee && courante.mois === vue.mois && courante.jour === jour;
    cases.push(html`<button type="button" class=${`jour ${choisi ? 'choisi' : ''}`}
      onClick=${() => choisir(`${deuxChiffres(jour)}/${deuxChiffres(vue.mois)}/${vue.annee}`)}>${jour}</button>`);
  }
  return html`<div class="calendrier carte" role="dialog" aria-label="Calendrier">
    <div class="haut-calendrier">
      <button type="button" class="bouton petit" title="Reculer de 10 ans" onClick=${() => decaler(-10)}>-10a</button>
      <select aria-label="Mois" value=${vue.mois} onChange=${(e) => setVue({ ...vue, mois: Number(e.currentTarget.value) })}>
        ${MOIS.map((m, i) => html`<option value=${i + 1}>${m}</option>`)}</select>
      <select aria-label="Année" value=${vue.annee} onChange=${(e) => setVue({ ...vue, annee: Number(e.currentTarget.value) })}>
        ${ANNEES.map((a) => html`<option value=${a}>${a}</option>`)}</select>
      <button type="button" class="bouton petit" title="Avancer de 10 ans" onClick=${() => decaler(10)}>+10a</button>
    </div>
    <div class="grille-calendrier">
      ${grille.entetes.map((e) => html`<span class="jour-semaine">${e}</span>`)}
      ${cases}
    </div>
    <div class="bas-calendrier">
      <button type="button" class="bouton petit" onClick=${() => {
        const d = aujourdhui();
        choisir(appeler('aujourdhuiFr', d).texte, true);
      }}>Aujourd'hui</button>
      <button type="button" class="bouton petit" title="Sélecteur système" onClick=${() => systeme.current.showPicker?.() ?? systeme.current.click()}>Système</button>
      <input type="date" class="date-systeme" ref=${systeme} tabindex="-1" aria-hidden="true" value=${courante?.iso ?? ''}
        onChange=${(e) => e.currentTarget.value && choisir(appeler('isoVersFr', { texte: e.currentTarget.value }).texte)} />
      <button type="button" class="bouton petit" onClick=${fermer}>Fermer</button>
    </div>
  </div>`;
}

/**
 * props: id, cle, libelle (short, " *" included), infobulle, obligatoire, valeur, erreurSauvegarde,
 * surChangement(texte), style (its place in the form's row).
 */
export function ChampDate({ id, cle, libelle, infobulle, obligatoire, valeur, erreurSauvegarde, surChangement, style = 'width:25%' }) {
  const [erreur, setErreur] = useState('');
  const [ouvert, setOuvert] = useState(false);
  const boite = useRef(null);
  const racine = useRef(null);
  const derniereTape = useRef(0);

  const fermer = () => setOuvert(false);
  useEffect(() => {
    if (!ouvert) return undefined;
    definirFermetureCalendrier(fermer);
    const dehors = (e) => racine.current && !racine.current.contains(e.target) && fermer();
    const echap = (e) => e.key === 'Escape' && (e.stopPropagation(), fermer());
    document.addEventListener('pointerdown', dehors, true);
    document.addEventListener('keydown', echap, true);
    return () => {
      definirFermetureCalendrier(null);
      document.removeEventListener('pointerdown', dehors, true);
      document.removeEventListener('keydown', echap, true);
    };
  }, [ouvert]);

  const saisir = (e) => {
    const texte = appeler('masquerDateFr', { texte: e.currentTarget.value }).texte;
    e.currentTarget.value = texte;
    surChangement(texte);
    setErreur(appeler('validerDateEnCours', { texte, obligatoire }).message ?? '');
  };
  const quitter = (e) => {
    const texte = e.currentTarget.value.trim();
    if (!texte) setErreur(obligatoire ? 'La date est obligatoire (format JJ/MM/AAAA).' : '');
    else setErreur(appeler('validerDateFr', { texte }).message ?? '');
  };
  const selectionnerSegment = () => {
    const b = boite.current;
    const segment = appeler('segmentDate', { position: b.selectionStart ?? 0 });
    b.setSelectionRange(segment.debut, segment.fin);
  };
  const tape = (e) => {
    if (e.pointerType !== 'touch') return;
    const maintenant = e.timeStamp;
    if (maintenant - derniereTape.current < DOUBLE_TAPE_MS) setTimeout(selectionnerSegment, 0);
    derniereTape.current = maintenant;
  };
  const choisir = (texte, aujourdhuiChoisi = false) => {
    surChangement(texte);
    setErreur(aujourdhuiChoisi ? '' : appeler('validerDateFr', { texte }).message ?? '');
    fermer();
  };
  const affichee = erreur || erreurSauvegarde || '';
  return html`<div class="champ-formulaire champ-date" style=${style} ref=${racine} data-cle=${cle}>
    <label for=${id} title=${infobulle}>${libelle}</label>
    <div class="ligne-date">
      <input id=${id} name=${cle} ref=${boite} maxlength="10" inputmode="numeric" placeholder="JJ/MM/AAAA"
        value=${valeur ?? ''} onInput=${saisir} onBlur=${quitter} onDblClick=${selectionnerSegment} onPointerUp=${tape}
        aria-invalid=${Boolean(affichee)} />
      <button type="button" class="bouton petit bouton-calendrier" title="Choisir dans le calendrier (sélection directe année / décennie)"
        aria-label="Choisir dans le calendrier (sélection directe année / décennie)" onClick=${() => setOuvert(!ouvert)}>
        <${Icone} nom="calendrier" taille=${18} /></button>
    </div>
    ${affichee && html`<p class="erreur-champ" role="alert">${affichee}</p>`}
    ${ouvert && html`<${Calendrier} valeur=${valeur} choisir=${choisir} fermer=${fermer} />`}
  </div>`;
}
