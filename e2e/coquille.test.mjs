// The shell as a new owner meets it: first start, dashboard, samples, lock and unlock, reloads,
// layouts and themes, and the automatic lock on an injected clock. Screenshots of the dashboard
// go to build/e2e-sortie/.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin, creerProprietaire } from './commun/tavrin.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

const vue = (page) => page.evaluate(() => document.documentElement.dataset.vue);

test('premier démarrage : le brouillon survit au rechargement sans le PIN, puis crée le propriétaire', async () => {
  await avecTavrin(async ({ page }) => {
    await page.waitForSelector('#premier-demarrage');
    await page.fill('input[name=identifiant]', 'Awa ');
    await page.type('input[name=pin]', '12ab34567');
    assert.equal(await page.inputValue('input[name=pin]'), '123456');
    await page.click('text=Configurer ma structure');
    await page.fill('input[name=nomOrganisme]', 'Pressing Étoile');
    await page.fill('input[name=signataireFonction]', '');
    await page.reload();
    await page.waitForSelector('#premier-demarrage');
    assert.equal(await page.inputValue('input[name=nomOrganisme]'), 'Pressing Étoile');
    assert.equal(await page.inputValue('input[name=signataireFonction]'), '');
    await page.click('button:has-text("Créer le compte et démarrer")');
    assert.equal(await page.textContent('[role=alert]'), 'Le code PIN doit comporter exactement 6 chiffres.');
    await page.click('text=Précédent');
    assert.equal(await page.inputValue('input[name=pin]'), '');
    await page.fill('input[name=pin]', '123456');
    await page.click('button:has-text("Créer le compte et démarrer")');
    await page.waitForSelector('.accueil');
    assert.equal(await page.textContent('.titre-ecran'), 'Tableau de bord — Pressing Étoile');
    assert.match(await page.textContent('.faits'), /République du Congo · FCFA · Session : Awa \(Propriétaire\)/);
    assert.match(await page.textContent('#id-court'), /^BLV-[0-9A-F]{8}$/);
  });
});

test('tableau de bord, exemples, verrouillage et déverrouillage par PIN, rechargement', async () => {
  await avecTavrin(async ({ page, navigateur, tavrin }) => {
    await creerProprietaire(page);
    assert.equal(await page.textContent('#total-enregistrements'), '0');
    await page.click('#charger-exemples');
    await page.waitForFunction(() => document.getElementById('total-enregistrements')?.textContent === '31');
    assert.equal(await page.locator('#charger-exemples').count(), 0);
    assert.equal(await page.textContent('[data-module=module1] .badge'), '3');

    await page.click('#bouton-verrouiller');
    await page.waitForSelector('#verrouillage');
    assert.match(await page.textContent('#verrouillage'), /Session verrouillée manuellement\./);
    assert.equal(await page.inputValue('input[name=compte]'), 'Awa');
    await page.fill('input[name=pin]', '654321');
    assert.match(await page.textContent('.statut-pin'), /PIN complet — prêt à déverrouiller/);
    await page.click('button:has-text("Déverrouiller")');
    await page.waitForSelector('[role=alert]');
    assert.equal(await page.textContent('[role=alert]'), 'Code PIN incorrect. Veuillez réessayer.');
    assert.equal(await page.inputValue('input[name=pin]'), '');
    await page.fill('input[name=compte]', 'awa');
    await page.fill('input[name=pin]', '123456');
    await page.click('button:has-text("Déverrouiller")');
    await page.waitForSelector('.accueil');

    await page.reload();
    await page.waitForSelector('.accueil');
    const autre = await (await navigateur.newContext()).newPage();
    await autre.goto(tavrin.adresse);
    await autre.waitForSelector('#verrouillage');
    assert.match(await autre.textContent('#verrouillage'), /Saisissez votre code PIN à 6 chiffres pour accéder à vos données locales\./);
  });
});

test('navigation : retour, pile, écrans gardés', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    const ecran = () => page.evaluate(() => document.querySelector('.cadre').dataset.ecran);
    await page.click('.barre-laterale >> text=Formation');
    await page.click('.barre-laterale >> text=Aide');
    assert.equal(await ecran(), 'aide');
    await page.click('.barre-contextuelle >> text=Retour');
    assert.equal(await ecran(), 'formation');
    await page.click('.barre-contextuelle >> text=Retour');
    assert.equal(await ecran(), 'accueil');
    await page.click('[data-module=module2]');
    assert.equal(await ecran(), 'module');
    assert.match(await page.textContent('.titre-ecran'), /Atelier, machines industrielles et repassage/);
  });
});

test('dispositions : barre inférieure sous 640 px, barre latérale de 80 px à 700 px', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await page.setViewportSize({ width: 700, height: 800 });
    await page.waitForFunction(() => document.documentElement.dataset.disposition === 'tablette');
    const largeur = await page.evaluate(() => document.querySelector('.barre-laterale').getBoundingClientRect().width);
    assert.equal(Math.round(largeur), 80);
    assert.equal(await page.locator('.barre-inferieure').isVisible(), false);

    await page.setViewportSize({ width: 600, height: 800 });
    await page.waitForFunction(() => document.documentElement.dataset.disposition === 'telephone');
    assert.equal(await page.locator('.barre-laterale').isVisible(), false);
    const entrees = await page.locator('.barre-inferieure .entree .libelle').allTextContents();
    assert.deepEqual(entrees, ['Dépôts & Tickets', 'Atelier', 'Clients Pro', 'Plus']);
  });
});

test('thème : l\'appareil puis le compte', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    const theme = () => page.evaluate(() => document.documentElement.dataset.theme);
    assert.equal(await theme(), 'clair');
    await page.click('[aria-label="Changer de thème"]');
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'sombre');
    await page.reload();
    await page.waitForSelector('.accueil');
    assert.equal(await theme(), 'sombre');
  });
});

test('verrouillage automatique après 15 minutes sans saisie, horloge injectée', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await page.clock.fastForward('14:50');
    assert.equal(await vue(page), 'travail');
    await page.clock.fastForward('00:25');
    await page.waitForSelector('#verrouillage');
    assert.match(await page.textContent('#verrouillage'), /Verrouillage automatique après 15 minutes d'inactivité\./);
  }, { horloge: true });
});

test('le tableau de bord tient dans chaque largeur, clair et sombre (captures)', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await page.click('#charger-exemples');
    await page.waitForFunction(() => document.getElementById('total-enregistrements')?.textContent === '31');
    for (const [nom, largeur, hauteur] of [['bureau', 1280, 800], ['tablette', 820, 1000], ['telephone', 390, 844]]) {
      await page.setViewportSize({ width: largeur, height: hauteur });
      const fonds = {};
      for (const theme of ['clair', 'sombre']) {
        await page.evaluate((t) => { document.documentElement.dataset.theme = t; }, theme);
        await page.screenshot({ path: join(sortie, `accueil-${nom}-${theme}.png`) });
        // Nothing wider than the screen: a phone would scroll sideways to read a card.
        assert.equal(await page.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true, `${nom} ${theme}`);
        fonds[theme] = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      }
      assert.notEqual(fonds.sombre, fonds.clair, `${nom} : le thème sombre change le fond`);
    }
  });
});
