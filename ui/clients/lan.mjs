// The LAN client of secondary devices (phones on the shop's Wi-Fi). The principal's LAN server
// marks the page it serves; that mark is how an instance knows it runs on a secondary device.
// Here: detection, the calls to the server, the secrets' hashes, and the offline queue kept in
// the browser. The session itself (who is signed in, the received tables) is the shell's.

import * as coeur from './operations-coeur.mjs';
import * as routes from './routes-wifi.mjs';

export const CLE_JETON = 'tavrin-wifi-secondary-token';
export const CLE_FILE = 'tavrin-wifi-offline-queue';
export const CLE_REFUSES = 'tavrin-wifi-refused-changes';

/** Past either bound, a change made offline is refused instead of filling the browser's storage:
 * a full storage throws on the next write and the newest work would be the one lost. */
export const MAX_FILE = 500;
export const MAX_OCTETS_FILE = 5 * 1024 * 1024;
export const MESSAGE_FILE_PLEINE = 'File hors ligne pleine (500 opérations ou 5 Mo) : reconnectez-vous au Wi-Fi de '
  + "l'appareil maître pour synchroniser avant toute nouvelle modification.";

const ITERATIONS = 600_000;

export function estAppareilSecondaire() {
  return Boolean(document.querySelector('meta[name="tavrin-wifi-host"]'));
}

// ---------------------------------------------------------------- detection

/**
 * Whether this page runs as a secondary device, with what the join screen shows. `emballage`:
 * the page runs inside the desktop window or the Android wrapper.
 */
export async function detecter({ adresse = location.href, marquee = estAppareilSecondaire(), emballage = false } = {}) {
  const url = new URL(adresse);
  const inviteParam = (url.searchParams.get('invite') ?? '').trim();
  const rejoindre = url.pathname.includes('/rejoindre-equipe');
  const parLien = rejoindre || inviteParam !== '';
  const resultat = { estSecondaire: false, inviteParam };
  if (emballage && !parLien) return resultat;
  if (!marquee && !parLien) return resultat;
  try {
    const reponse = await fetch(routes.info.chemin, { headers: { Accept: 'application/json' }, cache: 'no-store' });
    if (!reponse.ok) return { ...resultat, estSecondaire: parLien };
    if (!(reponse.headers.get('content-type') ?? '').includes('application/json')) return resultat;
    const info = await reponse.json();
    if (info?.mode_principal === true) {
      const { app_nom, app_version, structure_nom, revision } = info;
      return { ...resultat, estSecondaire: true, app_nom, app_version, structure_nom, revision };
    }
  } catch {
    // No server answered: the address alone says what the page is.
  }
  return { ...resultat, estSecondaire: parLien };
}

/** The label the principal shows for this device among the connected ones. */
export function libelleAppareil(agent = navigator.userAgent) {
  const texte = String(agent ?? '');
  if (/android/i.test(texte)) return 'Téléphone / Tablette Android';
  if (/iPhone|iPad|iOS/.test(texte)) return 'iPhone / iPad';
  if (texte.includes('Windows')) return 'Ordinateur Windows';
  if (texte.includes('Mac')) return 'Ordinateur Mac';
  return 'Navigateur collaborateur';
}

// ---------------------------------------------------------------- randomness and hashes

const versHex = (octets) => Array.from(octets, (o) => o.toString(16).padStart(2, '0')).join('');

export function hexVersOctets(hex) {
  const texte = String(hex ?? '');
  const octets = new Uint8Array(Math.floor(texte.length / 2));
  for (let i = 0; i < octets.length; i++) octets[i] = parseInt(texte.slice(2 * i, 2 * i + 2), 16);
  return octets;
}

/** 16 random bytes as 32 hexadecimal digits. */
export function nouveauSel() {
  return versHex(crypto.getRandomValues(new Uint8Array(16)));
}

/** A version-4 UUID from the secure source: `crypto.randomUUID` is missing on a plain-HTTP page. */
export function nouvelUuid() {
  const o = crypto.getRandomValues(new Uint8Array(16));
  o[6] = (o[6] & 0x0f) | 0x40;
  o[8] = (o[8] & 0x3f) | 0x80;
  const h = versHex(o);
  return `${h.slice(0, 8)}-${h.slice(8, 12)}-${h.slice(12, 16)}-${h.slice(16, 20)}-${h.slice(20)}`;
}

let travailleur = null;
let demandeSuivante = 1;
const demandes = new Map();

/** A worker that could not load (or whose message cannot be read) fails every pending request:
 * sign-in would otherwise wait for ever. The next request starts a new worker. */
