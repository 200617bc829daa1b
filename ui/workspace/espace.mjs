// The module workspace's state and operations: list (with its memory per module), detail view and
// form, selection, dialogs and the message banner. Views read the state and call these
// operations; every rule they need is asked of the core or of the host's list engine.

import * as coeur from '../clients/operations-coeur.mjs';
import { creerEtatPartage } from '../commun/etat.mjs';
import {
  ajouterConflits, compterFiches, definirRetourDuModule, etatShell, lireEtat as lireShell, signalerModification, signalerSousVue,
  surChangementDonnees,
} from '../shell/shell.mjs';
import { lirePreference, ecrirePreference } from '../shell/preferences.mjs';
import { ecrireFiche, pageListe, reserverNumero, supprimerFiches } from './donnees.mjs';

export const TAILLE_BLOC = 100;
export const MESSAGE_CHARGEMENT = 'Chargement des données locales...';

/** Search, filter, sort and scroll of each module, for the life of the run. */
const memoires = new Map();

const partage = creerEtatPartage({
  moduleId: null,
  formation: false,
  vue: 'liste',
  chargement: true,
  recherche: '',
  filtre: 'TOUS',
  tri: { colonne: '', sens: 'asc' },
  defilement: 0,
  liste: { total: 0, totalModule: 0, entete: '', indicateurs: [], totalTelephone: [], blocs: new Map() },
  selection: new Set(),
  fiche: null,
  message: '',
  dialogue: null,
  outilsOuverts: false,
  formulaire: null,
  alignement: { actif: false, cible: null, portee: 'cellule' },
});

const etat = partage.lire();
const changer = partage.changer;
let numeroRequete = 0;
/** The list changed while a sheet or a form hid it (the counter wrote a ticket): it is read again when shown. */
let listePerimee = false;
const blocsDemandes = new Set();

/** The workspace's state, for the views that draw from it (`useEtatPartage`). */
export const etatEspace = partage;

export const lireEspace = partage.lire;

/** For the workspace's own tools (table layout): same rule, one change at a time. */
export const modifierEspace = changer;

// ---------------------------------------------------------------- context

export function moduleCourant() {
  return lireShell().modules.find((m) => m.id === etat.moduleId);
}

/**
 * The role's permissions in the open register (the price list is changed by managers only); in
 * training every role practises, on practice records only.
 */
export function permissions() {
  const shell = lireShell();
  const duRole = shell.permissions ?? {};
  if (etat.formation) return { ...duRole, peutEcrire: true, peutSupprimer: true };
  if (!moduleCourant()?.reserveAuxGestionnaires || !shell.compte) return duRole;
  return coeur.permissionsDuRole({ role: String(shell.compte.role ?? ''), module: etat.moduleId });
}

/** Why the signed-in role may not change the open register's records. */
function refusEcriture(message) {
  return permissions().refus ?? message;
}

export function devise() {
  return lireShell().structure?.devise ?? 'FCFA';
}

/** The calling code of the business's country, for the example under a phone field. */
export function indicatif() {
  const code = String(lireShell().structure?.paysCode ?? '');
  return coeur.paysDuCode({ code }).pays?.indicatif ?? '+242';
}

const TITRES = { liste: (m) => m.nom, formulaire: null, fiche: (m) => `Fiche — ${m.objetCentral}` };

function titreDeVue(module, vue, formulaire) {
  if (vue === 'formulaire') return `${formulaire?.cible ? 'Modifier' : 'Nouveau'} — ${module.objetCentral}`;
  return TITRES[vue](module);
}

export function titreCourant() {
  const module = moduleCourant();
  return module ? titreDeVue(module, etat.vue, etat.formulaire) : '';
}

/**
 * "Hors ligne : … mise en brouillon local" is true until the phone's queue is sent: then it goes,
 * unless another message took its place meanwhile.
 */
function retirerQuandSynchronise(message) {
  const arreter = etatShell.abonner(() => {
    const { fileWifi, enLigne } = lireShell();
    if (etat.message !== message) arreter();
    else if (enLigne && !fileWifi) {
      arreter();
      changer({ message: '' });
    }
  });
}

