// The session of a collaborator's phone: signed in against the principal, a copy of its tables,
// every change sent to it, and the changes made out of the Wi-Fi's reach kept in the browser and
// sent again, in their order, under the account that made them and no other.

import * as lan from '../clients/lan.mjs';
import * as coeur from '../clients/operations-coeur.mjs';

export const PERIODE_SYNCHRONISATION_MS = 4000;
export const MESSAGE_DECONNEXION = "Vous avez été déconnecté de l'équipe.";
export const MESSAGE_VERROUILLAGE = 'Téléphone verrouillé : saisissez votre code PIN pour reprendre.';
const MESSAGE_SESSION_CHANGEE = 'Un autre compte a ouvert une session sur ce téléphone entre-temps.';

/**
 * What this session needs of the shell, handed over by the shell once its state exists (the
 * shell imports this module; importing the shell back would make a circle):
 * `{ etat, connecterSecondaire, compterFiches, annoncerChangementDonnees }`.
 */
let shell = null;
export function brancherShell(parties) {
  shell = parties;
}

const lire = () => shell.etat.lire();
const changer = (modifications) => shell.etat.changer(modifications);

/** What the server sent, before the queued changes are laid over it. */
let recues = {};
/** What the screens show: the received tables with this account's queue replayed on them. */
let tables = {};
/** The list last handed to the core for each table: a table that did not change is not sent again. */
const gardees = new Map();
let revision = null;
/** Drawn by the principal at each start: a revision of another epoch means nothing to it. */
let epoque = null;
let rejeuEnCours = false;
let numeroInstantane = 0;
let dernierInstantaneApplique = 0;
/**
 * Bumped when a session ends or opens. A request started under one account compares it after each
 * await: an answer that comes once another account holds the phone touches none of its state.
 */
let generation = 0;
const sessionChangee = (depart) => depart !== generation;

/** The records of one table as the phone shows them. */
export const fichesRecues = (table) => tables[table] ?? [];

const compteId = () => lire().compte?.id ?? '';

function recalculer() {
  // A change that met a newer version stays visible as it was made until the person chooses.
  const enConflit = lire().conflits.filter((c) => c.source === 'wifi' && c.local)
    .map((c) => ({ type: 'upsert', table: c.table, record: c.local }));
  tables = lan.appliquerFile(recues, [...lan.lireFile(compteId()), ...enConflit]);
  // The lists read the tables inside the core: a keystroke of a search copies no record.
  for (const m of lire().modules) {
    const fiches = tables[m.table] ?? [];
    if (gardees.get(m.table) === fiches) continue;
    coeur.garderTable({ table: m.table, fiches });
    gardees.set(m.table, fiches);
  }
  changer({ fileWifi: lan.lireFile(compteId()).length });
}

function donneesChangees() {
  recalculer();
  shell.compterFiches();
  shell.annoncerChangementDonnees({ quoi: 'partage' });
}

function prendreTables(recuesDuServeur) {
  recues = {};
  for (const m of lire().modules) {
    const liste = recuesDuServeur?.[m.table];
    recues[m.table] = Array.isArray(liste) ? liste : [];
  }
}

/** Lays the changes since the phone's revision over the received tables. */
function prendreDelta({ fiches = [], suppressions = [] }) {
  for (const { table, record } of fiches) {
    if (!Array.isArray(recues[table]) || !record) continue;
    const i = recues[table].findIndex((f) => f.id === record.id);
    recues[table] = i >= 0 ? recues[table].map((f, j) => (j === i ? record : f)) : [record, ...recues[table]];
  }
  for (const { table, id } of suppressions) {
    if (Array.isArray(recues[table])) recues[table] = recues[table].filter((f) => f.id !== id);
  }
}

const structureSur = (recue) => coeur.fusionnerStructure({ stockee: recue ?? null }).structure;

// ---------------------------------------------------------------- session

/** Forgets the token, the account and the tables; the join screen shows `message`. */
export function oublierSession(message) {
  generation += 1;
  lan.oublierJeton();
  lan.oublierVerrou();
  recues = {};
  tables = {};
  revision = null;
  epoque = null;
  gardees.clear();
  for (const m of lire().modules) coeur.garderTable({ table: m.table, fiches: [] });
  changer({
    compte: null, permissions: null, messageRejoindre: message ?? '', enLigne: false, fileWifi: 0, refusees: [],
    conflits: [], lieu: { ecran: 'accueil' }, pile: [], nombres: {}, panneauModules: false, panneauPlus: false,
    formulaireModifie: false, actionEnAttente: null,
  });
}