function abandonnerTravailleur(message) {
  travailleur?.terminate();
  travailleur = null;
  const enCours = [...demandes.values()];
  demandes.clear();
  for (const demande of enCours) demande.echec(new Error(message));
}

function travailleurPbkdf2() {
  if (!travailleur) {
    travailleur = new Worker('/ui/clients/pbkdf2-travailleur.mjs', { type: 'module' });
    travailleur.onerror = (e) => {
      e.preventDefault?.();
      abandonnerTravailleur('Calcul du secret impossible sur ce navigateur : rechargez la page.');
    };
    travailleur.onmessageerror = () => abandonnerTravailleur('Calcul du secret interrompu : rechargez la page.');
    travailleur.onmessage = ({ data }) => {
      const demande = demandes.get(data.numero);
      if (!demande) return;
      if (data.progression !== undefined) return demande.progression?.(data.progression);
      demandes.delete(data.numero);
      return data.erreur ? demande.echec(new Error(data.erreur)) : demande.ok(data.hex);
    };
  }
  return travailleur;
}

/**
 * PBKDF2-HMAC-SHA-256 of the secret's UTF-8 bytes with the salt, 600 000 iterations, as 64 hex
 * digits. WebCrypto where the page has it; a plain-HTTP LAN page has none, and the core's own
 * derivation then runs in a Worker so that the page stays responsive, telling `progression`
 * (0 to 1) as it goes. `forcerCoeur` takes the core's path even where WebCrypto exists.
 */
export async function hacherSecret(secret, selHex, { progression, forcerCoeur = false, iterations = ITERATIONS } = {}) {
  if (globalThis.crypto?.subtle && !forcerCoeur) {
    const cle = await crypto.subtle.importKey('raw', new TextEncoder().encode(String(secret)), 'PBKDF2', false, ['deriveBits']);
    const bits = await crypto.subtle.deriveBits(
      { name: 'PBKDF2', hash: 'SHA-256', salt: hexVersOctets(selHex), iterations }, cle, 256);
    progression?.(1);
    return versHex(new Uint8Array(bits));
  }
  const numero = demandeSuivante++;
  return new Promise((ok, echec) => {
    demandes.set(numero, { ok, echec, progression });
    travailleurPbkdf2().postMessage({ numero, secret: String(secret), sel: String(selHex), iterations });
  });
}

// ---------------------------------------------------------------- server calls

const RESEAU = Symbol('reseau');

/** One route of the server's table, with the token when the route takes one and its JSON body. */
async function appelerServeur(route, { jeton = '', corps = {}, parametres = {} } = {}) {
  const entetes = { Accept: 'application/json' };
  if (jeton && route.session !== 'aucune') entetes.Authorization = `Bearer ${jeton}`;
  if (route.corps) entetes['Content-Type'] = 'application/json';
  let reponse;
  try {
    reponse = await fetch(routes.adresse(route, parametres), {
      method: route.methode, headers: entetes, cache: 'no-store', body: route.corps ? JSON.stringify(corps) : undefined,
    });
  } catch {
    return RESEAU;
  }
  let json = {};
  let enJson = false;
  try {
    json = await reponse.json();
    enJson = Boolean(json) && typeof json === 'object';
  } catch {
    // An answer that is not JSON (a proxy's or a captive portal's page): only its status speaks.
  }
  return { statut: reponse.status, json: enJson ? json : {}, enJson };
}

export const jetonStocke = () => sessionStorage.getItem(CLE_JETON) ?? '';
export const oublierJeton = () => sessionStorage.removeItem(CLE_JETON);

/** The answer as the server gives it; `null` without network. */
async function appelSimple(route, options) {
  const r = await appelerServeur(route, options);
  return r === RESEAU ? null : r.json;
}

export const rejoindre = (code, device_label = libelleAppareil()) =>
  appelSimple(routes.rejoindre, { corps: { code: String(code ?? '').trim(), device_label } });

const parametresSel = (identifiant) => ({ parametres: { identifiant: String(identifiant ?? '').trim().toLowerCase() } });

export const lireSel = (identifiant) => appelSimple(routes.sel, parametresSel(identifiant));

/**
 * Signs in with hashes only. A new PIN of six digits comes with a new salt drawn here, and the
 * new password, when given, is hashed with that salt too. `progression` follows the hashes.
 */
