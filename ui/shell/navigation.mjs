// The back stack of the shell: locations {ecran, moduleId}, oldest first, at most 40.

export const TAILLE_PILE = 40;

/** Two locations are equal when their screen and module (absent counts as empty) are. */
export function memeLieu(a, b) {
  return a.ecran === b.ecran && (a.moduleId ?? '') === (b.moduleId ?? '');
}

/** The stack after leaving `actuel` for `cible`: `actuel` is pushed unless it is the target. */
export function empiler(pile, actuel, cible) {
  if (memeLieu(actuel, cible)) return pile;
  const suivante = [...pile, actuel];
  return suivante.length > TAILLE_PILE ? suivante.slice(suivante.length - TAILLE_PILE) : suivante;
}

/**
 * The back request once dialogs and panels had their turn: the destination and the stack left,
 * or null when nothing happens (on `accueil` with an empty stack).
 */
export function depiler(pile, actuel) {
  if (pile.length > 0) return { destination: pile[pile.length - 1], pile: pile.slice(0, -1) };
  if (actuel.ecran !== 'accueil') return { destination: { ecran: 'accueil' }, pile: [] };
  return null;
}
