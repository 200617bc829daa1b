// The record form: widgets by kind laid out by the core's rows, live computed boxes, linked-record
// suggestions with the price copy, errors under their fields, and the quick-creation dialog.

import { useEffect, useReducer, useRef, useState } from 'preact/hooks';
import * as coeur from '../clients/operations-coeur.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { html } from '../commun/html.mjs';
import { entrainerSurModule, lireEtat as lireShell } from '../shell/shell.mjs';
import { ChampDate } from './champ-date.mjs';
import { chargerTarifs, pageListe } from './donnees.mjs';
import {
  changerChamp, changerCreationRapide, creerEtSelectionner, devise, enregistrerFormulaire, fermerDialogue, indicatif, lireEspace,
  ouvrirCreationRapide, permissions, quitterFormulaire,
} from './espace.mjs';

const SUGGESTIONS = 20;

/** Each shown field's share of the form's width, for the window as it is now. */
function places(module, cles) {
  const { champs } = coeur.placesFormulaire({ module: module.id, cles, devise: devise(), largeurFenetre: innerWidth });
  return new Map(champs.map((c) => [c.cle, { style: c.pourcentage === 100 ? 'width:100%' : `width:calc(${c.pourcentage}% - 12px)` }]));
}

/**
 * A number box: grouped when it has not the focus; while typed in, it keeps what is typed. Entering
 * it selects its whole content, so that typing replaces the amount instead of appending to it.
 */
export function CaseNombre({ id, cle, valeur, surChangement, ...attributs }) {
  const [saisie, setSaisie] = useState(null);
  const [vientDEntrer, setVientDEntrer] = useState(false);
  const texte = saisie ?? coeur.afficherNombreSaisi({ valeur: valeur ?? '', focus: false }).texte;
  return html`<input id=${id} name=${cle} inputmode="numeric" value=${texte} ...${attributs}
    onFocus=${(e) => {
      const boite = e.currentTarget;
      const brut = coeur.afficherNombreSaisi({ valeur: valeur ?? '', focus: true }).texte;
      boite.value = brut;
      boite.select();
      setSaisie(brut);
      setVientDEntrer(true);
    }}
    onMouseUp=${(e) => {
      // The click that gave the focus would otherwise put the caret where it landed.
      if (vientDEntrer) e.preventDefault();
      setVientDEntrer(false);
    }}
    onBlur=${() => { setSaisie(null); setVientDEntrer(false); }}
    onInput=${(e) => {
      setSaisie(e.currentTarget.value);
      setVientDEntrer(false);
      surChangement(coeur.lireNombreSaisi({ texte: e.currentTarget.value }).valeur);
    }} />`;
}

export const UNITES = ['pièce', 'kg', 'm²'];

/** A quantity: decimals with a comma or a point ("2,5" kg); while typed in, it keeps what is typed. */
export function CaseQuantite({ valeur, surChangement, ...attributs }) {
  const [saisie, setSaisie] = useState(null);
  const texte = saisie ?? String(valeur ?? '').replace('.', ',');
  return html`<input inputmode="decimal" value=${texte} ...${attributs}
    onInput=${(e) => {
      const brut = e.currentTarget.value;
      setSaisie(brut);
      const nombre = Number(brut.replace(/[\s\u202f\u00a0]/g, '').replace(',', '.'));
      surChangement(brut.trim() === '' || !Number.isFinite(nombre) ? '' : nombre);
    }}
    onBlur=${() => setSaisie(null)} />`;
}

const SUGGESTIONS_ARTICLES = 8;

/**
 * A line whose article became `article`: an article of the price list brings its treatment, unit
 * and price, unless the line holds a price typed by hand. `prixCopie` is the price this line last
 * took from the price list: any other price in it was typed.
 */