/** A successful sign-in or session check: the account, its settings, its tables. */
function ouvrirSession({ compte, structure, tables: recuesDuServeur, revision: r, epoque: e }) {
  generation += 1;
  shell.connecterSecondaire(compte, structureSur(structure));
  prendreTables(recuesDuServeur);
  revision = recuesDuServeur ? r ?? null : null;
  epoque = recuesDuServeur ? e ?? null : null;
  changer({ messageRejoindre: '', enLigne: true, refusees: lan.lireRefuses(compte.id) });
  donneesChangees();
  // This phone's device code, for the numbers of the records it creates, offline included.
  lan.actualiserNumerotation(lan.jetonStocke());
}

/** The stored token of this tab, checked against the principal. */
export async function resumerSession() {
  const jeton = lan.jetonStocke();
  if (!jeton) return;
  // A phone locked before the reload opens nothing without the PIN: the session is closed instead.
  if (lan.verrouNote()) {
    await lan.seDeconnecter();
    oublierSession('Session verrouillée : connectez-vous de nouveau.');
    return;
  }
  const depart = generation;
  const reponse = await lan.instantane(jeton);
  if (sessionChangee(depart)) return;
  if (reponse?.ok && reponse.compte) {
    ouvrirSession(reponse);
    return;
  }
  if (reponse?.verrouillee) {
    // A reloaded page no longer knows whose session it was: it is closed, and the person signs in.
    await lan.seDeconnecter();
    oublierSession('Session verrouillée : connectez-vous de nouveau.');
    return;
  }
  oublierSession(reponse?.erreur ?? '');
}

/** After the join screen's sign-in: the shell opens the dashboard and fetches the tables. */
export async function sessionOuverte(reponse) {
  ouvrirSession({ compte: reponse.compte, structure: reponse.structure });
  await rafraichir();
}

/**
 * Locks the phone: the screens give way to the PIN, the principal serves nothing to this session
 * until then, and the session, its tables and its queue stay for the person who comes back.
 */
export async function verrouillerTelephone(raison = MESSAGE_VERROUILLAGE) {
  if (!lire().compte) return;
  lan.noterVerrou();
  changer({ verrouille: true, raison, panneauModules: false, panneauPlus: false, verrouTransmis: false });
  changer({ verrouTransmis: await lan.verrouiller(lan.jetonStocke()) });
}

/** The principal answered that this session is locked (idle too long on its side). */
function verrouilleParLePrincipal(raison) {
  lan.noterVerrou();
  changer({ verrouille: true, raison, verrouTransmis: true });
}

/** The PIN typed on the lock screen; `{erreur}` when it stays locked. */
export async function deverrouillerTelephone(pin, progression) {
  const compte = lire().compte;
  const jeton = lan.jetonStocke();
  if (!compte || !jeton) return { erreur: 'Session Wi-Fi non active.' };
  const depart = generation;
  const reponse = await lan.deverrouiller(jeton, compte.identifiant, pin, progression);
  if (sessionChangee(depart)) return { erreur: MESSAGE_SESSION_CHANGEE };
  if (reponse.revoque) {
    oublierSession(reponse.erreur);
    return {};
  }
  if (!reponse.ok) return { erreur: reponse.erreur };
  lan.oublierVerrou();
  changer({ verrouille: false, raison: '', derniereActivite: Date.now(), cacheDepuis: null, compte: { ...compte, ...reponse.compte } });
  await synchroniser();
  return {};
}

export async function deconnecter(message = MESSAGE_DECONNEXION) {
  const fin = lan.seDeconnecter();
  oublierSession(message);
  await fin;
}

// ---------------------------------------------------------------- refresh and replay

export async function rafraichir() {
  const jeton = lan.jetonStocke();
  if (!jeton || !lire().compte) return;
  const depart = generation;
  const numero = ++numeroInstantane;
  const reponse = await lan.instantane(jeton, revision, epoque);
  // An older answer arriving after a newer one would put older records back on the screen; an
  // answer for the account that was signed in before belongs to no one now.
  if (sessionChangee(depart) || numero < dernierInstantaneApplique || !lire().compte) return;
  dernierInstantaneApplique = numero;
  if (reponse.verrouillee) {
    verrouilleParLePrincipal(reponse.erreur);
    return;
  }
  if (reponse.revoque) {
    oublierSession(reponse.erreur || 'Votre session a été révoquée ou a expiré.');
    return;
  }
  if (!reponse.ok) {
    changer({ enLigne: false });
    return;
  }
  const modifications = { enLigne: true };
  if (reponse.structure) modifications.structure = structureSur(reponse.structure);
  if (reponse.compte) modifications.compte = { ...lire().compte, ...reponse.compte };
  changer(modifications);
  if (reponse.inchange) return;
  if (reponse.tables) prendreTables(reponse.tables);
  else if (reponse.delta) prendreDelta(reponse);
  else return;
  revision = reponse.revision ?? null;
  epoque = reponse.epoque ?? null;
  donneesChangees();
}