export async function seConnecter({ identifiant, sel, pin, motDePasse = '', code = '', nouveauPin = '', nouveauMotDePasse = '', progression }) {
  const avecNouveau = coeur.estCodeSixChiffres({ texte: String(nouveauPin ?? '') }).valide;
  const avecNouveauMdp = avecNouveau && String(nouveauMotDePasse).length >= 6;
  const total = 1 + (motDePasse ? 1 : 0) + (avecNouveau ? 1 : 0) + (avecNouveauMdp ? 1 : 0);
  let faits = 0;
  const suivre = () => (p) => progression?.((faits + p) / total);
  const hacher = async (secret, selHex) => {
    const hex = await hacherSecret(secret, selHex, { progression: suivre() });
    faits += 1;
    return hex;
  };
  const corps = {
    identifiant: String(identifiant ?? '').trim().toLowerCase(),
    pin_hash_hex: await hacher(pin, sel),
    mot_de_passe_hash_hex: motDePasse ? await hacher(motDePasse, sel) : '',
    code_invite: code ?? '',
    nouveau_sel_hex: '',
    nouveau_pin_hash_hex: '',
    nouveau_mdp_hash_hex: '',
    device_label: libelleAppareil(),
  };
  if (avecNouveau) {
    corps.nouveau_sel_hex = nouveauSel();
    corps.nouveau_pin_hash_hex = await hacher(nouveauPin, corps.nouveau_sel_hex);
    if (avecNouveauMdp) corps.nouveau_mdp_hash_hex = await hacher(nouveauMotDePasse, corps.nouveau_sel_hex);
  }
  const reponse = await appelSimple(routes.connexion, { corps });
  if (reponse?.ok && reponse.token) sessionStorage.setItem(CLE_JETON, reponse.token);
  return reponse;
}

/**
 * The copy of the tables. `depuis`, the revision the phone holds: the server may answer that
 * nothing changed, or with the changes since then only.
 */
export async function instantane(jeton, depuis = null, epoque = null) {
  // The revision counts from the principal's last start, the epoch names that start: a revision
  // sent without its epoch, or of another one, gets the whole copy.
  const parametres = depuis !== null && depuis !== undefined ? { depuis, epoque } : {};
  const r = await appelerServeur(routes.instantane, { jeton, parametres });
  if (r === RESEAU) return { ok: false, erreur: 'Réseau Wi-Fi temporairement inaccessible.' };
  if (r.statut === 401 && r.json.verrouillee) return { ok: false, verrouillee: true, erreur: r.json.erreur };
  if (r.statut === 401 || r.statut === 403) {
    return { ok: false, revoque: true, erreur: r.json.erreur || 'Session expirée ou révoquée par le Propriétaire.' };
  }
  if (r.statut >= 500 || !r.enJson) return { ok: false, erreur: r.json.erreur || 'Appareil maître momentanément indisponible.' };
  return r.json;
}

/** One change to the principal, with `force` as given. */
export async function envoyer(jeton, changement, force = false) {
  const { compte_id, ...corps } = changement;
  const r = await appelerServeur(routes.modifier, { jeton, corps: { ...corps, force } });
  if (r === RESEAU) return { ok: false, horsLigne: true, erreur: 'Hors ligne : opération mise en attente de synchronisation.' };
  const { statut, json, enJson } = r;
  // A busy principal (5xx) or a page that is not the principal's (a captive portal) refused
  // nothing: the change is kept as without network.
  if (statut >= 500 || !enJson) {
    return { ok: false, horsLigne: true, statut, erreur: json.erreur || 'Appareil maître momentanément indisponible : opération mise en attente.' };
  }
  if (statut === 401 && json.verrouillee) return { ok: false, verrouillee: true, erreur: json.erreur };
  if (statut === 401) return { ok: false, revoque: true, erreur: json.erreur || 'Session révoquée ou expirée.' };
  if (statut === 403) return { ok: false, refuse: true, statut, erreur: json.erreur || 'Action refusée pour votre rôle.' };
  if (statut === 409) {
    return { ok: false, conflit: true, current: json.current, revision: json.revision, erreur: json.erreur || 'Conflit de version.' };
  }
  return statut >= 400 ? { ...json, ok: false, refuse: true, statut } : json;
}

/** Tells the principal this phone locked itself: nothing is served until the PIN. */
export async function verrouiller(jeton) {
  if (!jeton) return false;
  const r = await appelerServeur(routes.verrouiller, { jeton });
  return r !== RESEAU && r.statut === 200;
}

/** Set before the principal hears of the lock: a reloaded page that finds it signs out, never in. */
export const CLE_VERROU = 'tavrin-wifi-verrouille';
export const noterVerrou = () => sessionStorage.setItem(CLE_VERROU, '1');
export const verrouNote = () => sessionStorage.getItem(CLE_VERROU) === '1';
export const oublierVerrou = () => sessionStorage.removeItem(CLE_VERROU);

