// Data safety and exchange on real tavrin programs: the encrypted backup from the settings screen
// (passphrase dialog in both modes, restore of the saved file), synchronisation packages between two
// programs on two data folders with the conflict dialog, and the audit journal screen with an entry
// altered behind the program's back. Screenshots go to build/e2e-sortie/.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, readdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { lancerChromium } from './commun/navigateur.mjs';
import { avecTavrin, creerProprietaire, lancerTavrin } from './commun/tavrin.mjs';
import { commande } from './commun/hote.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

async function attendreTexte(page, selecteur, texte) {
  await page.waitForFunction(([s, t]) => document.querySelector(s)?.textContent === t, [selecteur, texte]);
}

const cheminDuMessage = (message) => message.slice(message.indexOf('Fichier enregistré dans : ') + 'Fichier enregistré dans : '.length);

test('sauvegarde chiffrée : phrase trop courte, export, phrase fausse, restauration', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await page.click('#charger-exemples');
    await page.waitForFunction(() => document.getElementById('total-enregistrements')?.textContent === '31');
    await page.click('.en-tete [aria-label="Paramètres"]');
    await page.waitForSelector('.parametres');

    await page.click('#exporter-sauvegarde');
    await page.waitForSelector('.dialogue-phrase');
    assert.equal(await page.textContent('.dialogue-phrase h2'), 'Exporter une sauvegarde chiffrée');
    assert.equal(await page.textContent('.dialogue-phrase p.muted'),
      'La sauvegarde est chiffrée par votre phrase secrète : sans elle, personne ne peut la lire ni la restaurer. Conservez-la soigneusement.');
    assert.equal(await page.getAttribute('input[name=phrase]', 'placeholder'), '6 caractères minimum');
    assert.equal(await page.getAttribute('input[name=phrase]', 'type'), 'password');
    await page.fill('input[name=phrase]', 'abcde');
    await page.click('button:has-text("Chiffrer et enregistrer")');
    await attendreTexte(page, '.dialogue-phrase [role=alert]', 'La phrase secrète doit contenir au moins 6 caractères.');
    await page.screenshot({ path: join(sortie, 'sauvegarde-phrase.png') });
    await page.fill('input[name=phrase]', 'abcdef');  // typing clears the error
    assert.equal(await page.locator('.dialogue-phrase [role=alert]').count(), 0);
    await page.click('button:has-text("Chiffrer et enregistrer")');
    await page.waitForSelector('.dialogue-phrase', { state: 'detached' });
    const message = await page.textContent('.message-parametres span');
    assert.match(message, /^Sauvegarde chiffrée AES-256-GCM créée\. Fichier enregistré dans : .*blv-sauvegarde-\d+\.tavrin\.json$/);
    const fichier = cheminDuMessage(message);

    await commande(page, 'effacer_exemples');
    await page.setInputFiles('input[aria-label="Restaurer sauvegarde"]', fichier);
    await page.waitForSelector('.dialogue-phrase');
    assert.equal(await page.textContent('.dialogue-phrase h2'), 'Restaurer une sauvegarde chiffrée');
    await page.fill('input[name=phrase]', 'abcdeF');
    await page.click('button:has-text("Déchiffrer et restaurer")');
    await attendreTexte(page, '.dialogue-phrase [role=alert]', 'Phrase secrète incorrecte ou fichier de sauvegarde invalide.');
    await page.fill('input[name=phrase]', 'abcdef');
    await page.click('button:has-text("Déchiffrer et restaurer")');
    await attendreTexte(page, '.message-parametres span', 'Sauvegarde restaurée : 7 module(s), 31 fiche(s).');
    await page.screenshot({ path: join(sortie, 'sauvegarde-restauree.png') });
    assert.deepEqual((await commande(page, 'compter_fiches')).data.nombres,
      { module1: 3, module2: 3, module3: 3, module4: 3, module5: 3, module6: 16, module7: 0 });
    const [derniere] = (await commande(page, 'lire_journal', { limite: 1 })).data.entrees;
    assert.equal(derniere.action, 'RESTAURATION_SAUVEGARDE');
    assert.equal(derniere.details, 'tables=7;lignes=31');

    // Escape closes the dialog without a word.
    await page.click('#exporter-sauvegarde');
    await page.waitForSelector('.dialogue-phrase');
    await page.keyboard.press('Escape');
    await page.waitForSelector('.dialogue-phrase', { state: 'detached' });
  });
});