function conflitDe(changement, current) {
  return { id: changement.record.id, table: changement.table, local: changement.record, distant: current, source: 'wifi' };
}

/** The refusal is noted under the account that made the change; only its own session lists it. */
function refuser(id, depart, changement, erreur) {
  lan.noterRefus(id, changement, erreur);
  if (!sessionChangee(depart)) changer({ refusees: lan.lireRefuses(id) });
}

/**
 * Sends the account's queued changes in their order, one replay at a time. A change the principal
 * refuses leaves the queue but stays listed for the collaborator; what was queued meanwhile
 * survives the final write.
 */
export async function rejouerFile() {
  const jeton = lan.jetonStocke();
  const id = compteId();
  if (!jeton || !id || rejeuEnCours) return;
  const file = lan.lireFile(id);
  if (file.length === 0) return;
  const depart = generation;
  rejeuEnCours = true;
  const traitees = [];
  let arret = false;
  try {
    for (const changement of file) {
      const reponse = await lan.envoyer(jeton, changement, false);
      // Once another account holds the phone, this one's answers are settled in its own queue and
      // lists only, and the rest of its queue waits for its next session.
      const ailleurs = sessionChangee(depart);
      if (reponse.verrouillee) {
        // Kept in the queue: sent once the PIN opens the session again.
        if (!ailleurs) verrouilleParLePrincipal(reponse.erreur);
        arret = true;
        break;
      }
      if (reponse.revoque) {
        if (!ailleurs) oublierSession(reponse.erreur || 'Session révoquée ou expirée.');
        arret = true;
        break;
      }
      if (reponse.horsLigne) {
        if (!ailleurs) changer({ enLigne: false });
        arret = true;
        break;
      }
      if (reponse.conflit && reponse.current && changement.record) {
        // Left in its account's queue: the next replay of that account meets it again.
        if (ailleurs) break;
        changer({ conflits: [...lire().conflits, conflitDe(changement, reponse.current)] });
      } else if (!reponse.ok) {
        refuser(id, depart, changement, reponse.erreur || 'Action refusée par l\'appareil maître.');
      } else if (!ailleurs) {
        changer({ enLigne: true });
      }
      traitees.push(changement);
      if (ailleurs) break;
    }
    lan.retirerDeFile(id, traitees);
    if (sessionChangee(depart)) arret = true;
    else donneesChangees();
  } finally {
    rejeuEnCours = false;
  }
  if (!arret) await rafraichir();
}

/** The 4-second task, and the banner's "Synchroniser". */
export function synchroniser() {
  // Locked: nothing is fetched; a lock the principal has not heard of yet is told again.
  if (lire().compte && lire().verrouille && !lire().verrouTransmis && lan.verrouNote()) {
    return lan.verrouiller(lan.jetonStocke()).then((transmis) => changer({ verrouTransmis: transmis }));
  }
  if (!lire().compte || lire().verrouille) return undefined;
  return lan.lireFile(compteId()).length > 0 ? rejouerFile() : rafraichir();
}

// ---------------------------------------------------------------- changes

/**
 * The one write of a phone: `{type, table, record, id, base_version}`. Without network the change
 * is queued and shown at once. A conflict comes back in `conflit` for the caller to put before
 * the person.
 */
