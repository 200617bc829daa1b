// The desktop window under a virtual display: it opens on the interface, is 1200 × 800 at start,
// asks the window manager never to make it smaller than 360 × 560, and a screenshot is kept in
// build/e2e-sortie/ for a look.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { programme } from './commun/tavrin.mjs';

const executer = promisify(execFile);
const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
const attendre = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function reessayer(action, essais = 60) {
  for (let i = 0; ; i++) {
    try {
      return await action();
    } catch (e) {
      if (i >= essais) throw e;
      await attendre(250);
    }
  }
}

test('la fenêtre s\'ouvre sur l\'interface et garde sa taille minimale', { timeout: 60000 }, async () => {
  const affichage = `:${90 + (process.pid % 100)}`;
  const xvfb = spawn('Xvfb', [affichage, '-screen', '0', '1400x900x24', '-nolisten', 'tcp'], { stdio: 'ignore' });
  const donnees = mkdtempSync(join(tmpdir(), 'tavrin-fenetre-'));
  const env = { ...process.env, DISPLAY: affichage, XDG_DATA_HOME: donnees, HOME: donnees };
  let tavrin;
  try {
    await reessayer(() => executer('xdpyinfo', [], { env }).catch(() => executer('xprop', ['-root'], { env })));
    tavrin = spawn(programme, [], { env, stdio: 'ignore' });
    const { stdout } = await reessayer(() => executer('xdotool', ['search', '--name', '^TAVRIN Blanvello Pro$'], { env }));
    const fenetre = stdout.trim().split('\n')[0];

    const indications = (await executer('xprop', ['-id', fenetre, 'WM_NORMAL_HINTS'], { env })).stdout;
    assert.match(indications, /minimum size: 360 by 560/);
    const infos = (await executer('xwininfo', ['-id', fenetre], { env })).stdout;
    assert.match(infos, /Width: 1200/);
    assert.match(infos, /Height: 800/);

    await attendre(4000);  // the page loads the core and asks the host before it is photographed
    mkdirSync(sortie, { recursive: true });
    await executer('import', ['-window', 'root', join(sortie, 'fenetre-1200x800.png')], { env });
  } finally {
    tavrin?.kill('SIGTERM');
    xvfb.kill('SIGTERM');
    rmSync(donnees, { recursive: true, force: true });
  }
});