/** A message belongs to the view that made it: another view starts without it, unless given one. */
function montrer(vue, autres = {}) {
  changer({ vue, message: '', ...autres });
  if (vue === 'liste' && listePerimee) charger();
  signalerSousVue(vue);
  // A sheet or a form opens at its top, its title in view.
  if (vue !== 'liste') requestAnimationFrame(() => scrollTo(0, 0));
}

// ---------------------------------------------------------------- opening a module

/** Opening a module or changing the training flag: list view, nothing open, the module's memory. */
export function ouvrirEspace(moduleId, formation) {
  if (etat.moduleId === moduleId && etat.formation === formation) return;
  if (etat.moduleId) memoriser();
  const module = lireShell().modules.find((m) => m.id === moduleId);
  const memoire = memoires.get(moduleId) ?? {
    recherche: '', filtre: 'TOUS', tri: { ...module.triDefaut }, defilement: 0,
  };
  changer({
    moduleId, formation, vue: 'liste', fiche: null, message: '', dialogue: null, outilsOuverts: false,
    formulaire: null, selection: new Set(), alignement: { actif: false, cible: null, portee: 'cellule' }, ...memoire,
  });
  signalerSousVue('liste');
  signalerModification(false);
  definirRetourDuModule(retourEspace);
  charger();
}

function memoriser() {
  memoires.set(etat.moduleId, {
    recherche: etat.recherche, filtre: etat.filtre, tri: { ...etat.tri }, defilement: etat.defilement,
  });
}

export function noterDefilement(defilement) {
  etat.defilement = defilement;
  memoriser();
}

// ---------------------------------------------------------------- loading

function requeteDeBase() {
  return {
    module: etat.moduleId, recherche: etat.recherche, filtre: etat.filtre, tri: etat.tri, formation: etat.formation,
  };
}

// A change made elsewhere (a collaborator's phone, an import) shows in the open list at once; a
// form being filled is left alone, its save meets the newer version if there is one.
surChangementDonnees(({ quoi } = {}) => {
  const module = moduleCourant();
  if (!module || (quoi !== module.table && quoi !== 'partage')) return;
  if (etat.vue === 'liste') charger();
  else listePerimee = true;
});

/** Reloads the list from its first block; the blocks further down come as the list scrolls. */
export async function charger() {
  listePerimee = false;
  const numero = ++numeroRequete;
  blocsDemandes.clear();
  const requete = requeteDeBase();
  const [page, tout] = await Promise.all([
    pageListe({ ...requete, debut: 0, nombre: TAILLE_BLOC }),
    etat.recherche || etat.filtre !== 'TOUS'
      ? pageListe({ module: etat.moduleId, formation: etat.formation, debut: 0, nombre: 0 })
      : null,
  ]);
  if (numero !== numeroRequete) return;
  if (page.error) {
    changer({ chargement: false, message: page.error });
    return;
  }
  const blocs = new Map([[0, page.data.lignes]]);
  blocsDemandes.add(0);
  changer({
    chargement: false,
    liste: {
      total: page.data.total,
      totalModule: tout ? tout.data?.total ?? 0 : page.data.total,
      entete: page.data.entete,
      indicateurs: page.data.indicateurs,
      totalTelephone: page.data.totalTelephone,
      blocs,
    },
  });
  if (etat.fiche) rafraichirFicheCourante();
}

/** The row at a position of the shown rows, or undefined while its block is on its way. */
export function ligneA(position) {
  const debut = Math.floor(position / TAILLE_BLOC) * TAILLE_BLOC;
  return etat.liste.blocs.get(debut)?.[position - debut];
}

