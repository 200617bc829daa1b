// The shell's back stack, on its own.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { depiler, empiler, TAILLE_PILE } from '../ui/shell/navigation.mjs';

const accueil = { ecran: 'accueil' };

test('retour sur l\'accueil à pile vide ne fait rien ; ailleurs il mène à l\'accueil', () => {
  assert.equal(depiler([], accueil), null);
  assert.deepEqual(depiler([], { ecran: 'aide' }), { destination: accueil, pile: [] });
  assert.deepEqual(depiler([accueil, { ecran: 'aide' }], { ecran: 'apropos' }), { destination: { ecran: 'aide' }, pile: [accueil] });
});

test('ouvrir l\'écran ou le module déjà courant n\'empile rien', () => {
  const module1 = { ecran: 'module', moduleId: 'module1' };
  assert.deepEqual(empiler([accueil], module1, { ecran: 'module', moduleId: 'module1' }), [accueil]);
  assert.deepEqual(empiler([], { ecran: 'aide', moduleId: '' }, { ecran: 'aide' }), []);
  assert.deepEqual(empiler([], module1, { ecran: 'module', moduleId: 'module2' }), [module1]);
});

test('après 41 empilements la pile garde les 40 plus récents', () => {
  let pile = [];
  for (let i = 0; i < 41; i++) pile = empiler(pile, { ecran: 'module', moduleId: `m${i}` }, { ecran: 'aide' });
  assert.equal(pile.length, TAILLE_PILE);
  assert.equal(pile[0].moduleId, 'm1');
  assert.equal(pile[39].moduleId, 'm40');
});
