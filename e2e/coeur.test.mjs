// The WebAssembly core gives the same answers as the native one: the reference cases played in
// node and in a page of headless Chromium.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

import { chiffresDesExemples, jouerCas } from './commun/cas-coeur.mjs';
import { chargerCoeurNode as chargerCoeur } from './commun/coeur-node.mjs';
import { lancerChromium } from './commun/navigateur.mjs';

const racine = resolve(fileURLToPath(new URL('..', import.meta.url)));
const fichierDesCas = JSON.parse(readFileSync(join(racine, 'tests/cas/coeur.json'), 'utf8'));

test('le cœur WebAssembly joue les cas de référence dans node', async () => {
  const coeur = await chargerCoeur();
  const ecarts = jouerCas(coeur, fichierDesCas).filter((r) => r.ecart);
  assert.deepEqual(ecarts, []);
  assert.deepEqual(chiffresDesExemples(coeur), fichierDesCas.chiffresDesExemples);
});

test('le cœur WebAssembly ne laisse passer aucune exception pour une entrée hostile', async () => {
  const coeur = await chargerCoeur();
  for (const [nom, args] of [
    ['calculerChamps', '{"module": "module1", "valeurs": {"quantite": 1e308, "prix_unitaire": 1e308}}'],
    ['evaluerIndicateurs', '{"module": "module1", "fiches": [' + '{},'.repeat(5000) + '{}]}'],
    ['formaterMontant', '{"valeur": "' + '9'.repeat(400) + '"}'],
    ['cleAffichage', '{"fiche": ' + '['.repeat(100) + ']'.repeat(100) + '}'],
    ['catalogue', '\u0000'],
    ['', ''],
  ]) {
    const resultat = JSON.parse(coeur.appeler(nom, args));
    assert.equal(typeof resultat.ok, 'boolean', `${nom} ${args.slice(0, 40)}`);
  }
});

const typesMime = { '.html': 'text/html; charset=utf-8', '.mjs': 'text/javascript', '.js': 'text/javascript',
  '.json': 'application/json', '.wasm': 'application/wasm' };

//! A static server over the repository, on loopback only, for the page test.
function servirLeDepot() {
  const serveur = createServer((requete, reponse) => {
    const chemin = normalize(join(racine, decodeURIComponent(new URL(requete.url, 'http://x').pathname)));
    if (!chemin.startsWith(racine + sep)) return reponse.writeHead(404).end();
    try {
      const contenu = readFileSync(chemin);
      reponse.writeHead(200, { 'Content-Type': typesMime[extname(chemin)] ?? 'application/octet-stream' });
      reponse.end(contenu);
    } catch {
      reponse.writeHead(404).end();
    }
  });
  return new Promise((ok) => serveur.listen(0, '127.0.0.1', () => ok(serveur)));
}

test('le cœur WebAssembly joue les mêmes cas dans une page de Chromium', async () => {
  const serveur = await servirLeDepot();
  let navigateur;
  try {
    navigateur = await lancerChromium();
    const page = await navigateur.newPage();
    await page.goto(`http://127.0.0.1:${serveur.address().port}/e2e/pages/coeur.html`);
    await page.waitForFunction(() => window.resultatCoeur !== undefined, null, { timeout: 30000 });
    const resultat = await page.evaluate(() => window.resultatCoeur);
    assert.equal(resultat.erreur, undefined);
    assert.deepEqual(resultat.cas.filter((r) => r.ecart), []);
    assert.equal(resultat.cas.length, fichierDesCas.cas.length);
    assert.deepEqual(resultat.chiffres, fichierDesCas.chiffresDesExemples);
  } finally {
    await navigateur?.close();
    serveur.close();
  }
});
