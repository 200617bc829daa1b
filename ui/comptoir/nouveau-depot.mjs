// "Nouveau dépôt": the counter screen. The customer by telephone number first, then the lines typed
// with the keyboard alone from the price list, the advance, the promised date; the ticket is
// written through the one write path of records (offline queue included on a phone). What is
// typed stays in a draft until the ticket is saved: a refused save or a closed window loses nothing.

import { useEffect, useRef, useState } from 'preact/hooks';
import * as coeur from '../clients/operations-coeur.mjs';
import { nouvelUuid } from '../clients/lan.mjs';
import { html } from '../commun/html.mjs';
import { lireEtat as lireShell, ouvrirModule, compterFiches, surChangementDonnees } from '../shell/shell.mjs';
import { ecrirePreference, lirePreference } from '../shell/preferences.mjs';
import { chargerTarifs, ecrireFiche, pageListe, reserverNumero } from '../workspace/donnees.mjs';
import { aujourdhui, datePromise, devise, montrerApercuFiche } from '../workspace/espace.mjs';
import { CaseNombre, CaseQuantite, UNITES } from '../workspace/formulaire.mjs';
import { RetraitComptoir } from './retrait.mjs';

const MODULE = 'module1';
const TABLE = 'depots_tickets_linge';
/** The fields the counter shows: a refusal on any other one is told in its message. */
const CHAMPS_MONTRES = new Set(['telephone_client', 'client_nom', 'lignes', 'remise', 'montant_verse', 'date_retrait_prevue']);
const SUGGESTIONS = 6;
/** What a new deposit starts at: the linen is received, not ready. */
const STATUT_DEPART = 'Reçu — À trier';

const saisieVide = () => ({ article: '', traitement: '', quantite: 1, unite: UNITES[0], prix_unitaire: '' });

function definition(id) {
  return lireShell().modules.find((m) => m.id === id);
}

function optionsDe(moduleId, cle) {
  return definition(moduleId)?.champs.find((c) => c.cle === cle)?.options ?? [];
}

function montant(valeur) {
  return coeur.formaterMontant({ valeur: valeur ?? 0, devise: devise() }).texte;
}

function chiffres(texte) {
  return String(texte ?? '').replace(/\D/g, '');
}

const enFormation = () => Boolean(lireShell().modeFormation);

/** One draft per account and per space: the next person at the counter starts on a clean screen. */
function cleBrouillon() {
  return `tavrin-comptoir-brouillon-${lireShell().compte?.id ?? ''}-${enFormation() ? 'form' : 'op'}`;
}

/** The promised date that follows the lines and the deposit day, unless one was typed. */
function avecDatePromise(depot) {
  if (depot.dateTapee) return depot;
  return { ...depot, date_retrait_prevue: datePromise(depot) ?? depot.date_retrait_prevue };
}

/** The deposit being typed: the draft kept on this device (taken today), else an empty one. */
function depotDepart() {
  const brouillon = lirePreference(cleBrouillon());
  const vide = {
    numero: '', telephone_client: '', client_nom: '', nomDuNumero: false, type_client: optionsDe(MODULE, 'type_client')[0] ?? '',
    lignes: [], remise: '', montant_verse: '', mode_paiement: optionsDe('module5', 'mode_paiement')[0] ?? '',
    date_depot: aujourdhui(), date_retrait_prevue: '', dateTapee: false, observations: '',
  };
  // The line being typed has its own state, taken up from the same draft.
  const { saisie: ligneEnCours, ...garde } = brouillon && typeof brouillon === 'object' ? brouillon : {};
  const repris = { ...vide, ...garde, date_depot: aujourdhui() };
  return avecDatePromise(repris);
}