async function ouvrirEquipe(page) {
  await page.click('button.entree:visible:has-text("Équipe")');
  await page.waitForSelector('#exporter-paquet');
}

async function exporterPaquet(page) {
  const avant = await page.evaluate(() => document.getElementById('message-equipe')?.textContent ?? '');
  await page.click('#exporter-paquet');
  await page.waitForFunction((a) => {
    const texte = document.getElementById('message-equipe')?.textContent ?? '';
    return texte !== a && texte.startsWith('Paquet');
  }, avant);
  const message = await page.textContent('#message-equipe');
  assert.match(message, /^Paquet de synchronisation exporté \(incluant \d+ suppression\(s\)\)\. Fichier enregistré dans : .*sync-blv-\d+\.json$/);
  return cheminDuMessage(message);
}

async function importerPaquet(page, fichier, attendu) {
  await page.setInputFiles('input[aria-label="Importer paquet sync (.json)"]', fichier);
  await attendreTexte(page, '#message-equipe', attendu);
}

async function modifier(page, table, id, valeurs) {
  const { data } = await commande(page, 'lire_fiche', { table, id });
  const { error } = await commande(page, 'enregistrer_fiche', { table, valeurs: { ...data.fiche, ...valeurs, op_uuid: '' } });
  assert.ok(!error, error);
}