export async function envoyerChangement({ type, table, record, id, base_version }) {
  const jeton = lan.jetonStocke();
  const auteur = compteId();
  if (!jeton || !auteur) return { ok: false, message: 'Session Wi-Fi non active.' };
  const depart = generation;
  // Each change gets its own identifier: a record received from the principal still carries the
  // one of its last applied change, and the server would take this one for a repeat of it.
  const op_uuid = lan.nouvelUuid();
  const changement = { op_uuid, type, table, cree_le: new Date().toISOString() };
  if (type === 'upsert') {
    changement.record = { ...record, id: record.id || lan.nouvelUuid(), op_uuid };
    if (base_version !== null && base_version !== undefined) changement.base_version = base_version;
  } else {
    changement.id = id;
  }
  const reponse = await lan.envoyer(jeton, changement, false);
  const ailleurs = sessionChangee(depart);
  if (reponse.verrouillee) {
    // Queued like a change without network: sent once the PIN opens the session again.
    const mise = lan.mettreEnFile(auteur, changement);
    if (ailleurs) return { ok: false, message: MESSAGE_SESSION_CHANGEE };
    verrouilleParLePrincipal(reponse.erreur);
    if (!mise.ok) return { ok: false, message: mise.erreur };
    donneesChangees();
    return { ok: true, horsLigne: true, record: changement.record, message: 'Téléphone verrouillé : la modification attend dans la file et partira après votre code PIN.' };
  }
  if (reponse.revoque) {
    if (!ailleurs) oublierSession(reponse.erreur || 'Session révoquée ou expirée par le Propriétaire.');
    return { ok: false, message: reponse.erreur };
  }
  // A change that met a newer version while another account took the phone waits in its author's
  // queue: the dialog would otherwise be put before someone else.
  const aGarder = reponse.horsLigne || (ailleurs && reponse.conflit && reponse.current && type === 'upsert');
  if (aGarder) {
    const mise = lan.mettreEnFile(auteur, changement);
    if (ailleurs) return { ok: false, message: MESSAGE_SESSION_CHANGEE };
    changer({ enLigne: false });
    if (!mise.ok) return { ok: false, message: mise.erreur };
    donneesChangees();
    return {
      ok: true, horsLigne: true, record: changement.record,
      message: 'Hors ligne : opération mise en brouillon local et sera synchronisée au retour du Wi-Fi.',
    };
  }
  if (reponse.conflit && reponse.current && type === 'upsert') {
    return {
      ok: false, conflit: conflitDe(changement, reponse.current),
      message: 'Conflit de version détecté (HTTP 409) : choisissez la version à conserver.',
    };
  }
  if (ailleurs) return reponse.ok ? { ok: true, record: reponse.record ?? changement.record } : { ok: false, message: MESSAGE_SESSION_CHANGEE };
  if (reponse.ok) {
    changer({ enLigne: true });
    const ecrite = reponse.record ?? changement.record;
    if (type === 'upsert') prendreDelta({ fiches: [{ table, record: ecrite }] });
    else prendreDelta({ suppressions: [{ table, id }] });
    donneesChangees();
    rafraichir();
    return { ok: true, record: ecrite };
  }
  return { ok: false, message: reponse.erreur || "Action refusée par l'appareil maître." };
}

/** The conflict dialog's choice for a phone's conflict: the kept version is sent with `force`. */
export async function resoudreConflit(conflit, choix) {
  const jeton = lan.jetonStocke();
  const id = compteId();
  if (!jeton || !id) return { ok: false, message: 'Session Wi-Fi non active.' };
  const depart = generation;
  let fiche = conflit.distant;
  if (choix === 'local') {
    const op_uuid = lan.nouvelUuid();
    const changement = {
      op_uuid, type: 'upsert', table: conflit.table, record: { ...conflit.local, op_uuid },
      base_version: conflit.distant?.version_enregistrement, cree_le: new Date().toISOString(),
    };
    const reponse = await lan.envoyer(jeton, changement, true);
    if (sessionChangee(depart)) {
      // Kept or not, the conflict is its author's: a written version leaves that account's queue.
      if (reponse.ok) lan.retirerUpsertsDe(id, conflit.table, conflit.id);
      return { ok: false, message: MESSAGE_SESSION_CHANGEE };
    }
    if (reponse.verrouillee) {
      verrouilleParLePrincipal(reponse.erreur);
      return { ok: false, message: reponse.erreur };
    }
    if (reponse.revoque) {
      oublierSession(reponse.erreur || 'Session révoquée ou expirée par le Propriétaire.');
      return { ok: false, message: reponse.erreur };
    }
    // Nothing was written: the conflict stays pending, with the reason shown.
    if (!reponse.ok) return { ok: false, message: reponse.erreur || "Action refusée par l'appareil maître." };
    fiche = reponse.record ?? changement.record;
  }
  lan.retirerUpsertsDe(id, conflit.table, conflit.id);
  recalculer();
  await rafraichir();
  const garde = choix === 'local' ? 'version locale conservée' : 'version distante appliquée';
  return { ok: true, fiche, message: `Conflit résolu sur ${String(conflit.id).slice(0, 10)} (${garde}).` };
}

export function oublierRefus(opUuid) {
  lan.oublierRefus(compteId(), opUuid);
  changer({ refusees: lan.lireRefuses(compteId()) });
}

/** Starts the 4-second task; the first sign-in or session check comes from the shell. */
export function demarrerSynchronisation() {
  setInterval(() => {
    synchroniser();
  }, PERIODE_SYNCHRONISATION_MS);
}
