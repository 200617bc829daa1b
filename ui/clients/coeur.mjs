// The core's client: the C++ rules compiled to WebAssembly, called synchronously.
// Every operation takes one object of named arguments and returns an object carrying `ok`.

import creerCoeur from '/coeur/coeur.mjs';

let instance = null;

/** Loads the core once; the first view waits for it. */
export async function chargerCoeur() {
  instance ??= await creerCoeur();
  return instance;
}

/**
 * Calls an operation; throws when the result carries `erreur`. Views call through the generated
 * functions of operations-coeur.mjs, never with a name of their own.
 */
export function appeler(nom, args = {}) {
  const resultat = appelerSansRejet(nom, args);
  if (!resultat.ok) throw new Error(resultat.erreur ?? `Échec de ${nom}`);
  return resultat;
}

/** Calls an operation and returns its result as it is, `{ok: false, erreur}` included. */
export function appelerSansRejet(nom, args = {}) {
  if (!instance) throw new Error('Le cœur n\'est pas chargé.');
  return JSON.parse(instance.appeler(nom, JSON.stringify(args)));
}