export function ligneAvecTarif(ligne, article, prixCopie) {
  const prix = ligne.prix_unitaire;
  const tarif = coeur.tarifDeLigne({ article, traitement: ligne.traitement ?? '' }).ligne;
  const prixTape = prix !== '' && prix !== undefined && prix !== null && prix !== prixCopie;
  if (!tarif || prixTape) return { ...ligne, article };
  return { ...ligne, article, traitement: tarif.traitement, unite: tarif.unite, prix_unitaire: tarif.prix_unitaire };
}

/**
 * A ticket's lines: article, treatment, quantity, unit, unit price, and the line's amount as the
 * core computes it (`calculees`, the lines of the computed record). Totals follow in the form.
 */
function EditeurLignes({ id, module, valeur, calculees, surChangement }) {
  const lignes = Array.isArray(valeur) ? valeur : [];
  const traitements = module.champs.find((c) => c.cle === 'type_service')?.options ?? [];
  // Rows keep their identity when one above them goes, and the keyboard lands where the work goes
  // on: in the new row's article, or on the row that takes the removed one's place.
  const cles = useRef([]);
  const prochaineCle = useRef(0);
  while (cles.current.length < lignes.length) cles.current.push(prochaineCle.current++);
  cles.current.length = lignes.length;
  const racine = useRef(null);
  const [aFocaliser, setAFocaliser] = useState(null);
  useEffect(() => {
    if (aFocaliser === null) return;
    const cible = racine.current?.querySelector(aFocaliser);
    (cible ?? racine.current?.querySelector('.ajouter-ligne'))?.focus();
    setAFocaliser(null);
  }, [aFocaliser]);
  const modifier = (i, cle, v) => surChangement(lignes.map((l, k) => (k === i ? { ...l, [cle]: v } : l)));
  const [suggestions, setSuggestions] = useState([]);
  // The price each row last took from the price list, by row key: what tells a typed price from a copied one.
  const prixCopies = useRef(new Map());
  useEffect(() => { chargerTarifs(); }, []);
  const suggerer = (article) => setSuggestions(coeur.suggererArticles({ texte: article, nombre: SUGGESTIONS_ARTICLES }).suggestions);
  const changerArticle = (i, article) => {
    suggerer(article);
    const cle = cles.current[i];
    const ligne = ligneAvecTarif(lignes[i], article, prixCopies.current.get(cle));
    if (ligne.prix_unitaire !== lignes[i].prix_unitaire || ligne.traitement !== lignes[i].traitement) prixCopies.current.set(cle, ligne.prix_unitaire);
    surChangement(lignes.map((l, k) => (k === i ? ligne : l)));
  };
  const ajouter = () => {
    surChangement([...lignes, { article: '', traitement: traitements[0] ?? '', quantite: 1, unite: UNITES[0], prix_unitaire: '' }]);
    setAFocaliser(`[aria-label="Article de la ligne ${lignes.length + 1}"]`);
  };
  const retirer = (i) => {
    cles.current.splice(i, 1);
    surChangement(lignes.filter((_, k) => k !== i));
    setAFocaliser(`[aria-label="Article de la ligne ${Math.min(i + 1, lignes.length - 1)}"]`);
  };
  const montant = (i) => coeur.formaterMontant({ valeur: calculees?.[i]?.montant ?? 0, devise: devise() }).texte;
  return html`<div class="lignes-ticket" id=${id} ref=${racine}>
    ${lignes.length > 0 && html`<div class="defilement-lignes"><table class="table-lignes">
      <thead><tr><th>Article</th><th>Traitement</th><th>Qté</th><th>Unité</th><th>Prix unitaire</th><th>Montant</th><th></th></tr></thead>
      <tbody>${lignes.map((l, i) => html`<tr key=${cles.current[i]}>
        <td><input aria-label=${`Article de la ligne ${i + 1}`} list="tarifs-lignes" autocomplete="off" value=${l.article ?? ''}
          onFocus=${(e) => suggerer(e.currentTarget.value)} onInput=${(e) => changerArticle(i, e.currentTarget.value)} /></td>
        <td><select aria-label=${`Traitement de la ligne ${i + 1}`} value=${l.traitement ?? ''} onChange=${(e) => modifier(i, 'traitement', e.currentTarget.value)}>
          ${traitements.map((o) => html`<option value=${o}>${o}</option>`)}</select></td>
        <td><${CaseQuantite} aria-label=${`Quantité de la ligne ${i + 1}`} valeur=${l.quantite} surChangement=${(v) => modifier(i, 'quantite', v)} /></td>
        <td><select aria-label=${`Unité de la ligne ${i + 1}`} value=${l.unite ?? UNITES[0]} onChange=${(e) => modifier(i, 'unite', e.currentTarget.value)}>
          ${UNITES.map((u) => html`<option value=${u}>${u}</option>`)}</select></td>
        <td><${CaseNombre} aria-label=${`Prix unitaire de la ligne ${i + 1}`} cle="prix_unitaire" valeur=${l.prix_unitaire} surChangement=${(v) => modifier(i, 'prix_unitaire', v)} /></td>
        <td class="montant-ligne">${montant(i)}</td>
        <td><button type="button" class="bouton petit" aria-label=${`Retirer la ligne ${i + 1}`} onClick=${() => retirer(i)}>×</button></td>
      </tr>`)}</tbody></table></div>`}
    <datalist id="tarifs-lignes">${suggestions.map((t) => html`<option value=${t.article}>${t.traitement}</option>`)}</datalist>
    <button type="button" class="bouton petit ajouter-ligne" onClick=${ajouter}>Ajouter une ligne</button>
  </div>`;
}

