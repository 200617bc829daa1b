// The cross-built Windows program under wine: started without a window, it creates the owner,
// unlocks, loads the samples, verifies the journal and writes a PDF that pdftotext reads back;
// a close request stops it cleanly. Then the installer installs and uninstalls silently.
// Run by the test command after scripts/windows: xvfb-run -a node --test tests/windows/

import { execFileSync, spawn } from 'node:child_process';
import { closeSync, existsSync, mkdtempSync, openSync, readFileSync, readdirSync, rmSync } from 'node:fs';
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

// Each test has a wine prefix of its own, and a home folder that wine's user folders lead to: the
// program's data and documents land in a fresh place, as on a new PC. Wine makes windows only on
// a display: the test command runs this file under Xvfb (the program's hidden window receives the
// close request).
const environnementWine = { ...process.env, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=' };
assert.ok(process.env.DISPLAY, 'Un écran est nécessaire : xvfb-run -a node --test tests/windows/');

function nouveauPc(essai = 1) {
  const base = mkdtempSync(join(tmpdir(), 'tavrin-windows-'));
  const env = { ...environnementWine, WINEPREFIX: join(base, 'wine'), HOME: base };
  try {
    execFileSync('wineboot', ['-i'], { env, stdio: 'ignore', timeout: 180000 });
  } catch (e) {
    // A prefix made while the previous test's wine server still shuts down can fail at once: a
    // fresh one, after a pause, before the test fails.
    if (essai > 1) throw e;
    Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 2000);
    return nouveauPc(essai + 1);
  }
  const utilisateur = readdirSync(join(base, 'wine/drive_c/users')).find((u) => u !== 'Public');
  return { base, env, profil: join(base, 'wine/drive_c/users', utilisateur) };
}

/** A path the program wrote, as Linux reaches it: C: is the prefix's drive_c, Z: the root. */
function cheminLinux(env, chemin) {
  const [lecteur, ...reste] = chemin.split('\\');
  const racineLecteur = lecteur.toUpperCase() === 'C:' ? join(env.WINEPREFIX, 'drive_c') : '/';
  return join(racineLecteur, ...reste);
}

async function lancer(env, base) {
  // Its output goes to a file: wine writes nothing into the socket pair that node gives a child.
  const journal = join(base, 'sortie.txt');
  const sortieFichier = openSync(journal, 'w');
  const processus = spawn('wine', [programme, '--sans-fenetre'], { env, stdio: ['ignore', sortieFichier, sortieFichier] });
  closeSync(sortieFichier);
  const adresse = await new Promise((ok, echec) => {
    const debut = Date.now();
    const lire = () => {
      const sortie = readFileSync(journal, 'utf8');
      const trouve = sortie.match(/TAVRIN Blanvello Pro : (http:\/\/127\.0\.0\.1:\d+\/#jeton=[0-9a-f]{64})/);
      if (trouve) return ok(trouve[1]);
      if (processus.exitCode !== null) return echec(new Error(`tavrin.exe s'est arrêté (${processus.exitCode}) : ${sortie}`));
      if (Date.now() - debut > 120000) {
        processus.kill('SIGKILL');
        return echec(new Error(`tavrin.exe n'a pas démarré : ${sortie}`));
      }
      setTimeout(lire, 200);
    };
    lire();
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

test('tavrin.exe sous wine : propriétaire, exemples, journal, PDF, arrêt sur demande de fermeture', { timeout: 400000 }, async () => {
  const { base, env, profil } = nouveauPc();
  const { processus, commande, port } = await lancer(env, base);
  const fin = new Promise((ok) => processus.once('exit', ok));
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
    const fichier = cheminLinux(env, chemin);
    // %USERPROFILE%\Documents, and the data in %LOCALAPPDATA%\TAVRIN\com.tavrin.blanvello.
    assert.match(chemin, /^C:\\users\\[^\\]+\\Documents\\/i);
    assert.ok(existsSync(join(profil, 'AppData/Local/TAVRIN/com.tavrin.blanvello')));
    const texte = execFileSync('pdftotext', ['-layout', fichier, '-'], { encoding: 'utf8' });
    assert.match(texte, /Pressing Étoile/);
    assert.match(texte, new RegExp(module.objetCentral, 'i'));
  } catch (e) {
    processus.kill('SIGKILL');
    throw e;
  }
  // A close request, as Windows sends at the end of a session or taskkill without /F.
  execFileSync('wine', ['taskkill', '/im', 'tavrin.exe'], { env, stdio: 'ignore' });
  assert.equal(await fin, 0);
  rmSync(base, { recursive: true, force: true });
});

test('installateur sous wine : installation et désinstallation silencieuses, données gardées', { timeout: 400000 }, async () => {
  const { base, env, profil } = nouveauPc();
  const donnees = join(profil, 'AppData/Local/TAVRIN/com.tavrin.blanvello');
  execFileSync('wine', [installateur, '/S'], { env, stdio: 'ignore' });
  const dossier = join(profil, 'AppData/Local/Programs/TAVRIN Blanvello Pro');
  assert.ok(existsSync(join(dossier, 'tavrin.exe')));
  assert.ok(existsSync(join(dossier, 'desinstaller.exe')));
  execFileSync('wine', [join(dossier, 'tavrin.exe'), '--version'], { env, stdio: 'ignore' });
  execFileSync('mkdir', ['-p', donnees]);
  // The uninstaller copies itself to the temporary folder and goes on from there: its end is seen
  // when the program is gone.
  execFileSync('wine', [join(dossier, 'desinstaller.exe'), '/S'], { env, stdio: 'ignore' });
  for (let i = 0; i < 300 && existsSync(join(dossier, 'tavrin.exe')); i++) await new Promise((ok) => setTimeout(ok, 200));
  assert.ok(!existsSync(join(dossier, 'tavrin.exe')));
  assert.ok(existsSync(donnees));
  rmSync(base, { recursive: true, force: true });
});
