// The WebAssembly core loaded in node, as the pages load it but with its bytes handed over: node
// cannot fetch the .wasm by path.

import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = resolve(fileURLToPath(new URL('../..', import.meta.url)));

export async function chargerCoeurNode() {
  const { default: creerCoeur } = await import(join(racine, 'build/wasm/coeur.mjs'));
  return creerCoeur({ wasmBinary: readFileSync(join(racine, 'build/wasm/coeur.wasm')) });
}

/** An operation called as a page calls it: named arguments in, the parsed result out. */
export function appelerCoeur(coeur, nom, args = {}) {
  return JSON.parse(coeur.appeler(nom, JSON.stringify(args)));
}
