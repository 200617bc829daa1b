// The date field: a JJ/MM/AAAA box masked and checked while typing, and a calendar that jumps by
// month, year or decade, with today and the platform's own picker.

import { useEffect, useRef, useState } from 'preact/hooks';
import * as coeur from '../clients/operations-coeur.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { html, Icone } from '../commun/html.mjs';
import { definirFermetureCalendrier } from './espace.mjs';

const DOUBLE_TAPE_MS = 320;

/** Today's local date: the page reads the clock, the core never does. */
function aujourdhui() {
  const d = new Date();
  return { annee: d.getFullYear(), mois: d.getMonth() + 1, jour: d.getDate() };
}

function Calendrier({ valeur, choisir, fermer }) {
  const texte = String(valeur ?? '');
  const [vue, setVue] = useState(() => {
    const { annee, mois } = aujourdhui();
    const ouvert = coeur.moisCalendrier({ valeur: texte, annee, mois });
    return { annee: ouvert.annee, mois: ouvert.mois };
  });
  const grille = coeur.grilleCalendrier({ annee: vue.annee, mois: vue.mois, valeur: texte });
  const iso = coeur.validerDateFr({ texte }).iso ?? '';
  const systeme = useRef(null);
  const decaler = (pas) => setVue({ ...vue, annee: coeur.anneeDecalee({ annee: vue.annee, pas }).annee });
  const annees = [];
  for (let a = grille.premiereAnnee; a <= grille.derniereAnnee; a++) annees.push(a);
  const cases = [];
  for (let i = 0; i < grille.vides; i++) cases.push(html`<span class="vide"></span>`);
  grille.dates.forEach((date, i) => {
    const jour = i + 1;
    cases.push(html`<button type="button" class=${`jour ${jour === grille.jourChoisi ? 'choisi' : ''}`}
      aria-pressed=${jour === grille.jourChoisi} data-focus-initial=${jour === grille.jourChoisi ? '' : undefined}
      onClick=${() => choisir(date)}>${jour}</button>`);
  });
  return html`<${Dialogue} titre="Calendrier" modal=${false} classe="calendrier carte" surFermeture=${fermer}>
    <div class="haut-calendrier">
      <button type="button" class="bouton petit" title="Reculer de 10 ans" onClick=${() => decaler(-10)}>-10a</button>
      <select aria-label="Mois" value=${grille.mois} onChange=${(e) => setVue({ ...vue, mois: Number(e.currentTarget.value) })}>
        ${grille.nomsMois.map((m, i) => html`<option value=${i + 1}>${m}</option>`)}</select>
      <select aria-label="Année" value=${grille.annee} onChange=${(e) => setVue({ ...vue, annee: Number(e.currentTarget.value) })}>
        ${annees.map((a) => html`<option value=${a}>${a}</option>`)}</select>
      <button type="button" class="bouton petit" title="Avancer de 10 ans" onClick=${() => decaler(10)}>+10a</button>
    </div>
    <div class="grille-calendrier">
      ${grille.entetes.map((e) => html`<span class="jour-semaine">${e}</span>`)}
      ${cases}
    </div>
    <div class="bas-calendrier">
      <button type="button" class="bouton petit" onClick=${() => choisir(coeur.aujourdhuiFr(aujourdhui()).texte, true)}>Aujourd'hui</button>
      <button type="button" class="bouton petit" title="Sélecteur système" onClick=${() => systeme.current.showPicker?.() ?? systeme.current.click()}>Système</button>
      <input type="date" class="date-systeme" ref=${systeme} tabindex="-1" aria-hidden="true" value=${iso}
        onChange=${(e) => e.currentTarget.value && choisir(coeur.isoVersFr({ texte: e.currentTarget.value }).texte)} />
      <button type="button" class="bouton petit" onClick=${fermer}>Fermer</button>
    </div>
  </${Dialogue}>`;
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
    // Escape closes the calendar wherever the focus is (the box included), and only the calendar:
    // a dialog around the field, the quick creation, stays open.
    const echap = (e) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      fermer();
    };
    document.addEventListener('pointerdown', dehors, true);
    document.addEventListener('keydown', echap, true);
    return () => {
      definirFermetureCalendrier(null);
      document.removeEventListener('pointerdown', dehors, true);
      document.removeEventListener('keydown', echap, true);
    };
  }, [ouvert]);

  const saisir = (e) => {
    const texte = coeur.masquerDateFr({ texte: e.currentTarget.value }).texte;
    e.currentTarget.value = texte;
    surChangement(texte);
    setErreur(coeur.validerDateEnCours({ texte, obligatoire }).message ?? '');
  };
  const quitter = (e) => setErreur(coeur.validerDateQuittee({ texte: e.currentTarget.value, obligatoire }).message ?? '');
  const selectionnerSegment = () => {
    const b = boite.current;
    const segment = coeur.segmentDate({ position: b.selectionStart ?? 0 });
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
    setErreur(aujourdhuiChoisi ? '' : coeur.validerDateFr({ texte }).message ?? '');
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
        aria-label="Choisir dans le calendrier (sélection directe année / décennie)" aria-expanded=${ouvert}
        onClick=${() => setOuvert(!ouvert)}>
        <${Icone} nom="calendrier" taille=${18} /></button>
    </div>
    ${affichee && html`<p class="erreur-champ" role="alert">${affichee}</p>`}
    ${ouvert && html`<${Calendrier} valeur=${valeur} choisir=${choisir} fermer=${fermer} />`}
  </div>`;
}
