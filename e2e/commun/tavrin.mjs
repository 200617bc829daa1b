// Starts the real tavrin program on a fresh data folder, without a display, and reads the address
// it prints at start-up.

import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';

import { lancerChromium } from './navigateur.mjs';

const racine = resolve(fileURLToPath(new URL('../..', import.meta.url)));
// TAVRIN_PROGRAMME: another build of the program, to measure two builds side by side.
export const programme = process.env.TAVRIN_PROGRAMME ?? join(racine, 'build/tavrin');
const sortieEchecs = join(racine, 'build/e2e-sortie');

export async function lancerTavrin({ dossier, env: autres = {} } = {}) {
  const donnees = dossier ?? mkdtempSync(join(tmpdir(), 'tavrin-e2e-'));
  // `autres`: more of the program's environment (a PATH whose xdg-open records instead of opening).
  const env = { ...process.env, XDG_DATA_HOME: donnees, HOME: donnees, ...autres };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const processus = spawn(programme, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let sortie = '';
  const adresse = await new Promise((ok, echec) => {
    const delai = setTimeout(() => echec(new Error(`tavrin n'a pas démarré : ${sortie}`)), 15000);
    processus.stdout.on('data', (morceau) => {
      sortie += morceau;
      const trouve = sortie.match(/^TAVRIN Blanvello Pro : (http:\/\/127\.0\.0\.1:(\d+)\/#jeton=([0-9a-f]{64}))$/m);
      if (trouve) {
        clearTimeout(delai);
        ok(trouve[1]);
      }
    });
    processus.stderr.on('data', (morceau) => { sortie += morceau; });
    processus.on('exit', (code) => echec(new Error(`tavrin s'est arrêté (${code}) : ${sortie}`)));
  });
  const url = new URL(adresse);
  return {
    adresse,
    port: Number(url.port),
    jeton: url.hash.replace('#jeton=', ''),
    donnees,
    async arreter() {
      if (processus.exitCode === null) {
        const fin = new Promise((ok) => processus.once('exit', ok));
        processus.kill('SIGTERM');
        await fin;
      }
      if (!dossier) rmSync(donnees, { recursive: true, force: true });
    },
  };
}

/**
 * A program on a fresh data folder, a browser and one page on the program's address; the action
 * runs, the page must have thrown nothing, and everything is closed at the end.
 */
export async function avecTavrin(action, options = {}) {
  const tavrin = await lancerTavrin({ dossier: options.dossierDonnees, env: options.env });
  const navigateur = await lancerChromium();
  const erreurs = [];
  try {
    // options.contexte: more of the browser context (a touch screen, for one).
    const contexte = await navigateur.newContext({ viewport: options.viewport ?? { width: 1280, height: 800 }, ...options.contexte });
    const page = await contexte.newPage();
    page.on('pageerror', (e) => erreurs.push(String(e)));
    if (options.horloge) await page.clock.install();
    await page.goto(options.adresse?.(tavrin) ?? tavrin.adresse);
    try {
      await action({ page, contexte, navigateur, tavrin });
    } catch (e) {
      // What the page showed when it failed, for the test output folder.
      const nom = `echec-${Date.now()}.png`;
      mkdirSync(sortieEchecs, { recursive: true });
      await page.screenshot({ path: join(sortieEchecs, nom), fullPage: true }).catch(() => {});
      e.message += ` (capture : build/e2e-sortie/${nom}; erreurs de la page : ${erreurs.join(' | ') || 'aucune'})`;
      throw e;
    }
    assert.deepEqual(erreurs, []);
  } finally {
    await navigateur.close();
    await tavrin.arreter();
  }
}

/** The first start as the owner goes through it: identifiant, PIN, and the dashboard. */
export async function creerProprietaire(page, { identifiant = 'Awa', pin = '123456' } = {}) {
  await page.waitForSelector('#premier-demarrage');
  await page.fill('input[name=identifiant]', identifiant);
  await page.fill('input[name=pin]', pin);
  await page.click('button:has-text("Créer le compte et démarrer")');
  await page.waitForSelector('.accueil');
}