/** Asks for the blocks that cover the rows from `premiere` to `derniere`. */
export async function assurerLignes(premiere, derniere) {
  const numero = numeroRequete;
  for (let debut = Math.floor(premiere / TAILLE_BLOC) * TAILLE_BLOC; debut <= derniere; debut += TAILLE_BLOC) {
    if (blocsDemandes.has(debut) || debut >= etat.liste.total) continue;
    blocsDemandes.add(debut);
    const page = await pageListe({ ...requeteDeBase(), debut, nombre: TAILLE_BLOC });
    if (numero !== numeroRequete || page.error) return;
    etat.liste.blocs.set(debut, page.data.lignes);
    changer({});
  }
}

async function rafraichirFicheCourante() {
  const id = etat.fiche?.id;
  const trouvee = [...etat.liste.blocs.values()].flat().find((f) => f.id === id);
  if (trouvee) changer({ fiche: trouvee });
}

export function rechercher(recherche) {
  changer({ recherche });
  memoriser();
  charger();
}

export function filtrer(filtre) {
  changer({ filtre });
  memoriser();
  charger();
}

/** A header click: ascending on a new column, the other direction on the sort column. */
export function trierPar(colonne) {
  const sens = etat.tri.colonne === colonne && etat.tri.sens === 'asc' ? 'desc' : 'asc';
  changer({ tri: { colonne, sens } });
  memoriser();
  charger();
}

export function effacerFiltres() {
  changer({ recherche: '', filtre: 'TOUS' });
  memoriser();
  charger();
}

// ---------------------------------------------------------------- selection and banner

export function basculerSelection(id) {
  const selection = new Set(etat.selection);
  if (selection.has(id)) selection.delete(id);
  else selection.add(id);
  changer({ selection });
}

/** The header box: every shown row, or nothing when that many are already selected. */
export async function basculerTout() {
  if (etat.liste.total > 0 && etat.selection.size === etat.liste.total) {
    changer({ selection: new Set() });
    return;
  }
  const page = await pageListe({ ...requeteDeBase(), debut: 0, nombre: 0, identifiants: true });
  if (page.data) changer({ selection: new Set(page.data.ids) });
}

export function afficherMessage(message) {
  changer({ message });
}

/** One menu open at a time: the tools close when a panel of the shell opens, and the other way round. */
export function basculerOutils() {
  const ouvrir = !etat.outilsOuverts;
  if (ouvrir) etatShell.changer({ panneauModules: false, panneauPlus: false });
  changer({ outilsOuverts: ouvrir });
  if (ouvrir) {
    const arreter = etatShell.abonner(() => {
      if (!etat.outilsOuverts) arreter();
      else if (lireShell().panneauModules || lireShell().panneauPlus) {
        arreter();
        changer({ outilsOuverts: false });
      }
    });
  }
}

// ---------------------------------------------------------------- views

export function ouvrirFiche(fiche) {
  memoriser();
  montrer('fiche', { fiche, dialogue: null });
}

/** A record written elsewhere (the counter), shown in its register with its document ready to print. */
export function montrerApercuFiche(moduleId, fiche, formation = false) {
  ouvrirEspace(moduleId, formation);
  const module = lireShell().modules.find((m) => m.id === moduleId);
  montrer('fiche', { fiche, dialogue: { type: 'visualiseur', genre: 'fiche', fiches: [fiche], titre: module.objetCentral } });
}

export function revenirALaListe() {
  if (etat.vue === 'formulaire') return quitterFormulaire();
  montrer('liste', { dialogue: null });
  return undefined;
}

/** A dialog (the A4 viewer above all) starts without the screen's last message. */
export function ouvrirDialogue(dialogue) {
  changer({ dialogue, message: '' });
}

export function fermerDialogue() {
  changer({ dialogue: null });
}

/** An open calendar of a date field takes the back gesture before anything else. */
let fermetureCalendrier = null;
export function definirFermetureCalendrier(fermer) {
  fermetureCalendrier = fermer;
}

/** The back gesture inside the workspace; true when it was handled here. */
function retourEspace() {
  if (fermetureCalendrier) {
    fermetureCalendrier();
    return true;
  }
  if (etat.dialogue?.type === 'garde') return fermerDialogue(), true;
  if (etat.outilsOuverts) return changer({ outilsOuverts: false }), true;
  if (etat.dialogue) return fermerDialogue(), true;
  if (etat.vue !== 'liste') return revenirALaListe(), true;
  return false;
}