/** Suggestions of a reference field: the display keys of the linked module's records matching the text. */
function CaseReference({ id, champ, valeur, surChangement }) {
  const [fiches, setFiches] = useState([]);
  const cibleModule = lireShell().modules.find((m) => m.table === champ.reference);
  const chercher = async (texte) => {
    const page = await pageListe({ module: champ.reference, recherche: texte, formation: lireEspace().formation, debut: 0, nombre: SUGGESTIONS });
    const lignes = page.data?.lignes ?? [];
    setFiches(lignes);
    return lignes;
  };
  const liste = `suggestions-${champ.cle}`;
  return html`<div class="ligne-reference">
    <input id=${id} name=${champ.cle} list=${liste} value=${valeur ?? ''} autocomplete="off"
      onFocus=${(e) => chercher(e.currentTarget.value)}
      onInput=${async (e) => {
        const boite = e.currentTarget;
        const texte = boite.value;
        surChangement(texte, null);
        // A display key picked from the suggestions brings the linked record's price.
        const connues = (await chercher(texte)).filter((f) => coeur.cleAffichage({ fiche: f }).cle === texte.trim());
        if (connues.length > 0 && boite.value === texte) surChangement(texte, connues);
      }} />
    <datalist id=${liste}>${fiches.map((f) => html`<option value=${coeur.cleAffichage({ fiche: f }).cle} />`)}</datalist>
    ${permissions().peutEcrire && cibleModule && html`<button type="button" class="bouton petit" title=${`Créer rapidement : ${cibleModule.objetCentral}`}
      aria-label=${`Créer rapidement : ${cibleModule.objetCentral}`} onClick=${() => ouvrirCreationRapide(champ)}>+</button>`}
  </div>`;
}

