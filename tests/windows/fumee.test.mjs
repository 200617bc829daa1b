// The cross-built Windows program under wine: started without a window, it creates the owner,
// unlocks, loads the samples, verifies the journal and writes a PDF that pdftotext reads back;
// a close request stops it cleanly. Then the installer installs and uninstalls silently.
// Run by the test command after scripts/windows: node --test tests/windows/

import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import test from 'node:test';
import assert from 'node:assert/strict';

import { appelerCoeur, chargerCoeurNode } from '../../e2e/commun/coeur-node.mjs';

const racine = resolve(fileURLToPath(new URL('../..', import.meta.url)));
const windows = join(racine, 'build/windows');
const programme = join(windows, 'tavrin.exe');
const installateur = join(windows, 'TAVRIN-Blanvello-Pro-1.0.1-setup.exe');

// One wine prefix for the runs, kept with the build; each test has its own user folders in it.
const environnementWine = {
  ...process.env,
  WINEPREFIX: join(windows, 'wine'),
  WINEDEBUG: '-all',
  WINEDLLOVERRIDES: 'mscoree,mshtml=',
};
delete environnementWine.DISPLAY;
delete environnementWine.WAYLAND_DISPLAY;

/** A Linux folder as the program sees it: wine's Z: drive is the root. */
const cheminWindows = (chemin) => `Z:${chemin.replaceAll('/', '\\')}`;
const cheminLinux = (chemin) => chemin.replace(/^[zZ]:/, '').replaceAll('\\', '/');

function dossiersUtilisateur() {
  const base = mkdtempSync(join(tmpdir(), 'tavrin-windows-'));
  for (const d of ['local', 'profil/Documents']) mkdirSync(join(base, d), { recursive: true });
  return {
    base,
    env: { ...environnementWine, LOCALAPPDATA: cheminWindows(join(base, 'local')), USERPROFILE: cheminWindows(join(base, 'profil')) },
  };
}

async function lancer(env) {
  const processus = spawn('wine', [programme, '--sans-fenetre'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let sortie = '';
  const adresse = await new Promise((ok, echec) => {
    const delai = setTimeout(() => echec(new Error(`tavrin.exe n'a pas démarré : ${sortie}`)), 120000);
    processus.stdout.on('data', (morceau) => {
      sortie += morceau;
      const trouve = sortie.match(/TAVRIN Blanvello Pro : (http:\/\/127\.0\.0\.1:\d+\/#jeton=[0-9a-f]{64})/);
      if (trouve) {
        clearTimeout(delai);
        ok(trouve[1]);
      }
    });
    processus.stderr.on('data', (morceau) => { sortie += morceau; });
    processus.on('exit', (code) => echec(new Error(`tavrin.exe s'est arrêté (${code}) : ${sortie}`)));
  });
  const url = new URL(adresse);
  const jeton = url.hash.replace('#jeton=', '');
  const commande = async (nom, args = {}) => {
    const reponse = await fetch(`http://127.0.0.1:${url.port}/hote/${nom}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Tavrin-Jeton': jeton },
      body: JSON.stringify(args),
    });
    const corps = await reponse.json();
    assert.equal(corps.ok, true, `${nom} : ${corps.erreur}`);
    return corps;
  };
  return { processus, commande, port: url.port };
}

test('tavrin.exe sous wine : propriétaire, exemples, journal, PDF, arrêt sur demande de fermeture', { timeout: 300000 }, async () => {
  const { base, env } = dossiersUtilisateur();
  const { processus, commande, port } = await lancer(env);
  try {
    await commande('creer_proprietaire', { identifiant: 'Awa', pin: '123456', structure: { nomOrganisme: 'Pressing Étoile' } });
    await commande('verrouiller');
    const { compte } = await commande('deverrouiller', { identifiant: 'Awa', pin: '123456' });
    assert.equal(compte.identifiant, 'Awa');
    await commande('generer_exemples');
    const journal = await commande('verifier_journal');
    assert.equal(journal.intact, true);
    assert.ok(journal.total > 0);

    // The interface's files come out of the program's own table.
    const page = await fetch(`http://127.0.0.1:${port}/`);
    assert.equal(page.status, 200);
    assert.match(await page.text(), /<html/i);

    const coeur = await chargerCoeurNode();
    const module = appelerCoeur(coeur, 'catalogue').modules[0];
    const { structure } = await commande('lire_structure');
    const { document } = appelerCoeur(coeur, 'decrireDocument', {
      module: module.id, fiches: [{ ...module.exemples[0], id: 'fiche-essai' }], titre: module.objetCentral,
      orientation: 'portrait', typeDocument: 'fiche', structure, aujourdhui: '14/12/2026',
    });
    const { chemin } = await commande('exporter_pdf', { document, nomFichier: 'essai-windows' });
    const fichier = cheminLinux(chemin);
    assert.ok(fichier.startsWith(join(base, 'profil/Documents')), chemin);
    const texte = execFileSync('pdftotext', ['-layout', fichier, '-'], { encoding: 'utf8' });
    assert.match(texte, /Pressing Étoile/);
    assert.match(texte, new RegExp(module.objetCentral, 'i'));

    // Data in %LOCALAPPDATA%\TAVRIN\com.tavrin.blanvello.
    assert.ok(existsSync(join(base, 'local/TAVRIN/com.tavrin.blanvello')));
  } finally {
    // A close request, as Windows sends at the end of a session or taskkill without /F.
    const fin = new Promise((ok) => (processus.exitCode !== null ? ok(processus.exitCode) : processus.once('exit', ok)));
    execFileSync('wine', ['taskkill', '/im', 'tavrin.exe'], { env, stdio: 'ignore' });
    assert.equal(await fin, 0);
    rmSync(base, { recursive: true, force: true });
  }
});

test('installateur sous wine : installation et désinstallation silencieuses', { timeout: 300000 }, () => {
  const { base, env } = dossiersUtilisateur();
  try {
    execFileSync('wine', [installateur, '/S'], { env, stdio: 'ignore' });
    const dossier = join(base, 'local/Programs/TAVRIN Blanvello Pro');
    assert.ok(existsSync(join(dossier, 'tavrin.exe')));
    assert.ok(existsSync(join(dossier, 'desinstaller.exe')));
    // _? keeps the uninstaller in place, so that the run is over when the command returns.
    execFileSync('wine', [join(dossier, 'desinstaller.exe'), '/S', `_?=${cheminWindows(dossier)}`], { env, stdio: 'ignore' });
    assert.ok(!existsSync(join(dossier, 'tavrin.exe')));
  } finally {
    rmSync(base, { recursive: true, force: true });
  }
});