// ---------------------------------------------------------------- deleting

export function demanderSuppression(ids, quoi) {
  if (!permissions().peutSupprimer) return afficherMessage("Votre rôle ne permet pas la suppression d'enregistrements.");
  ouvrirDialogue({ type: 'suppression', ids, quoi });
  return undefined;
}

export async function confirmerSuppression() {
  const { ids } = etat.dialogue;
  const module = moduleCourant();
  const resultat = await supprimerFiches(module.table, ids, { formation: etat.formation });
  if (!resultat.ok) {
    changer({ dialogue: null, message: resultat.message });
    return;
  }
  const selection = new Set([...etat.selection].filter((id) => !ids.includes(id)));
  const ficheSupprimee = etat.fiche && ids.includes(etat.fiche.id);
  const message = `${ids.length} élément(s) supprimé(s) définitivement.`;
  changer({ dialogue: null, selection, message });
  if (ficheSupprimee && etat.vue === 'fiche') montrer('liste', { fiche: null, message });
  await charger();
  compterFiches();
}

// ---------------------------------------------------------------- the form

function cleBrouillon() {
  return `tavrin-draft-${etat.moduleId}-${etat.formation ? 'form' : 'op'}`;
}

/** The local date, JJ/MM/AAAA. */
export function aujourdhui() {
  const d = new Date();
  return coeur.aujourdhuiFr({ annee: d.getFullYear(), mois: d.getMonth() + 1, jour: d.getDate() }).texte;
}

/** A new record's values, its reference code handed out by this device (never one already given). */
export async function valeursInitiales(moduleId) {
  const module = lireShell().modules.find((m) => m.id === moduleId);
  const jour = aujourdhui();
  const numero = module ? await reserverNumero(module, jour) : '';
  return coeur.valeursInitiales({ module: moduleId, aujourdhui: jour, numero }).valeurs;
}

function vueCalculee(valeurs) {
  return coeur.calculerChamps({ module: etat.moduleId, valeurs }).valeurs;
}

export async function nouveauFormulaire() {
  if (!permissions().peutEcrire) return afficherMessage(refusEcriture("Rôle Lecteur : la création d'enregistrements n'est pas autorisée."));
  memoriser();
  const moduleId = etat.moduleId;
  const initiales = await valeursInitiales(moduleId);
  // Another register opened meanwhile: this one's form is no longer wanted.
  if (etat.moduleId !== moduleId) return undefined;
  const brouillon = lirePreference(cleBrouillon());
  const valeurs = { ...initiales };
  if (brouillon && typeof brouillon === 'object') {
    for (const [cle, valeur] of Object.entries(brouillon)) {
      if (valeur !== undefined && valeur !== null && String(valeur).trim() !== '') valeurs[cle] = valeur;
    }
  }
  ouvrirFormulaire({ valeurs, vue: vueCalculee(valeurs), cible: null, versionDepart: null, erreurs: {}, modifie: false });
  return undefined;
}

const ENVELOPPE = new Set(['op_uuid', 'version_enregistrement', 'cree_le', 'modifie_le', 'est_exemple', 'est_formation']);

/** A stored record as a change sends it back: members no field shows (its payments) go back as
 * they came, an edit never drops them; the envelope is the store's to stamp anew. */
function valeursModifiables(fiche) {
  const valeurs = { id: fiche.id };
  for (const [cle, valeur] of Object.entries(fiche)) if (!ENVELOPPE.has(cle)) valeurs[cle] = valeur;
  return valeurs;
}

export function modifierFiche(fiche) {
  if (!permissions().peutEcrire) return afficherMessage(refusEcriture("Rôle Lecteur : la modification n'est pas autorisée."));
  memoriser();
  const valeurs = valeursModifiables(fiche);
  for (const champ of moduleCourant().champs) valeurs[champ.cle] = fiche[champ.cle] ?? '';
  ouvrirFormulaire({
    valeurs, vue: vueCalculee(valeurs), cible: fiche.id, versionDepart: fiche.version_enregistrement ?? 1, erreurs: {}, modifie: false,
  });
  return undefined;
}