/**
 * Opens the locked session with the collaborator's PIN, hashed here with the account's salt and
 * checked by the principal; neither the PIN nor its hash is kept. `{ok}`, `{verrouillee, erreur}`
 * (a wrong PIN, a wait) or `{revoque, erreur}` (back to sign-in).
 */
export async function deverrouiller(jeton, identifiant, pin, progression) {
  const lu = await appelerServeur(routes.sel, parametresSel(identifiant));
  if (lu === RESEAU) return { verrouillee: true, erreur: 'Réseau Wi-Fi temporairement inaccessible.' };
  // Only an account the principal no longer has, or has revoked, sends the phone back to sign-in.
  if (lu.statut === 403 || lu.statut === 404) return { revoque: true, erreur: lu.json.erreur || 'Compte introuvable sur l\'appareil maître.' };
  const sel = lu.json;
  if (!sel.ok || !sel.sel_hex) return { verrouillee: true, erreur: sel.erreur || 'Appareil maître momentanément indisponible.' };
  const pin_hash_hex = await hacherSecret(pin, sel.sel_hex, { progression });
  const r = await appelerServeur(routes.deverrouiller, { jeton, corps: { pin_hash_hex } });
  if (r === RESEAU) return { verrouillee: true, erreur: 'Réseau Wi-Fi temporairement inaccessible.' };
  if (r.statut === 200 && r.json.ok) return { ok: true, compte: r.json.compte };
  if (r.json.verrouillee || r.statut >= 500) return { verrouillee: true, erreur: r.json.erreur || 'Appareil maître momentanément indisponible.' };
  return { revoque: true, erreur: r.json.erreur || 'Session fermée : connectez-vous de nouveau.' };
}

// ---------------------------------------------------------------- reference codes

/**
 * This phone numbers its new records itself, offline included, under a device code the principal
 * gave it once ("DEP-26-B0007"): its identifier and its counters stay in this browser, whoever
 * signs in, so that a number is never handed out twice by it.
 */
const CLE_ID_APPAREIL = 'tavrin-appareil-id';
const CLE_NUMEROTATION = 'tavrin-numerotation';

export function idAppareil() {
  let id = localStorage.getItem(CLE_ID_APPAREIL);
  if (!/^[0-9a-f]{32}$/.test(id ?? '')) {
    id = versHex(crypto.getRandomValues(new Uint8Array(16)));
    localStorage.setItem(CLE_ID_APPAREIL, id);
  }
  return id;
}

/** `{appareil, derniers}` kept on this phone, or null before the principal gave a code. */
export function numerotationGardee() {
  try {
    const lue = JSON.parse(localStorage.getItem(CLE_NUMEROTATION) ?? 'null');
    return lue && typeof lue.appareil === 'string' && lue.derniers && typeof lue.derniers === 'object' ? lue : null;
  } catch {
    return null;
  }
}

export function garderNumerotation(numerotation) {
  localStorage.setItem(CLE_NUMEROTATION, JSON.stringify(numerotation));
}

/**
 * Asks the principal for this phone's device code and the counters it stored under it, and keeps
 * the higher of each counter: numbers handed out here but not yet received there stay counted.
 */
export async function actualiserNumerotation(jeton) {
  const r = await appelerServeur(routes.numerotation, { jeton, parametres: { appareil: idAppareil() } });
  if (r === RESEAU || r.statut !== 200 || !r.json?.ok) return numerotationGardee();
  const { appareil, derniers = {} } = r.json;
  const gardee = numerotationGardee();
  const fusion = { ...(gardee?.appareil === appareil ? gardee.derniers : {}) };
  for (const [cle, n] of Object.entries(derniers)) fusion[cle] = Math.max(Number(fusion[cle]) || 0, Number(n) || 0);
  const numerotation = { appareil, derniers: fusion };
  garderNumerotation(numerotation);
  return numerotation;
}

/** Forgets the token first: whatever the server says, this device is signed out. */
export async function seDeconnecter() {
  const jeton = jetonStocke();
  oublierJeton();
  if (jeton) await appelerServeur(routes.deconnexion, { jeton });
}

