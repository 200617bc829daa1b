// The device's key-value preferences ("tavrin-…" keys). On the principal PC they live in the
// host's preferences file, read once at start and written through; elsewhere in the browser's
// local storage. A failure to store is ignored: preferences are a comfort, never data.

import * as hote from '../clients/commandes-hote.mjs';

let cache = null;
// A key has at most one write on its way to the host: a slider sends one per step, and two
// requests for the same key in flight at once could land in the other order and leave an older
// value in the file. Meanwhile only the key's latest value waits; other keys go at once.
const enVol = new Map();

// A write the host has not acknowledged yet is also noted in the tab's session storage, at once:
// a reload right after a keystroke would otherwise lose it on its way, and the reloaded page would
// show the older value. The next load sends what is still noted there.
const CLE_ATTENTE = 'tavrin-preferences-en-attente';

function lireAttente() {
  try {
    const attente = JSON.parse(sessionStorage.getItem(CLE_ATTENTE) ?? '{}');
    return attente && typeof attente === 'object' && !Array.isArray(attente) ? attente : {};
  } catch {
    return {};
  }
}

function ecrireAttente(attente) {
  try {
    if (Object.keys(attente).length === 0) sessionStorage.removeItem(CLE_ATTENTE);
    else sessionStorage.setItem(CLE_ATTENTE, JSON.stringify(attente));
  } catch {
    // storage refused: the write still goes to the host, only a reload may outrun it
  }
}

function envoyer(cle, args) {
  const attente = enVol.get(cle);
  if (attente) {
    attente.suivante = args;
    return;
  }
  const envoi = { suivante: null };
  enVol.set(cle, envoi);
  hote.ecrire_preference(args).then(() => {
    enVol.delete(cle);
    if (envoi.suivante) {
      envoyer(cle, envoi.suivante);
    } else {
      const noteees = lireAttente();
      delete noteees[cle];
      ecrireAttente(noteees);
    }
  });
}

export async function chargerPreferences(principal) {
  if (!principal) {
    cache = null;
    return;
  }
  const { data } = await hote.lire_preferences();
  cache = data?.preferences ?? {};
  for (const [cle, args] of Object.entries(lireAttente())) {
    if (args && typeof args === 'object' && args.cle === cle) appliquer(cle, 'valeur' in args ? args.valeur : null);
  }
}

function appliquer(cle, valeur) {
  if (valeur === null || valeur === undefined) delete cache[cle];
  else cache[cle] = valeur;
  const args = valeur === null || valeur === undefined ? { cle } : { cle, valeur };
  ecrireAttente({ ...lireAttente(), [cle]: args });
  envoyer(cle, args);
}

export function lirePreference(cle) {
  try {
    if (cache) return cle in cache ? cache[cle] : null;
    const texte = localStorage.getItem(cle);
    return texte === null ? null : JSON.parse(texte);
  } catch {
    return null;
  }
}

export function ecrirePreference(cle, valeur) {
  try {
    if (cache) {
      appliquer(cle, valeur);
      return;
    }
    if (valeur === null || valeur === undefined) localStorage.removeItem(cle);
    else localStorage.setItem(cle, JSON.stringify(valeur));
  } catch {
    // storage full or refused: the preference is simply not kept
  }
}
