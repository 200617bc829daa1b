// The shell's state and operations: start-up, top-level view, screens and back stack, lock and
// unlock, counts, theme. Views read the state and call these operations; nothing else changes it.

import * as hote from '../clients/commandes-hote.mjs';
import { suivreEvenements } from '../clients/hote.mjs';
import { detecter } from '../clients/lan.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { creerEtatPartage } from '../commun/etat.mjs';
import { rechargerPreferencesAffichage } from '../parametres/affichage.mjs';
import { ecranAutorise, ECRANS } from './ecrans.mjs';
import { empiler, depiler, memeLieu } from './navigation.mjs';
import { chargerPreferences, ecrirePreference, lirePreference } from './preferences.mjs';
import * as wifi from './session-wifi.mjs';

const CLE_SESSION = 'tavrin-session-uid';
const LIMITE_INACTIVITE_MS = 900_000;
const LIMITE_INACTIVITE_SECONDAIRE_MS = 300_000;
const PERIODE_CONTROLE_MS = 15_000;

export const RAISON_DEMARRAGE = 'Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales.';
const RAISON_MANUELLE = 'Session verrouillée manuellement.';
const RAISON_INACTIVITE = "Verrouillage automatique après 15 minutes d'inactivité.";
const RAISON_ARRIERE_PLAN = 'Verrouillage automatique après 15 minutes en arrière-plan.';
const FIN_INACTIVITE_SECONDAIRE = "Téléphone verrouillé après 5 minutes d'inactivité : saisissez votre code PIN.";
const FIN_ARRIERE_PLAN_SECONDAIRE = "Téléphone verrouillé après 5 minutes en arrière-plan : saisissez votre code PIN.";

const partage = creerEtatPartage({
  pret: false,
  secondaire: false,
  modules: [],
  compte: null,
  permissions: null,
  verrouille: false,
  raison: '',
  lieu: { ecran: 'accueil' },
  moduleId: 'module1',
  pile: [],
  formulaireModifie: false,
  actionEnAttente: null,
  sousVue: 'liste',
  panneauModules: false,
  panneauPlus: false,
  barreLateraleRepliee: false,
  conflits: [],
  resolutionEnCours: false,
  modeFormation: false,
  nombres: {},
  comptes: [],
  structure: null,
  invitations: [],
  idCourt: '',
  theme: 'clair',
  disposition: 'bureau',
  message: '',
  derniereActivite: Date.now(),
  cacheDepuis: null,
  // A secondary device's session: what detection found, the join screen's first message, the
  // online flag, this account's queued changes and the changes the principal refused.
  infoWifi: null,
  messageRejoindre: '',
  enLigne: false,
  fileWifi: 0,
  refusees: [],
});

const etat = partage.lire();
const changer = partage.changer;

/** The shell's state, for the views that draw from it (`useEtatPartage`). */
export const etatShell = partage;

// The phone's session reads and changes the same state (its functions below are hoisted).
wifi.brancherShell({ etat: partage, connecterSecondaire, compterFiches, annoncerChangementDonnees });

/** The state, read-only for the views. */
export const lireEtat = partage.lire;

// ---------------------------------------------------------------- theme

function themeAppareil() {
  return lirePreference('tavrin-theme') === 'sombre' ? 'sombre' : 'clair';
}

function appliquerTheme(theme) {
  document.documentElement.dataset.theme = theme;
  ecrirePreference('tavrin-theme', theme);
  if (etat.compte) ecrirePreference(`tavrin-theme-${etat.compte.id}`, theme);
  changer({ theme });
}

/** The signed-in account's own theme, else the device's; read before anything is written. */
function themeDuCompte(compte) {
  const propre = lirePreference(`tavrin-theme-${compte.id}`);
  return propre === 'sombre' || propre === 'clair' ? propre : themeAppareil();
}

export function basculerTheme() {
  appliquerTheme(etat.theme === 'sombre' ? 'clair' : 'sombre');
  fermerPanneaux();
}

// ---------------------------------------------------------------- sign-in

function connecter(compte) {
  const theme = themeDuCompte(compte);
  sessionStorage.setItem(CLE_SESSION, compte.id);
  const permissions = coeur.permissionsDuRole({ role: String(compte.role ?? '') });
  etat.compte = compte;
  changer({ compte, permissions, verrouille: false, raison: '', derniereActivite: Date.now(), cacheDepuis: null });
  appliquerTheme(theme);
  rechargerPreferencesAffichage(compte);
}

