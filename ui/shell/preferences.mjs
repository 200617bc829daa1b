// The device's key-value preferences ("tavrin-…" keys). On the principal PC they live in the
// host's preferences file, read once at start and written through; elsewhere in the browser's
// local storage. A failure to store is ignored: preferences are a comfort, never data.

import * as hote from '../clients/commandes-hote.mjs';

let cache = null;
// A key has at most one write on its way to the host: a slider sends one per step, and two
// requests for the same key in flight at once could land in the other order and leave an older
// value in the file. Meanwhile only the key's latest value waits; other keys go at once.
const enVol = new Map();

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
    if (envoi.suivante) envoyer(cle, envoi.suivante);
  });
}

export async function chargerPreferences(principal) {
  if (!principal) {
    cache = null;
    return;
  }
  const { data } = await hote.lire_preferences();
  cache = data?.preferences ?? {};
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
      if (valeur === null || valeur === undefined) delete cache[cle];
      else cache[cle] = valeur;
      const args = valeur === null || valeur === undefined ? { cle } : { cle, valeur };
      envoyer(cle, args);
      return;
    }
    if (valeur === null || valeur === undefined) localStorage.removeItem(cle);
    else localStorage.setItem(cle, JSON.stringify(valeur));
  } catch {
    // storage full or refused: the preference is simply not kept
  }
}