function ouvrirFormulaire(formulaire) {
  montrer('formulaire', { formulaire, dialogue: null });
  signalerModification(false);
}

/** The description a ticket's lines write for it (empty without lines). */
function descriptionDesLignes(valeurs) {
  return coeur.calculerChamps({ module: etat.moduleId, valeurs: { lignes: valeurs.lignes ?? [], designation: '' } }).valeurs.designation ?? '';
}

/**
 * The promised date of a new ticket while nobody typed one: the deposit day plus the longest
 * standard delay of its lines' prices (the deposit day without a price), once that day is whole.
 * An edited ticket keeps the date it was promised.
 */
export function datePromise(valeurs) {
  const depot = String(valeurs.date_depot ?? '');
  if (!/^\d\d\/\d\d\/\d{4}$/.test(depot)) return null;
  const lignes = Array.isArray(valeurs.lignes) ? valeurs.lignes : [];
  return coeur.dateRetraitPromise({ date_depot: depot, lignes }).date || depot;
}

/** A change of one field: computed view, price copy from a picked linked record, dirty, draft. */
export function changerChamp(cle, valeur, fichesLiees = null) {
  const f = etat.formulaire;
  let valeurs = { ...f.valeurs, [cle]: valeur };
  if (cle === 'lignes' && String(f.valeurs.designation ?? '') !== '' && f.valeurs.designation === descriptionDesLignes(f.valeurs)) {
    // A description the lines wrote follows them; a typed one stays.
    valeurs.designation = '';
  }
  const dateTapee = f.dateTapee || Boolean(f.cible) || cle === 'date_retrait_prevue';
  if ((cle === 'lignes' || cle === 'date_depot') && !dateTapee) valeurs.date_retrait_prevue = datePromise(valeurs) ?? valeurs.date_retrait_prevue;
  if (fichesLiees && String(valeur).trim() !== '') {
    valeurs = coeur.copierPrixReference({ module: etat.moduleId, cle, valeurs, fiches: fichesLiees }).valeurs;
  }
  changer({ formulaire: { ...f, valeurs, vue: vueCalculee(valeurs), modifie: true, dateTapee } });
  signalerModification(true);
  if (!f.cible) ecrirePreference(cleBrouillon(), valeurs);
}

export async function enregistrerFormulaire() {
  if (!permissions().peutEcrire) {
    changer({ message: refusEcriture('Rôle Lecteur : enregistrement refusé (lecture seule).'), dialogue: null });
    return;
  }
  const f = etat.formulaire;
  const { erreurs } = coeur.validerFormulaire({ module: etat.moduleId, valeurs: f.vue, devise: devise() });
  if (Object.keys(erreurs).length > 0) {
    changer({ formulaire: { ...f, erreurs }, dialogue: null });
    return;
  }
  const args = { module: etat.moduleId, valeurs: f.vue };
  if (f.cible) args.id = f.cible;
  const { fiche } = coeur.ficheAEcrire(args);
  const resultat = await ecrireFiche(moduleCourant().table, fiche, { formation: etat.formation, versionDepart: f.versionDepart });
  if (resultat.conflit) {
    // Someone saved this record since the form opened: both versions go before the person.
    changer({ message: resultat.message, dialogue: null });
    ajouterConflits([{ ...resultat.conflit, source: 'wifi', apres: apresConflit }]);
    return;
  }
  if (!resultat.ok) {
    changer({ message: resultat.message || 'Enregistrement non appliqué.', dialogue: null, formulaire: { ...f, erreurs: {} } });
    return;
  }
  if (!f.cible) ecrirePreference(cleBrouillon(), null);
  signalerModification(false);
  const message = resultat.message || (f.cible ? 'Modifications enregistrées.' : 'Enregistrement créé avec succès.');
  montrer('liste', { formulaire: null, dialogue: null, fiche: resultat.fiche, message });
  if (resultat.horsLigne) retirerQuandSynchronise(message);
  await charger();
  compterFiches();
}