/** A collaborator signed in on a secondary device, with the settings the principal sent. */
export function connecterSecondaire(compte, structure) {
  changer({ structure, lieu: { ecran: 'accueil' }, pile: [] });
  connecter(compte);
}

async function lireEtatDemarrage() {
  const { data, error } = await hote.etat_demarrage();
  if (error) throw new Error(error);
  return data;
}

/**
 * The accounts, settings, invitations and short id the host gives: before sign-in only what the
 * lock screen needs, everything once an account is signed in. Returns the accounts.
 */
function prendreEtatDemarrage(demarrage) {
  const comptes = demarrage.comptes ?? [];
  changer({
    comptes,
    structure: demarrage.structure,
    invitations: Array.isArray(demarrage.invitations) ? demarrage.invitations : [],
    idCourt: demarrage.idCourt ?? '',
  });
  return comptes;
}

/** The start-up sequence of the principal PC. */
export async function demarrer() {
  const { modules } = coeur.catalogue();
  const detection = await detecter();
  changer({ modules, moduleId: modules[0].id, secondaire: detection.estSecondaire, infoWifi: detection });
  if (etat.secondaire) {
    appliquerTheme(themeAppareil());
    rechargerPreferencesAffichage(null);
    await wifi.resumerSession();
    demarrerSurveillance();
    wifi.demarrerSynchronisation();
    changer({ pret: true });
    return;
  }
  await chargerPreferences(true);
  appliquerTheme(themeAppareil());
  rechargerPreferencesAffichage(null);
  const demarrage = await lireEtatDemarrage();
  const comptes = prendreEtatDemarrage(demarrage);
  const idSession = sessionStorage.getItem(CLE_SESSION);
  const actif = comptes.find((c) => c.id === idSession && c.actif === true);
  if (comptes.length > 0) {
    // A reload keeps the session the host still holds; a new window asks for the PIN again.
    if (actif && demarrage.connecte?.id === actif.id) {
      connecter(actif);
    } else {
      sessionStorage.removeItem(CLE_SESSION);
      await hote.verrouiller();
      changer({ verrouille: true, raison: RAISON_DEMARRAGE });
    }
  }
  if (etat.compte) await compterFiches();
  suivreEvenements((evenement) => {
    if (!etat.compte || etat.verrouille) return;
    compterFiches();
    for (const rappel of ecouteursDonnees) rappel(evenement);
  });
  demarrerSurveillance();
  changer({ pret: true });
}

export async function creerProprietaire({ identifiant, pin, structure }) {
  const { data, error } = await hote.creer_proprietaire({ identifiant, pin, structure });
  if (error) return error;
  changer({ comptes: [data.compte], structure: data.structure, lieu: { ecran: 'accueil' }, pile: [] });
  connecter(data.compte);
  // Signed in now: the host gives the rest (the device's short id among it).
  prendreEtatDemarrage(await lireEtatDemarrage());
  await compterFiches();
  return '';
}

/**
 * The PIN is checked by the host, off the threads that serve the page. A refusal comes back as
 * {erreur, code}: the code says what was refused (a wrong PIN empties the PIN box), the text is shown.
 */
export async function deverrouiller(identifiant, pin) {
  const { data, error, code } = await hote.deverrouiller({ identifiant, pin });
  if (error) return { erreur: error, code };
  // Before sign-in the host gave only what the lock screen needs: the rest comes now.
  prendreEtatDemarrage(await lireEtatDemarrage());
  await chargerPreferences(true);
  connecter(data.compte);
  ouvrirEcran('accueil');
  await compterFiches();
  return null;
}

export async function verrouillerSession(raison = RAISON_MANUELLE) {
  if (etat.secondaire) {
    await wifi.deconnecter();
    return;
  }
  sessionStorage.removeItem(CLE_SESSION);
  changer({ verrouille: true, raison, panneauModules: false, panneauPlus: false, formulaireModifie: false, actionEnAttente: null });
  await hote.verrouiller();
}

// ---------------------------------------------------------------- inactivity

export function noterActivite() {
  if (etat.compte && !etat.verrouille) etat.derniereActivite = Date.now();
}

/** On a secondary device the same rule, shorter, locks the phone: its PIN opens it again. */
function finInactivite(raisonPrincipal, raisonSecondaire) {
  if (etat.secondaire) wifi.verrouillerTelephone(raisonSecondaire);
  else verrouillerSession(raisonPrincipal);
}