/** The ticket's values as the register stores them. */
function valeursDuTicket(depot) {
  const acompte = Number(depot.montant_verse) || 0;
  const initiales = coeur.valeursInitiales({ module: MODULE, aujourdhui: depot.date_depot, numero: depot.numero }).valeurs;
  const valeurs = {
    ...initiales,
    numero_ticket: depot.numero,
    date_depot: depot.date_depot,
    date_retrait_prevue: depot.date_retrait_prevue,
    client_nom: depot.client_nom.trim(),
    telephone_client: depot.telephone_client.trim(),
    type_client: depot.type_client,
    type_service: depot.lignes[0]?.traitement ?? '',
    designation: '',
    lignes: depot.lignes,
    // A discount nobody typed stays absent, as on a ticket from the form.
    remise: depot.remise === '' || depot.remise === null ? undefined : depot.remise,
    montant_verse: acompte,
    statut: STATUT_DEPART,
    observations: depot.observations,
  };
  if (acompte > 0) {
    // The payment's id goes with it through a phone's queue: sent twice, it is written once. The
    // store writes the author and the cash-book movement itself.
    valeurs.paiements = [{
      id: nouvelUuid(), instant: new Date().toISOString(), montant: acompte, mode: depot.mode_paiement,
    }];
  }
  return valeurs;
}