/** props: texteCalcule (what a computed field's box shows), telephone (a telephone field). */
function Widget({ module, champ, id, valeur, vue, texteCalcule, telephone, surChangement, sansVide = false }) {
  switch (champ.type) {
    case 'lignes':
      return html`<${EditeurLignes} id=${id} module=${module} valeur=${valeur} calculees=${vue?.[champ.cle]} surChangement=${surChangement} />`;
    case 'select':
    case 'statut':
      return html`<select id=${id} name=${champ.cle} value=${valeur ?? ''} onChange=${(e) => surChangement(e.currentTarget.value)}>
        ${!sansVide && html`<option value="">Sélectionner...</option>`}
        ${champ.options.map((o) => html`<option value=${o}>${o}</option>`)}</select>`;
    case 'textarea':
      return html`<textarea id=${id} name=${champ.cle} rows="3" value=${valeur ?? ''} onInput=${(e) => surChangement(e.currentTarget.value)}></textarea>`;
    case 'calcule':
      return html`<output id=${id} name=${champ.cle} class="case-calculee" aria-live="polite">${texteCalcule ?? ''}</output>`;
    case 'entier':
    case 'montant':
      return html`<${CaseNombre} id=${id} cle=${champ.cle} valeur=${valeur} surChangement=${surChangement} />`;
    case 'reference':
      return html`<${CaseReference} id=${id} champ=${champ} valeur=${valeur} surChangement=${surChangement} />`;
    default:
      // A description left empty shows the one the lines write.
      return html`<input id=${id} name=${champ.cle} value=${valeur ?? ''} inputmode=${telephone ? 'tel' : undefined}
        placeholder=${(valeur ?? '') === '' && (module?.remplisParLignes ?? []).includes(champ.cle) ? vue?.[champ.cle] ?? '' : undefined}
        type=${telephone ? 'tel' : 'text'} onInput=${(e) => surChangement(e.currentTarget.value)} />`;
  }
}

/** One field with its label, widget, hint and error; `textes` holds the computed boxes' texts. */
function Champ({ module, champ, place, valeurs, vue, textes = {}, figes = [], erreur, surChangement, avecAide = true, sansVide = false, prefixe = '' }) {
  const p = coeur.presentationChamp({ module: module.id, cle: champ.cle, devise: devise(), indicatif: indicatif() });
  const id = `${prefixe}champ-${champ.cle}`;
  // What money fixed (the amount received once there are payments, a payment's movement) is
  // shown, never typed over: the sheet's "Encaisser" and a payment's cancellation change it.
  const fige = figes.includes(champ.cle);
  if (champ.type === 'date' && !fige) {
    return html`<${ChampDate} id=${id} cle=${champ.cle} libelle=${p.libelleAffiche} infobulle=${p.infobulle} obligatoire=${champ.obligatoire}
      valeur=${valeurs[champ.cle]} erreurSauvegarde=${erreur} surChangement=${surChangement} style=${place?.style} />`;
  }
  const affiche = fige ? { ...champ, type: 'calcule' } : champ;
  const texteFige = () => (champ.estMontant
    ? coeur.formaterMontant({ valeur: valeurs[champ.cle] ?? 0, devise: devise() }).texte : String(valeurs[champ.cle] ?? ''));
  const texte = fige ? texteFige() : textes[champ.cle];
  return html`<div class="champ-formulaire" style=${place?.style ?? 'width:calc(50% - 12px)'} data-cle=${champ.cle}>
    <label for=${id} title=${p.infobulle}>${p.libelleAffiche}${avecAide && p.aide && html` <span class="aide" title=${p.aide}>?</span>`}</label>
    <${Widget} module=${module} champ=${affiche} id=${id} valeur=${valeurs[champ.cle]} vue=${vue} texteCalcule=${texte} telephone=${p.telephone}
      surChangement=${surChangement} sansVide=${sansVide} />
    ${avecAide && p.aide && html`<p class="muted indice">${p.aide}</p>`}
    ${erreur && html`<p class="erreur-champ" role="alert">${erreur}</p>`}
  </div>`;
}