function demarrerSurveillance() {
  const limite = etat.secondaire ? LIMITE_INACTIVITE_SECONDAIRE_MS : LIMITE_INACTIVITE_MS;
  setInterval(() => {
    if (!etat.compte || etat.verrouille) return;
    if (Date.now() - etat.derniereActivite >= limite) finInactivite(RAISON_INACTIVITE, FIN_INACTIVITE_SECONDAIRE);
  }, PERIODE_CONTROLE_MS);
  document.addEventListener('visibilitychange', () => {
    if (!etat.compte || etat.verrouille) return;
    if (document.hidden) {
      etat.cacheDepuis = Date.now();
    } else if (etat.cacheDepuis !== null && Date.now() - etat.cacheDepuis >= limite) {
      finInactivite(RAISON_ARRIERE_PLAN, FIN_ARRIERE_PLAN_SECONDAIRE);
    } else {
      etat.cacheDepuis = null;
    }
  });
  for (const evenement of ['pointerdown', 'keydown']) addEventListener(evenement, noterActivite, true);
  // Escape is the keyboard's back gesture for the menu panels; dialogs hear it themselves.
  addEventListener('keydown', (e) => {
    if (e.key === 'Escape' && (etat.panneauModules || etat.panneauPlus)) retour();
  });
}

// ---------------------------------------------------------------- data changed elsewhere

/** Screens that show stored data (a module's list) hear here of every change the host announces:
 * a collaborator's change applied, an import. Returns a function that stops listening. */
const ecouteursDonnees = new Set();
export function surChangementDonnees(rappel) {
  ecouteursDonnees.add(rappel);
  return () => ecouteursDonnees.delete(rappel);
}

/** On a secondary device the refresh announces the received tables' changes the same way. */
export function annoncerChangementDonnees(evenement) {
  for (const rappel of ecouteursDonnees) rappel(evenement);
}

// ---------------------------------------------------------------- conflicts

/**
 * Conflicts waiting for the person's choice, each `{table, id, local, distant, source, apres}`:
 * `apres(resultat)` is told of the choice once it is written (a form closes, a screen shows the message).
 */
export function ajouterConflits(conflits) {
  if (conflits.length > 0) changer({ conflits: [...etat.conflits, ...conflits] });
}

/** "Reporter": every pending conflict is put aside, no record changes. */
export function reporterConflits() {
  changer({ conflits: [], resolutionEnCours: false });
}

/** Writes the chosen version of the first conflict; the next one shows, or the dialog closes. */
export async function resoudrePremierConflit(choix) {
  const [conflit] = etat.conflits;
  if (!conflit || etat.resolutionEnCours) return;
  // Keeping this PC's side writes nothing when that side stands as it is: a movement of a day
  // closed here (present or not), or a close, which changes only by its own actions.
  const fige = conflit.journee_close || etat.modules.find((m) => m.table === conflit.table)?.ecritParSesActions;
  if (choix === 'local' && (conflit.local === null || fige)) {
    changer({ conflits: etat.conflits.filter((c) => c !== conflit) });
    return;
  }
  changer({ resolutionEnCours: true });
  if (etat.secondaire) {
    const resultat = await wifi.resoudreConflit(conflit, choix);
    const restants = etat.conflits.filter((c) => c !== conflit);
    changer({ resolutionEnCours: false, conflits: resultat.ok ? restants : etat.conflits, message: resultat.ok ? '' : resultat.message });
    conflit.apres?.(resultat);
    return;
  }
  const { data, error, code } = await hote.resoudre_conflit({ table: conflit.table, choix, local: conflit.local, distant: conflit.distant });
  // The list may have changed while the choice was written (a conflict added, all put aside).
  const restants = etat.conflits.filter((c) => c !== conflit);
  if (code === 'conflit') {
    // Saved again meanwhile: the dialog shows the newest version beside the local one.
    const { data: lue } = await hote.lire_fiche({ table: conflit.table, id: conflit.id });
    const encore = etat.conflits.includes(conflit) && lue?.fiche ? [{ ...conflit, distant: lue.fiche }, ...restants] : restants;
    changer({ resolutionEnCours: false, conflits: encore });
    return;
  }
  changer({ resolutionEnCours: false, conflits: error ? etat.conflits : restants });
  conflit.apres?.({ ok: !error, message: error ?? data.message, fiche: data?.fiche ?? null });
  compterFiches();
}

// ---------------------------------------------------------------- counts and samples

