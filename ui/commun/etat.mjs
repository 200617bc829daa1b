// A state shared by the views of one part of the interface (the shell, the module workspace): one
// plain object changed only through `changer`, which tells every subscribed view to draw again.

import { useEffect, useReducer } from 'preact/hooks';

export function creerEtatPartage(initial) {
  const etat = initial;
  const abonnes = new Set();
  return {
    /** The state itself, read-only for the views. */
    lire: () => etat,
    abonner(rappel) {
      abonnes.add(rappel);
      return () => abonnes.delete(rappel);
    },
    changer(modifications) {
      Object.assign(etat, modifications);
      for (const rappel of abonnes) rappel();
    },
  };
}

/** Draws the calling view again on every change of the shared state. */
export function useEtatPartage(partage) {
  const [, rafraichir] = useReducer((n) => n + 1, 0);
  useEffect(() => partage.abonner(rafraichir), [partage]);
  return partage.lire();
}