/**
 * A change made from the open sheet (a payment, a pickup, a cancellation): `modifier(valeurs)`
 * alters the record as sent back, which is written against the version shown. The written
 * record; null when refused, the refusal then in the message banner.
 */
export async function ecrireDepuisFiche(fiche, modifier, message) {
  const valeurs = valeursModifiables(fiche);
  modifier(valeurs);
  const resultat = await ecrireFiche(moduleCourant().table, valeurs, {
    formation: etat.formation, versionDepart: fiche.version_enregistrement ?? null,
  });
  if (resultat.conflit) {
    changer({ message: resultat.message, dialogue: null });
    ajouterConflits([{ ...resultat.conflit, source: 'wifi', apres: apresConflit }]);
    return null;
  }
  if (!resultat.ok) {
    changer({ message: resultat.message || 'Enregistrement non appliqué.' });
    return null;
  }
  changer({ fiche: resultat.fiche ?? fiche, dialogue: null, message });
  await charger();
  compterFiches();
  return resultat.fiche ?? fiche;
}

/** The version kept in the conflict dialog is stored: the form it came from has nothing left to save. */
async function apresConflit({ ok, message, fiche }) {
  if (!ok) return changer({ message });
  if (etat.vue === 'formulaire') {
    signalerModification(false);
    montrer('liste', { formulaire: null, dialogue: null, fiche });
  }
  changer({ message });
  await charger();
  return undefined;
}

/** Leaving the form: through the guard dialog while it holds unsaved changes. An untouched form,
 * new from its draft or edited, leaves at once and its draft stays. */
export function quitterFormulaire() {
  if (etat.formulaire?.modifie) {
    ouvrirDialogue({ type: 'garde' });
    return;
  }
  fermerFormulaire();
}

function fermerFormulaire() {
  signalerModification(false);
  montrer('liste', { formulaire: null, dialogue: null });
}

/** "Abandonner": a new record's draft goes too, so that the next new form starts clean. */
export function abandonnerFormulaire() {
  if (etat.formulaire && !etat.formulaire.cible) ecrirePreference(cleBrouillon(), null);
  fermerFormulaire();
}

// ---------------------------------------------------------------- quick creation

export async function ouvrirCreationRapide(champ) {
  if (!permissions().peutEcrire) return afficherMessage('Rôle Lecteur : création refusée.');
  const cible = lireShell().modules.find((m) => m.table === champ.reference);
  ouvrirDialogue({ type: 'creationRapide', cible, champ: champ.cle, valeurs: await valeursInitiales(cible.id), erreur: '' });
  return undefined;
}

export function changerCreationRapide(cle, valeur) {
  const d = etat.dialogue;
  changer({ dialogue: { ...d, valeurs: { ...d.valeurs, [cle]: valeur } } });
}

export async function creerEtSelectionner() {
  const d = etat.dialogue;
  if (!permissions().peutEcrire) return changer({ dialogue: { ...d, erreur: 'Rôle Lecteur : création refusée.' } });
  const valeurs = coeur.calculerChamps({ module: d.cible.id, valeurs: d.valeurs }).valeurs;
  const controle = coeur.verifierCreationRapide({ module: d.cible.id, valeurs });
  if (!controle.valide) return changer({ dialogue: { ...d, erreur: controle.message } });
  const resultat = await ecrireFiche(d.cible.table, { ...valeurs, est_exemple: false }, { formation: etat.formation });
  if (!resultat.ok) return changer({ dialogue: { ...d, erreur: resultat.message || 'Création rapide refusée.' } });
  const cle = coeur.cleAffichage({ fiche: resultat.fiche }).cle;
  changer({ dialogue: null });
  changerChamp(d.champ, cle, [resultat.fiche]);
  changer({ message: resultat.message || `${d.cible.objetCentral} « ${cle} » créé et sélectionné.` });
  compterFiches();
  return undefined;
}
