// The real program, started as a user would: its start-up line, its page in headless Chromium
// reaching both the WebAssembly core and a host command, and one program per data folder.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { avecTavrin, lancerTavrin, programme } from './commun/tavrin.mjs';

const racine = resolve(fileURLToPath(new URL('..', import.meta.url)));

test('la page du programme atteint le cœur WebAssembly et une commande de l\'hôte', async () => {
  await avecTavrin(async ({ page }) => {
    await page.waitForFunction(() => document.documentElement.dataset.hote, null, { timeout: 20000 });
    assert.equal(await page.evaluate(() => document.documentElement.dataset.coeur), 'pret');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.hote), 'pret');
    // A new data folder: the host says there is no account, the first-start form opens.
    await page.waitForSelector('#premier-demarrage');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.vue), 'premier-demarrage');
    // The token left the address bar for session storage.
    assert.equal(new URL(page.url()).hash, '');
  });
});

test('une page d\'une autre origine ne peut pas appeler le pont', async () => {
  await avecTavrin(async ({ page, tavrin }) => {
    const statut = await page.evaluate(async ([port, jeton]) => {
      try {
        const r = await fetch(`http://127.0.0.1:${port}/hote/etat_demarrage`, {
          method: 'POST', headers: { 'X-Tavrin-Jeton': jeton }, body: '{}',
        });
        return r.status;
      } catch {
        return 'bloque';
      }
    }, [tavrin.port, tavrin.jeton]);
    assert.notEqual(statut, 200);
  }, { adresse: () => 'about:blank' });
});

test('un second démarrage sur le même dossier renvoie au premier, un autre dossier démarre à côté', async () => {
  const premier = await lancerTavrin();
  const autre = await lancerTavrin();
  try {
    assert.notEqual(autre.port, premier.port);
    const { stdout } = await promisify(execFile)(programme, [], {
      env: { ...process.env, XDG_DATA_HOME: premier.donnees, HOME: premier.donnees, DISPLAY: '' },
    });
    assert.match(stdout, new RegExp(`est déjà ouvert : http://127\\.0\\.0\\.1:${premier.port}/`));
  } finally {
    await premier.arreter();
    await autre.arreter();
  }
});

test('un démarrage impossible le dit sur la sortie d\'erreur et rend un statut non nul', async () => {
  const dossier = mkdtempSync(join(tmpdir(), 'tavrin-e2e-'));
  writeFileSync(join(dossier, 'TAVRIN'), 'un fichier là où le dossier de données devrait être');
  try {
    await promisify(execFile)(programme, [], { env: { ...process.env, XDG_DATA_HOME: dossier, DISPLAY: '' } });
    assert.fail('le programme aurait dû échouer');
  } catch (e) {
    assert.notEqual(e.code, 0);
    assert.match(e.stderr, /^Erreur au démarrage de l'application TAVRIN/);
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
});

test('le programme dit sa version et son usage', async () => {
  const executer = promisify(execFile);
  // The name and version the project declares, written nowhere else.
  const projet = readFileSync(join(racine, 'CMakeLists.txt'), 'utf8').match(/^project\(tavrin VERSION ([\d.]+) DESCRIPTION "([^"]+)"/m);
  assert.equal((await executer(programme, ['--version'])).stdout, `${projet[2]} ${projet[1]}\n`);
  assert.match((await executer(programme, ['--help'])).stdout, /Usage : tavrin/);
});
