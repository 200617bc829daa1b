// The interface's two clients are generated from the tables of operations and commands. The
// committed files must be what the generator writes today, and every view must call the core and
// the host through them: an operation renamed or removed then fails here, not in a user's hands.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const racine = resolve(fileURLToPath(new URL('..', import.meta.url)));
const generateur = join(racine, 'build/core/tavrin-doc-operations');
const programme = join(racine, 'build/tavrin');
const REGENERER = 'Régénérer : cmake --build build --target fichiers-generes';

const CLIENTS = {
  coeur: { fichier: 'ui/clients/operations-coeur.mjs', transport: 'ui/clients/coeur.mjs' },
  hote: { fichier: 'ui/clients/commandes-hote.mjs', transport: 'ui/clients/hote.mjs' },
};

const lire = (chemin) => readFileSync(join(racine, chemin), 'utf8');

function clientHote(table) {
  return spawnSync(generateur, ['--client-hote', '-', '-'], { input: table, encoding: 'utf8' });
}

function exportations(texte) {
  return new Set([...texte.matchAll(/^export function (\w+)\(/gm)].map((m) => m[1]));
}

function fichiersDe(dossier) {
  return readdirSync(join(racine, dossier), { withFileTypes: true }).flatMap((e) => {
    const chemin = `${dossier}/${e.name}`;
    if (e.isDirectory()) return fichiersDe(chemin);
    return e.name.endsWith('.mjs') ? [chemin] : [];
  });
}

test('les clients générés sont ceux que les tables donnent aujourd\'hui', () => {
  const coeur = execFileSync(generateur, ['--client-coeur', '-'], { encoding: 'utf8' });
  assert.equal(lire(CLIENTS.coeur.fichier), coeur, REGENERER);
  const hote = clientHote(execFileSync(programme, ['--table-commandes'], { encoding: 'utf8' }));
  assert.equal(hote.status, 0, hote.stderr);
  assert.equal(lire(CLIENTS.hote.fichier), hote.stdout, REGENERER);
  const wifi = spawnSync(generateur, ['--client-wifi', '-', '-'], {
    input: execFileSync(programme, ['--table-routes-wifi'], { encoding: 'utf8' }), encoding: 'utf8',
  });
  assert.equal(wifi.status, 0, wifi.stderr);
  assert.equal(lire('ui/clients/routes-wifi.mjs'), wifi.stdout, REGENERER);
});

test('le générateur refuse une table qui ne ferait pas un client JavaScript', () => {
  const commande = (nom, extra = {}) => JSON.stringify({ commandes: [{ nom, description: 'd', acces: 'libre', resultat: '{ok}', arguments: [], ...extra }] });
  for (const [cas, table, message] of [
    ['mot réservé', commande('delete'), /Nom impossible en JavaScript : « delete »/],
    ['nom avec un tiret', commande('lire-fiche'), /Nom impossible en JavaScript/],
    ['nom vide', commande(''), /Nom impossible en JavaScript/],
    ['nom interdit en mode strict', commande('eval'), /Nom impossible en JavaScript : « eval »/],
    ['argument qui fermerait le commentaire',
      commande('lire', { arguments: [{ nom: 'x */ globalThis.pwn=1; /*', type: 'texte', obligatoire: true, role: 'r' }] }),
      /Nom d'argument impossible en JavaScript/],
    ['nom en double', JSON.stringify({ commandes: [JSON.parse(commande('a')).commandes[0], JSON.parse(commande('a')).commandes[0]] }), /déclaré deux fois : « a »/],
    ['pas du JSON', '{"commandes": [', /n'est pas un objet JSON/],
    ['table vide', '{"commandes": []}', /vide/],
  ]) {
    const resultat = clientHote(table);
    assert.notEqual(resultat.status, 0, cas);
    assert.match(resultat.stderr, message, cas);
  }
  // A description cannot end the comment it is written in and put code in the file.
  const echappe = clientHote(commande('lire', { description: 'fin */ alert(1) /*' }));
  assert.equal(echappe.status, 0, echappe.stderr);
  assert.match(echappe.stdout, /fin \*\\\/ alert\(1\) \/\*/);
  assert.equal(echappe.stdout.match(/\*\//g).length, 1);
});

test('chaque vue appelle le cœur et l\'hôte par les fonctions générées, et seulement par elles', () => {
  const noms = Object.fromEntries(Object.entries(CLIENTS).map(([k, c]) => [k, exportations(lire(c.fichier))]));
  assert.ok(noms.coeur.has('formaterMontant') && noms.hote.has('vue_liste'));
  const fautes = [];
  for (const fichier of fichiersDe('ui').filter((f) => !f.startsWith('ui/clients/'))) {
    const texte = lire(fichier);
    for (const m of texte.matchAll(/import\s+(\{[^}]*\}|\*\s+as\s+\w+)\s+from\s+'([^']+)'/g)) {
      const cible = relative(racine, resolve(join(racine, fichier, '..'), m[2]));
      const client = Object.entries(CLIENTS).find(([, c]) => c.fichier === cible)?.[0];
      const transport = Object.values(CLIENTS).some((c) => c.transport === cible);
      const importes = m[1].startsWith('{') ? m[1].slice(1, -1).split(',').map((n) => n.trim().split(/\s+as\s+/)[0]).filter(Boolean) : [];
      if (transport) {
        // The transports carry calls by name: a view naming an operation itself escapes the tables.
        for (const nom of importes) {
          if (/^(appeler|appelerSansRejet|commande|commandeSansRejet)$/.test(nom)) fautes.push(`${fichier} : ${nom} importé de ${cible}`);
        }
        continue;
      }
      if (!client) continue;
      for (const nom of importes) if (!noms[client].has(nom)) fautes.push(`${fichier} : ${nom} n'existe pas dans ${cible}`);
      const alias = m[1].match(/^\*\s+as\s+(\w+)$/)?.[1];
      if (!alias) continue;
      for (const u of texte.matchAll(new RegExp(`(?<![\\w$./-])${alias}\\.(\\w+)`, 'g'))) {
        if (!noms[client].has(u[1])) fautes.push(`${fichier} : ${alias}.${u[1]} n'existe pas dans ${cible}`);
      }
    }
  }
  assert.deepEqual(fautes, []);
});

test('aucun module de l\'interface ne s\'importe lui-même par un détour', () => {
  const dependances = new Map();
  for (const fichier of fichiersDe('ui')) {
    const texte = lire(fichier);
    const cibles = [...texte.matchAll(/^\s*(?:import|export)\s[^'"]*?from\s+'(\.[^']+)'|^\s*import\s+'(\.[^']+)'/gm)]
      .map((m) => relative(racine, resolve(racine, dirname(fichier), m[1] ?? m[2])));
    dependances.set(fichier, cibles);
  }
  const cercles = [];
  const etats = new Map();  // 1: on the path being walked, 2: done
  const visiter = (fichier, chemin) => {
    etats.set(fichier, 1);
    chemin.push(fichier);
    for (const cible of dependances.get(fichier) ?? []) {
      if (etats.get(cible) === 1) cercles.push([...chemin.slice(chemin.indexOf(cible)), cible].join(' → '));
      else if (!etats.has(cible)) visiter(cible, chemin);
    }
    chemin.pop();
    etats.set(fichier, 2);
  };
  for (const fichier of dependances.keys()) if (!etats.has(fichier)) visiter(fichier, []);
  assert.deepEqual(cercles, []);
});