/** Asks the principal for the PDF of a document description; the bytes, or `{erreur}`. */
export async function rendrePdf(jeton, description) {
  let reponse;
  try {
    reponse = await fetch(routes.pdf.chemin, {
      method: routes.pdf.methode, cache: 'no-store',
      headers: { Authorization: `Bearer ${jeton}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ document: description }),
    });
  } catch {
    return { erreur: "Impossible de joindre l'appareil maître sur le réseau Wi-Fi local." };
  }
  if (!reponse.ok) {
    const json = await reponse.json().catch(() => ({}));
    return { erreur: json.erreur || 'Document refusé par l\'appareil maître.' };
  }
  return { octets: new Uint8Array(await reponse.arrayBuffer()) };
}

// ---------------------------------------------------------------- offline queue

function lireListe(cle) {
  try {
    const valeur = JSON.parse(localStorage.getItem(cle) ?? '[]');
    return Array.isArray(valeur) ? valeur.filter((e) => e && typeof e === 'object') : [];
  } catch {
    return [];
  }
}

/** The whole stored queue, every account's changes, each marked with its account's `compte_id`. */
export const lireFileComplete = () => lireListe(CLE_FILE);

/** The changes queued by one account, in their order. */
export const lireFile = (compteId) => lireFileComplete().filter((e) => e.compte_id === compteId);

function ecrireListe(cle, liste) {
  if (liste.length === 0) localStorage.removeItem(cle);
  else localStorage.setItem(cle, JSON.stringify(liste));
}

/**
 * Queues one account's change: an entry with the same `op_uuid` is replaced and the change goes to
 * the end. `{ok}`, or `{ok: false, erreur}` when the queue is full (nothing is written then).
 */
export function mettreEnFile(compteId, changement) {
  const toute = lireFileComplete();
  const entree = { ...changement, compte_id: compteId };
  const suite = toute.filter((e) => !(e.compte_id === compteId && e.op_uuid === entree.op_uuid));
  suite.push(entree);
  const texte = JSON.stringify(suite);
  if (suite.filter((e) => e.compte_id === compteId).length > MAX_FILE || texte.length * 2 > MAX_OCTETS_FILE) {
    return { ok: false, erreur: MESSAGE_FILE_PLEINE };
  }
  try {
    localStorage.setItem(CLE_FILE, texte);
  } catch {
    return { ok: false, erreur: MESSAGE_FILE_PLEINE };
  }
  return { ok: true };
}

/**
 * Takes out of the account's queue the entries that are, to the byte, ones that were handled:
 * whatever was queued meanwhile, or queued again under the same `op_uuid` with newer content,
 * stays, in its order.
 */
export function retirerDeFile(compteId, traitees) {
  const faites = new Set(traitees.map((e) => JSON.stringify(e)));
  ecrireListe(CLE_FILE, lireFileComplete().filter((e) => e.compte_id !== compteId || !faites.has(JSON.stringify(e))));
}

/** Removes from the account's queue every upsert of that record (a settled conflict). */
export function retirerUpsertsDe(compteId, table, id) {
  ecrireListe(CLE_FILE, lireFileComplete().filter((e) =>
    !(e.compte_id === compteId && e.type === 'upsert' && e.table === table && e.record?.id === id)));
}

/** Changes the principal refused, kept until the collaborator dismisses them. */
export const lireRefuses = (compteId) => lireListe(CLE_REFUSES).filter((e) => e.compte_id === compteId);

export function noterRefus(compteId, changement, raison) {
  const entree = {
    compte_id: compteId, op_uuid: changement.op_uuid, type: changement.type, table: changement.table,
    id: changement.record?.id ?? changement.id, record: changement.record ?? null, raison,
  };
  const liste = lireListe(CLE_REFUSES).filter((e) => !(e.compte_id === compteId && e.op_uuid === entree.op_uuid));
  liste.push(entree);
  try {
    localStorage.setItem(CLE_REFUSES, JSON.stringify(liste));
  } catch {
    // The list is a notice: when it cannot be stored, it is still shown for this session.
  }
  return entree;
}

export function oublierRefus(compteId, opUuid) {
  ecrireListe(CLE_REFUSES, lireListe(CLE_REFUSES).filter((e) => !(e.compte_id === compteId && e.op_uuid === opUuid)));
}

/** The received records with the queued changes laid over them, in order. */
export function appliquerFile(tables, file) {
  const resultat = { ...tables };
  for (const c of file) {
    const fiches = resultat[c.table];
    if (!Array.isArray(fiches)) continue;
    if (c.type === 'upsert' && c.record) {
      const i = fiches.findIndex((f) => f.id === c.record.id);
      resultat[c.table] = i >= 0 ? fiches.map((f, j) => (j === i ? c.record : f)) : [c.record, ...fiches];
    } else if (c.type === 'delete') {
      resultat[c.table] = fiches.filter((f) => f.id !== c.id);
    }
  }
  return resultat;
}