export async function compterFiches() {
  if (etat.secondaire) {
    const nombres = {};
    for (const m of etat.modules) nombres[m.id] = wifi.fichesRecues(m.table).filter((f) => f.est_formation !== true).length;
    changer({ nombres });
    return;
  }
  const { data } = await hote.compter_fiches();
  if (data) changer({ nombres: data.nombres });
}

export async function genererExemples() {
  const { error } = await hote.generer_exemples();
  changer({ message: error ?? '' });
  await compterFiches();
}

// ---------------------------------------------------------------- navigation

function fermerPanneaux() {
  changer({ panneauModules: false, panneauPlus: false });
}

export function basculerPanneauModules() {
  changer({ panneauModules: !etat.panneauModules, panneauPlus: false });
}

export function basculerPanneauPlus() {
  changer({ panneauPlus: !etat.panneauPlus, panneauModules: false });
}

export function basculerBarreLaterale() {
  changer({ barreLateraleRepliee: !etat.barreLateraleRepliee });
}

/** Runs a navigation, or holds it behind the unsaved-changes dialog while a guarded screen's form is dirty. */
function proteger(action) {
  if (ECRANS[etat.lieu.ecran].protectionSaisie && etat.formulaireModifie) {
    changer({ panneauModules: false, panneauPlus: false, actionEnAttente: action });
    return;
  }
  action();
}

export function continuerLaSaisie() {
  changer({ actionEnAttente: null });
}

export function quitterSansEnregistrer() {
  const action = etat.actionEnAttente;
  changer({ actionEnAttente: null, formulaireModifie: false });
  action?.();
}

function arriver(lieu, pile) {
  changer({
    lieu, pile, formulaireModifie: false, sousVue: 'liste', panneauModules: false, panneauPlus: false,
    ...(lieu.ecran === 'module' ? { moduleId: lieu.moduleId } : {}),
  });
  scrollTo(0, 0);
  if (lieu.ecran === 'accueil') compterFiches();
}

export function ouvrirEcran(ecran, viderPile = false) {
  if (!ecranAutorise(ecran, etat.permissions, etat.secondaire)) return;
  proteger(() => {
    const cible = { ecran };
    const pile = viderPile || ecran === 'accueil' ? [] : empiler(etat.pile, etat.lieu, cible);
    arriver(cible, pile);
  });
}

export function ouvrirModule(moduleId) {
  proteger(() => {
    const cible = { ecran: 'module', moduleId };
    arriver(cible, empiler(etat.pile, etat.lieu, cible));
  });
}

/**
 * Training mode on, then the module's practice workspace (the training screen's cards and the
 * record form's "S'entraîner sur ce formulaire"): through the guard, since the workspace starts
 * over when the flag changes.
 */
export function entrainerSurModule(moduleId) {
  proteger(() => {
    const cible = { ecran: 'module', moduleId };
    changer({ modeFormation: true });
    arriver(cible, empiler(etat.pile, etat.lieu, cible));
  });
}

/** The banner's "Revenir au mode opérationnel": the module screen shows the real records again. */
export function quitterModeFormation() {
  proteger(() => changer({ modeFormation: false, formulaireModifie: false }));
}

/** Gestures that a screen below the shell can claim first (its form, its sheet). */
let retourDuModule = null;
export function definirRetourDuModule(gestionnaire) {
  retourDuModule = gestionnaire;
}

export function retour() {
  if (etat.actionEnAttente) return continuerLaSaisie();
  if (etat.conflits.length > 0) return reporterConflits();
  if (etat.panneauModules || etat.panneauPlus) return fermerPanneaux();
  if (etat.lieu.ecran === 'module' && retourDuModule?.()) return undefined;
  const suite = depiler(etat.pile, etat.lieu);
  if (!suite) return undefined;
  changer({ lieu: suite.destination, pile: suite.pile, ...(suite.destination.ecran === 'module' ? { moduleId: suite.destination.moduleId } : {}) });
  if (suite.destination.ecran === 'accueil') compterFiches();
  return undefined;
}

/** The layout class changed (phone, tablet, desktop): the frame is drawn again for it. */
export function definirDisposition(disposition) {
  changer({ disposition });
  // Each layout keeps its own field sizes; before start-up the core is not loaded yet.
  if (etat.pret) rechargerPreferencesAffichage(etat.compte);
}

/** The identity settings in force: the settings screen's edits apply at once, stored or not. */
export function definirStructure(structure) {
  changer({ structure });
}

export function signalerModification(modifie) {
  changer({ formulaireModifie: Boolean(modifie) });
}

export function signalerSousVue(sousVue) {
  changer({ sousVue });
}

export { memeLieu };