export function VueFormulaire({ module }) {
  const { formulaire, dialogue } = lireEspace();
  // The layout follows the window's width, which crosses 768 pixels without changing layout class.
  const [, redessiner] = useReducer((n) => n + 1, 0);
  useEffect(() => {
    addEventListener('resize', redessiner);
    return () => removeEventListener('resize', redessiner);
  }, []);
  // A ticket with lines takes its quantity and price from them: those boxes give way to the lines.
  const avecLignes = Array.isArray(formulaire.valeurs.lignes) && formulaire.valeurs.lignes.length > 0;
  const champs = module.champs.filter((c) => !(avecLignes && c.type !== 'texte' && (module.remplisParLignes ?? []).includes(c.cle)));
  const cles = champs.map((c) => c.cle);
  const placesChamps = places(module, cles);
  const { textes } = coeur.textesCalcules({ module: module.id, valeurs: formulaire.vue, devise: devise() });
  const { cles: figes } = coeur.argentDeLaFiche({ module: module.id, fiche: formulaire.valeurs });
  const nouveau = !formulaire.cible;
  return html`<section class="vue-formulaire carte" data-vue="formulaire">
    <div class="haut-formulaire"><h2>${nouveau ? 'Enregistrer' : 'Modifier'} — ${module.objetCentral}</h2>
      ${nouveau && !lireEspace().formation && module.formation && html`<button type="button" class="bouton" onClick=${() => entrainerSurModule(module.id)}>S'entraîner sur ce formulaire</button>`}
    </div>
    <form class="grille-formulaire" onSubmit=${(e) => { e.preventDefault(); enregistrerFormulaire(); }} novalidate>
      ${champs.map((champ) => html`<${Champ} key=${champ.cle} module=${module} champ=${champ} place=${placesChamps.get(champ.cle)}
        valeurs=${formulaire.valeurs} vue=${formulaire.vue} textes=${textes} figes=${figes} erreur=${formulaire.erreurs[champ.cle]}
        surChangement=${(valeur, liees) => changerChamp(champ.cle, valeur, liees)} />`)}
      <div class="actions pied-formulaire">
        <button type="button" class="bouton" onClick=${quitterFormulaire}>Annuler</button>
        <button type="submit" class="bouton principal">${nouveau ? 'Enregistrer' : 'Mettre à jour'}</button>
      </div>
    </form>
    ${dialogue?.type === 'creationRapide' && html`<${CreationRapide} dialogue=${dialogue} />`}
  </section>`;
}

/**
 * Quick creation of a linked record: the target's first six plain fields, then — so that the new
 * record passes the same check as a full form — its other required fields that are not computed.
 */
function CreationRapide({ dialogue }) {
  const { cible, valeurs, erreur } = dialogue;
  const six = coeur.champsCreationRapide({ module: cible.id }).cles;
  const autres = cible.champs.filter((c) => c.obligatoire && c.type !== 'calcule' && !six.includes(c.cle)).map((c) => c.cle);
  const placesSix = places(cible, six);
  const placesAutres = places(cible, autres);
  const champ = (cle, placesDe) => {
    const c = cible.champs.find((f) => f.cle === cle);
    return html`<${Champ} key=${cle} module=${cible} champ=${c} place=${placesDe.get(cle) ?? { style: 'width:calc(50% - 12px)' }}
      valeurs=${valeurs} avecAide=${false} sansVide=${true} prefixe="rapide-"
      surChangement=${(valeur) => changerCreationRapide(cle, valeur)} />`;
  };
  const titre = `Création rapide — ${cible.objetCentral}`;
  return html`<${Dialogue} titre=${titre} classe="carte dialogue large creation-rapide" fermerSurFond=${false} surFermeture=${fermerDialogue}>
    <div class="haut-dialogue"><h2>${titre}</h2>
      <button type="button" class="bouton petit" onClick=${fermerDialogue}>Fermer</button></div>
    <div class="grille-formulaire">${six.map((cle) => champ(cle, placesSix))}</div>
    ${autres.length > 0 && html`<p class="muted">Autres champs obligatoires</p>
      <div class="grille-formulaire">${autres.map((cle) => champ(cle, placesAutres))}</div>`}
    ${erreur && html`<p class="message erreur" role="alert">${erreur}</p>`}
    <div class="actions">
      <button type="button" class="bouton" onClick=${fermerDialogue}>Annuler</button>
      <button type="button" class="bouton principal" onClick=${creerEtSelectionner}>Créer et sélectionner</button>
    </div>
  </${Dialogue}>`;
}