test('paquets entre deux programmes : ajouts, versions, suppressions, quatre conflits arbitrés', async () => {
  const a = await lancerTavrin();
  const b = await lancerTavrin();
  const navigateur = await lancerChromium();
  try {
    const pageA = await (await navigateur.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    const pageB = await (await navigateur.newContext({ viewport: { width: 1280, height: 800 } })).newPage();
    await pageA.goto(a.adresse);
    await pageB.goto(b.adresse);
    await creerProprietaire(pageA);
    await creerProprietaire(pageB, { identifiant: 'Binta' });
    await pageA.click('#charger-exemples');
    await pageA.waitForFunction(() => document.getElementById('total-enregistrements')?.textContent === '31');
    await ouvrirEquipe(pageA);
    await ouvrirEquipe(pageB);

    await importerPaquet(pageB, await exporterPaquet(pageA),
      'Synchronisation : 31 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');

    // Both sides edit three records from version 1; A also edits another, deletes one, adds one.
    const t = 'depots_tickets_linge';
    for (const id of ['ex-module1-1', 'ex-module1-2', 'ex-module1-3']) {
      await modifier(pageA, t, id, { client_nom: `A ${id}` });
      await modifier(pageB, t, id, { client_nom: `B ${id}` });
    }
    await modifier(pageA, 'clients_pro_contrats', 'ex-module3-1', { nom_complet: 'Plus récent' });
    await commande(pageA, 'supprimer_fiches', { table: 'stock_produits_entretien_machines', ids: ['ex-module4-1'] });
    await commande(pageA, 'enregistrer_fiche', { table: 'caisse_charges_atelier', valeurs: { tiers_nom: 'Nouveau' } });
    // A record deleted on B alone and edited on A since comes back only if B chooses so; one A left
    // as it was stays deleted without a question.
    await commande(pageB, 'supprimer_fiches', { table: 'atelier_machines_repassage', ids: ['ex-module2-1', 'ex-module2-2'] });
    await modifier(pageA, 'atelier_machines_repassage', 'ex-module2-1', { operateur_nom: 'Modifié sur A' });

    await importerPaquet(pageB, await exporterPaquet(pageA),
      'Synchronisation : 1 ajouté(s), 1 mis à jour, 1 supprimé(s), 4 conflit(s) à arbitrer.');
    await attendreTexte(pageB, '.conflit h2', 'Conflit de synchronisation (4 restants)');
    assert.match(await pageB.textContent('.conflit .badge'), /Conflit paquet local \(\.json\)/);
    await pageB.screenshot({ path: join(sortie, 'paquet-conflit.png') });
    await pageB.click('button:has-text("Garder ma version locale")');
    await attendreTexte(pageB, '.conflit h2', 'Conflit de synchronisation (3 restants)');
    await pageB.click('button:has-text("Prendre la version distante")');
    await attendreTexte(pageB, '.conflit h2', 'Conflit de synchronisation (2 restants)');
    await pageB.click('button:has-text("Garder ma version locale")');
    // The deletion is shown as such; keeping it writes nothing back.
    await attendreTexte(pageB, '.conflit h2', 'Conflit de synchronisation (1 restant)');
    assert.match(await pageB.textContent('.conflit'), /supprimée sur un appareil et modifiée sur l'autre/);
    assert.match(await pageB.textContent('.conflit thead'), /Ma version locale \(supprimée\)/);
    await pageB.screenshot({ path: join(sortie, 'paquet-conflit-suppression.png') });
    await pageB.click('button:has-text("Garder ma version locale")');
    await pageB.waitForSelector('.conflit', { state: 'detached' });
    await attendreTexte(pageB, '#message-equipe', 'Conflit résolu sur ex-module2 (version locale conservée).');
    assert.equal((await commande(pageB, 'lire_fiche', { table: 'atelier_machines_repassage', id: 'ex-module2-1' })).data.fiche, null);

    const fiches = (await commande(pageB, 'lire_fiches', { table: t })).data.fiches;
    const parId = Object.fromEntries(fiches.map((f) => [f.id, f]));
    assert.equal(parId['ex-module1-1'].client_nom, 'B ex-module1-1');
    assert.equal(parId['ex-module1-2'].client_nom, 'A ex-module1-2');
    assert.equal(parId['ex-module1-3'].client_nom, 'B ex-module1-3');
    for (const id of ['ex-module1-1', 'ex-module1-2', 'ex-module1-3']) assert.equal(parId[id].version_enregistrement, 3);
    const actions = (await commande(pageB, 'lire_journal', { limite: 5 })).data.entrees.map((e) => e.action);
    assert.deepEqual(actions, ['CONFLIT_RESOLU_LOCAL', 'CONFLIT_RESOLU_LOCAL', 'CONFLIT_RESOLU_DISTANT', 'CONFLIT_RESOLU_LOCAL', 'SYNC_CREATION']);

    // A's own package changes nothing on A; A takes B's resolved versions and B's deletion without
    // a conflict.
    const journalA = (await commande(pageA, 'verifier_journal')).data.total;
    const fichesA = (await commande(pageA, 'lire_fiches', { table: t })).data.fiches;
    await importerPaquet(pageA, await exporterPaquet(pageA),
      'Synchronisation : 0 ajouté(s), 0 mis à jour, 0 supprimé(s), 0 conflit(s) à arbitrer.');
    assert.deepEqual((await commande(pageA, 'lire_fiches', { table: t })).data.fiches, fichesA);
    assert.equal((await commande(pageA, 'verifier_journal')).data.total, journalA);
    await importerPaquet(pageA, await exporterPaquet(pageB),
      'Synchronisation : 0 ajouté(s), 3 mis à jour, 2 supprimé(s), 0 conflit(s) à arbitrer.');
  } finally {
    await navigateur.close();
    await a.arreter();
    await b.arreter();
  }
});

async function deverrouillerEn(page, identifiant, pin) {
  await page.click('#bouton-verrouiller');
  await page.waitForSelector('#verrouillage');
  // Several active accounts are offered in a list, one in a text box.
  const compte = page.locator('[name=compte]');
  if (await compte.evaluate((e) => e.tagName) === 'SELECT') await compte.selectOption(identifiant);
  else await compte.fill(identifiant);
  await page.fill('input[name=pin]', pin);
  await page.click('button:has-text("Déverrouiller")');
  await page.waitForSelector('.accueil');
}

test('journal : 80 entrées sur 120, vérification, entrée altérée hors du programme, rôles', async () => {
  await avecTavrin(async ({ page, tavrin }) => {
    await creerProprietaire(page);
    for (const [identifiant, role, pin] of [['gina', 'gestionnaire', '111111'], ['omar', 'operateur', '222222']]) {
      const { error } = await commande(page, 'creer_collaborateur', {
        nom_complet: identifiant, identifiant, mot_de_passe: 'secret1', pin, role, base: 'http://127.0.0.1' });
      assert.ok(!error, error);
    }
    // Saves up to 120 entries.
    const { total } = (await commande(page, 'verifier_journal')).data;
    await page.evaluate(async (n) => {
      const hote = await import('/ui/clients/commandes-hote.mjs');
      for (let i = 0; i < n; i += 1) await hote.enregistrer_fiche({ table: 'depots_tickets_linge', valeurs: { client_nom: `Client ${i}` } });
    }, 120 - total);
    await page.click('button.entree:visible:has-text("Audit")');
    await page.waitForSelector('.table-journal tbody tr');
    assert.equal(await page.locator('.table-journal tbody tr').count(), 80);
    // As a manager reads it: local time, the action in French, the record by its register; the
    // stored values one click away.
    const premiere = await page.locator('.table-journal tbody tr').first().locator('td').allTextContents();
    assert.match(premiere[0], /^\d\d\/\d\d\/\d{4} \d\d:\d\d:\d\d$/);
    assert.equal(premiere[2], 'Fiche créée');
    assert.match(premiere[3], /^Ticket dépôt linge /);
    await page.locator('.table-journal .journal-details').first().click();
    const brut = await page.locator('.journal-brut').textContent();
    assert.match(brut, /ActionCREATION/);
    assert.match(brut, /Empreinte[0-9a-f]{64}/);
    await page.screenshot({ path: join(sortie, 'journal-lisible.png'), fullPage: true });
    await page.click('#verifier-journal');
    await attendreTexte(page, '.resultat-verification', 'Chaîne SHA-256 intacte (120 entrées).');

    // The sixth entry, far below the 80 shown, altered with the sqlite3 tool.
    const dossier = join(tavrin.donnees, 'TAVRIN', 'com.tavrin.blanvello');
    const base = readdirSync(dossier).find((f) => f.startsWith('tavrin_') && !f.includes('-'));
    execFileSync('sqlite3', [join(dossier, base), "UPDATE journal SET cible = cible || 'x' WHERE rang = (SELECT rang FROM journal ORDER BY rang LIMIT 1 OFFSET 5)"]);
    await page.click('#verifier-journal');
    await attendreTexte(page, '.resultat-verification', "Anomalie détectée à l'index 5.");
    await page.screenshot({ path: join(sortie, 'journal-anomalie.png'), fullPage: true });
    // A check belongs to the screen it was asked on: opened again, the screen reads the entries anew.
    await page.click('.en-tete [aria-label="Paramètres"]');
    await page.waitForSelector('.parametres');
    await page.click('button.entree:visible:has-text("Audit")');
    await page.waitForSelector('.table-journal tbody tr');
    assert.equal(await page.locator('.resultat-verification').count(), 0);

    await deverrouillerEn(page, 'gina', '111111');
    assert.equal(await page.locator('button.entree:has-text("Audit")').count() > 0, true);
    await page.click('button.entree:visible:has-text("Audit")');
    await page.waitForSelector('.ecran-journal');
    await deverrouillerEn(page, 'omar', '222222');
    assert.equal(await page.locator('button.entree:has-text("Audit")').count(), 0);
    assert.equal((await commande(page, 'lire_journal', { limite: 80 })).error, "Votre rôle ne permet pas de consulter le journal d'audit.");
  });
});