export function NouveauDepot() {
  const [depot, setDepot] = useState(depotDepart);
  // The line being typed is in the draft too: a half-typed article survives a closed window.
  const [saisie, setSaisie] = useState(() => ({ ...saisieVide(), ...(lirePreference(cleBrouillon())?.saisie ?? {}) }));
  const [suggestions, setSuggestions] = useState([]);
  const [choisie, setChoisie] = useState(0);
  const [erreurs, setErreurs] = useState({});
  const [message, setMessage] = useState('');
  const [enCours, setEnCours] = useState(false);
  const racine = useRef(null);
  const traitements = optionsDe(MODULE, 'type_service');

  // At once, so that the next key lands where the work goes on; after the next frame for a box not drawn yet.
  const focaliser = (selecteur) => {
    const donner = () => {
      const cible = racine.current?.querySelector(selecteur);
      cible?.focus();
      cible?.select?.();
      return Boolean(cible);
    };
    if (!donner()) requestAnimationFrame(donner);
  };

  // A number is reserved once for the deposit being typed: a draft taken up again keeps its own.
  const reserver = async () => {
    const module = definition(MODULE);
    const numero = await reserverNumero(module, aujourdhui());
    setDepot((d) => (d.numero ? d : { ...d, numero }));
  };

  useEffect(() => {
    chargerTarifs();
    if (!depot.numero) reserver();
    focaliser('#depot-telephone');
    // A price changed meanwhile (the owner on the PC, samples loaded) is offered at the next keystroke.
    return surChangementDonnees(({ quoi } = {}) => {
      if (quoi === 'tarifs_articles' || quoi === 'tous_modules' || quoi === 'partage') chargerTarifs();
    });
  }, []);

  useEffect(() => { ecrirePreference(cleBrouillon(), { ...depot, saisie }); }, [depot, saisie]);

  const changer = (modifs) => setDepot((d) => avecDatePromise({ ...d, ...modifs }));

  const vue = coeur.calculerChamps({ module: MODULE, valeurs: valeursDuTicket(depot) }).valeurs;

  // `avancer`: the clerk pressed Enter, the keyboard goes on to what is left to type. On leaving the
  // box by a tap, only a known customer's name comes: the focus stays where the person put it.
  const chercherClient = async ({ avancer = true } = {}) => {
    const numero = chiffres(depot.telephone_client);
    if (numero.length < 6) return avancer ? focaliser('#depot-client') : undefined;
    const page = await pageListe({
      module: MODULE, recherche: numero, formation: enFormation(), debut: 0, nombre: 20, tri: { colonne: 'date_depot', sens: 'desc' },
    });
    // The latest ticket whose number ends with what was typed (or the reverse, for a number typed
    // with its country code); a stored number too short to tell one customer from another is none.
    const connu = (page.data?.lignes ?? []).find((f) => {
      const stocke = chiffres(f.telephone_client);
      return stocke.length >= 6 && (stocke.endsWith(numero) || numero.endsWith(stocke));
    });
    if (connu) {
      // Only while the number is still the one looked up, and over no name the clerk typed meanwhile.
      setDepot((d) => (chiffres(d.telephone_client) === numero && (d.client_nom === '' || d.nomDuNumero)
        ? { ...d, client_nom: connu.client_nom ?? '', nomDuNumero: true, type_client: connu.type_client || d.type_client }
        : d));
      setMessage(`Client connu : ${connu.client_nom} (dernier ticket ${connu.numero_ticket ?? ''}).`);
      return avancer ? focaliser('#depot-article') : undefined;
    }
    if (!avancer) return undefined;
    setMessage('Nouveau client : saisissez son nom.');
    return focaliser('#depot-client');
  };

  // A name the previous number brought goes with it: it is not this number's customer.
  const changerTelephone = (telephone) => changer({
    telephone_client: telephone, ...(depot.nomDuNumero ? { client_nom: '', nomDuNumero: false } : {}),
  });

  const changerArticle = (article) => {
    setSaisie((s) => ({ ...s, article }));
    setSuggestions(article.trim() === '' ? [] : coeur.suggererArticles({ texte: article, nombre: SUGGESTIONS }).suggestions);
    setChoisie(0);
  };

  const prendreSuggestion = (tarif) => {
    setSaisie((s) => ({ ...s, article: tarif.article, traitement: tarif.traitement, unite: tarif.unite, prix_unitaire: tarif.prix_unitaire }));
    setSuggestions([]);
    focaliser('#depot-quantite');
  };

  const ajouterLigne = () => {
    if (saisie.article.trim() === '') return focaliser('#depot-article');
    if (saisie.prix_unitaire === '' || saisie.prix_unitaire === null) return focaliser('#depot-prix');
    const ligne = { ...saisie, article: saisie.article.trim(), traitement: saisie.traitement || traitements[0] || '' };
    changer({ lignes: [...depot.lignes, ligne] });
    setSaisie(saisieVide());
    setSuggestions([]);
    return focaliser('#depot-article');
  };

  const retirerLigne = (i) => changer({ lignes: depot.lignes.filter((_, k) => k !== i) });

  const toucheArticle = (e) => {
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (suggestions.length > 0) setChoisie((c) => (c + (e.key === 'ArrowDown' ? 1 : suggestions.length - 1)) % suggestions.length);
      return;
    }
    if (e.key === 'Escape') { setSuggestions([]); return; }
    if (e.key !== 'Enter') return;
    e.preventDefault();
    // An empty entry line ends the lines: the advance comes next.
    if (saisie.article.trim() === '') return focaliser('#depot-acompte');
    if (suggestions.length > 0) return prendreSuggestion(suggestions[choisie]);
    return focaliser('#depot-quantite');
  };

  const surEntree = (action) => (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    action();
  };

  const enregistrer = async (imprimer) => {
    if (enCours) return;
    const calculees = coeur.calculerChamps({ module: MODULE, valeurs: valeursDuTicket(depot) }).valeurs;
    const verification = coeur.validerFormulaire({ module: MODULE, valeurs: calculees, devise: devise() });
    const lignesManquantes = depot.lignes.length === 0 ? { lignes: 'Ajoutez au moins une ligne au ticket.' } : {};
    const trouvees = { ...verification.erreurs, ...lignesManquantes };
    setErreurs(trouvees);
    if (Object.keys(trouvees).length > 0) {
      const ailleurs = Object.entries(trouvees).filter(([cle]) => !CHAMPS_MONTRES.has(cle)).map(([, texte]) => texte);
      setMessage(['Le ticket n\'est pas enregistré : corrigez les champs signalés.', ...ailleurs].join(' '));
      return;
    }
    setEnCours(true);
    const { fiche } = coeur.ficheAEcrire({ module: MODULE, valeurs: calculees });
    const resultat = await ecrireFiche(TABLE, fiche, { formation: enFormation() });
    setEnCours(false);
    if (!resultat.ok) {
      setMessage(resultat.message || 'Enregistrement non appliqué : le ticket reste à l\'écran.');
      return;
    }
    ecrirePreference(cleBrouillon(), null);
    compterFiches();
    const ecrite = resultat.fiche ?? fiche;
    if (imprimer) {
      ouvrirModule(MODULE);
      montrerApercuFiche(MODULE, ecrite, enFormation());
      return;
    }
    setDepot(depotDepart());
    setSaisie(saisieVide());
    setErreurs({});
    setMessage(resultat.message || `Ticket ${ecrite.numero_ticket} enregistré : ${montant(ecrite.montant_total)}, reste ${montant(ecrite.reste_a_payer)}.`);
    reserver();
    focaliser('#depot-telephone');
  };

  const erreur = (cle) => erreurs[cle] && html`<p class="erreur-champ" role="alert">${erreurs[cle]}</p>`;
  const listeId = 'depot-suggestions';

  return html`<section class="comptoir carte" ref=${racine} aria-labelledby="titre-comptoir">
    <h2 id="titre-comptoir" class="titre-fiche">Nouveau dépôt <span class="numero-comptoir" id="depot-numero">${depot.numero}</span></h2>
    ${message && html`<p class="message" role="status" id="depot-message">${message}</p>`}
    <${RetraitComptoir} />

    <fieldset class="bloc-comptoir client">
      <legend>Client</legend>
      <div class="rangee-comptoir">
        <div><label for="depot-telephone">Téléphone WhatsApp</label>
          <input id="depot-telephone" type="tel" inputmode="tel" autocomplete="off" value=${depot.telephone_client}
            onInput=${(e) => changerTelephone(e.currentTarget.value)} onKeyDown=${surEntree(chercherClient)}
            onBlur=${() => { if (depot.telephone_client && !depot.client_nom) chercherClient({ avancer: false }); }} />
          ${erreur('telephone_client')}</div>
        <div class="large"><label for="depot-client">Client ou établissement</label>
          <input id="depot-client" autocomplete="off" value=${depot.client_nom}
            onInput=${(e) => changer({ client_nom: e.currentTarget.value, nomDuNumero: false })} onKeyDown=${surEntree(() => focaliser('#depot-article'))} />
          ${erreur('client_nom')}</div>
        <div><label for="depot-categorie">Catégorie client</label>
          <select id="depot-categorie" value=${depot.type_client} onChange=${(e) => changer({ type_client: e.currentTarget.value })}>
            ${optionsDe(MODULE, 'type_client').map((o) => html`<option value=${o}>${o}</option>`)}</select></div>
      </div>
    </fieldset>

    <fieldset class="bloc-comptoir lignes">
      <legend>Articles déposés</legend>
      <div class="saisie-ligne">
        <div class="case-article">
          <label for="depot-article">Article</label>
          <input id="depot-article" role="combobox" autocomplete="off" aria-autocomplete="list" aria-controls=${listeId}
            aria-expanded=${suggestions.length > 0} aria-activedescendant=${suggestions.length > 0 ? `${listeId}-${choisie}` : undefined}
            placeholder="Article, puis Entrée" value=${saisie.article}
            onInput=${(e) => changerArticle(e.currentTarget.value)} onKeyDown=${toucheArticle} onBlur=${() => setSuggestions([])} />
          ${suggestions.length > 0 && html`<ul class="suggestions-articles" id=${listeId} role="listbox">
            ${suggestions.map((t, i) => html`<li id=${`${listeId}-${i}`} role="option" aria-selected=${i === choisie}
              onMouseDown=${(e) => { e.preventDefault(); prendreSuggestion(t); }}>
              <strong>${t.article}</strong> <span class="muted">${t.traitement} · ${montant(t.prix_unitaire)} / ${t.unite}</span></li>`)}
          </ul>`}
        </div>
        <div><label for="depot-traitement">Traitement</label>
          <select id="depot-traitement" value=${saisie.traitement || traitements[0]} onChange=${(e) => setSaisie((s) => ({ ...s, traitement: e.currentTarget.value }))}>
            ${traitements.map((o) => html`<option value=${o}>${o}</option>`)}</select></div>
        <div><label for="depot-quantite">Quantité</label>
          <${CaseQuantite} id="depot-quantite" valeur=${saisie.quantite} surChangement=${(v) => setSaisie((s) => ({ ...s, quantite: v }))}
            onFocus=${(e) => e.currentTarget.select()} onKeyDown=${surEntree(ajouterLigne)} /></div>
        <div><label for="depot-unite">Unité</label>
          <select id="depot-unite" value=${saisie.unite} onChange=${(e) => setSaisie((s) => ({ ...s, unite: e.currentTarget.value }))}>
            ${UNITES.map((u) => html`<option value=${u}>${u}</option>`)}</select></div>
        <div><label for="depot-prix">Prix unitaire</label>
          <${CaseNombre} id="depot-prix" cle="prix_unitaire" valeur=${saisie.prix_unitaire}
            surChangement=${(v) => setSaisie((s) => ({ ...s, prix_unitaire: v }))} onKeyDown=${surEntree(ajouterLigne)} /></div>
        <button type="button" class="bouton" id="depot-ajouter" onClick=${ajouterLigne}>Ajouter</button>
      </div>
      ${erreur('lignes')}
      ${depot.lignes.length > 0 && html`<div class="defilement-lignes"><table class="table-lignes" id="depot-lignes">
        <thead><tr><th>Article</th><th>Qté</th><th>Montant</th><th></th></tr></thead>
        <tbody>${depot.lignes.map((l, i) => html`<tr>
          <td>${l.article}<br /><span class="muted">${l.traitement} · ${montant(l.prix_unitaire)} / ${l.unite}</span></td>
          <td>${String(l.quantite).replace('.', ',')} ${l.unite === 'pièce' ? 'pièce(s)' : l.unite}</td>
          <td class="montant-ligne">${montant(vue.lignes?.[i]?.montant)}</td>
          <td><button type="button" class="bouton petit" aria-label=${`Retirer la ligne ${i + 1}`} onClick=${() => retirerLigne(i)}>×</button></td>
        </tr>`)}</tbody></table></div>`}
    </fieldset>

    <fieldset class="bloc-comptoir paiement">
      <legend>Paiement et retrait</legend>
      <div class="totaux-comptoir" aria-live="polite">
        <span>Total <strong id="depot-total">${montant(vue.montant_total)}</strong></span>
        <span>Reste au retrait <strong id="depot-reste">${montant(vue.reste_a_payer)}</strong></span>
      </div>
      <div class="rangee-comptoir">
        <div><label for="depot-remise">Remise</label>
          <${CaseNombre} id="depot-remise" cle="remise" valeur=${depot.remise} surChangement=${(v) => changer({ remise: v })} />
          ${erreur('remise')}</div>
        <div><label for="depot-acompte">Acompte versé</label>
          <${CaseNombre} id="depot-acompte" cle="montant_verse" valeur=${depot.montant_verse}
            surChangement=${(v) => changer({ montant_verse: v })} onKeyDown=${surEntree(() => enregistrer(false))} />
          ${erreur('montant_verse')}</div>
        <div><label for="depot-mode">Mode de règlement</label>
          <select id="depot-mode" value=${depot.mode_paiement} onChange=${(e) => changer({ mode_paiement: e.currentTarget.value })}>
            ${optionsDe('module5', 'mode_paiement').map((o) => html`<option value=${o}>${o}</option>`)}</select></div>
        <div><label for="depot-date-retrait">Retrait promis le</label>
          <input id="depot-date-retrait" inputmode="numeric" placeholder="JJ/MM/AAAA" value=${depot.date_retrait_prevue}
            onInput=${(e) => changer({ date_retrait_prevue: coeur.masquerDateFr({ texte: e.currentTarget.value }).texte, dateTapee: true })} />
          ${erreur('date_retrait_prevue')}</div>
      </div>
      <label for="depot-observations">Taches signalées, boutons fragiles & finition</label>
      <textarea id="depot-observations" rows="2" value=${depot.observations} onInput=${(e) => changer({ observations: e.currentTarget.value })}></textarea>
    </fieldset>

    <div class="actions actions-comptoir">
      <button type="button" class="bouton principal" id="depot-enregistrer" disabled=${enCours} onClick=${() => enregistrer(false)}>Enregistrer</button>
      <button type="button" class="bouton" id="depot-enregistrer-imprimer" disabled=${enCours} onClick=${() => enregistrer(true)}>Enregistrer et imprimer</button>
    </div>
  </section>`;
}
