// What the interface owes a keyboard, a screen reader and a finger: dialogs that take the focus,
// close on Escape and give the focus back; sortable headers that say their order; phone rows that
// open by a real button. And the rules now asked of the core, as the owner meets them.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin } from './commun/tavrin.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

async function proprietaire(page, { pays } = {}) {
  await page.waitForSelector('#premier-demarrage');
  await page.fill('input[name=identifiant]', 'Awa');
  await page.fill('input[name=pin]', '123456');
  if (pays) await page.selectOption('select[name=paysCode]', pays);
  await page.click('button:has-text("Créer le compte et démarrer")');
  await page.waitForSelector('.accueil');
}

async function avecExemples(page) {
  await proprietaire(page);
  await page.click('#charger-exemples');
  await page.waitForFunction(() => document.getElementById('total-enregistrements')?.textContent === '31');
}

async function ouvrirDepots(page) {
  await page.click('.acces-rapide [data-module=module1]');
  await page.waitForSelector('.espace-module[data-module=module1] .compte-lignes:not(:empty)');
}

/** The open dialog: native, modal or not, and whether it holds the focus. */
const dialogueOuvert = (page) => page.evaluate(() => {
  const d = document.querySelector('dialog[open]');
  return d && { modal: d.matches(':modal'), focus: d.contains(document.activeElement), nom: d.getAttribute('aria-label') };
});
const focusSur = (page, selecteur) => page.locator(selecteur).evaluate((e) => e === document.activeElement);
const nombreDialogues = (page) => page.locator('dialog[open]').count();

test('chaque dialogue prend le focus, se ferme sur Échap et rend le focus à ce qui l\'avait ouvert', async () => {
  await avecTavrin(async ({ page }) => {
    await avecExemples(page);
    await ouvrirDepots(page);

    // Delete confirmation, from the selection.
    await page.locator('.table-liste tbody tr[data-id] input[type=checkbox]').first().check();
    await page.click('#supprimer-selection');
    assert.deepEqual(await dialogueOuvert(page), { modal: true, focus: true, nom: 'Confirmer la suppression' });
    await page.keyboard.press('Escape');
    assert.equal(await nombreDialogues(page), 0);
    assert.ok(await focusSur(page, '#supprimer-selection'));
    assert.equal(await page.locator('.table-liste tbody tr[data-id]').count(), 3);  // nothing deleted

    // The form: the calendar (non-modal, under its field), the quick creation of a lot's ticket,
    // the unsaved-changes guard of the workspace and then the shell's.
    await page.click('button.plus');
    await page.click('[data-cle=date_depot] .bouton-calendrier');
    assert.deepEqual(await dialogueOuvert(page), { modal: false, focus: true, nom: 'Calendrier' });
    await page.screenshot({ path: join(sortie, 'calendrier.png') });
    await page.keyboard.press('Escape');
    assert.equal(await nombreDialogues(page), 0);
    assert.ok(await focusSur(page, '[data-cle=date_depot] .bouton-calendrier'));

    await page.fill('#champ-client_nom', 'Mme Ngoma');
    await page.click('.pied-formulaire >> text=Annuler');
    assert.deepEqual(await dialogueOuvert(page), { modal: true, focus: true, nom: 'Modifications non enregistrées' });
    await page.keyboard.press('Escape');
    assert.equal(await nombreDialogues(page), 0);
    assert.equal(await page.inputValue('#champ-client_nom'), 'Mme Ngoma');
    assert.ok(await focusSur(page, '.pied-formulaire button:has-text("Annuler")'));

    await page.click('.barre-laterale .entree:has-text("Atelier")');
    assert.match(await page.textContent('dialog[open]'), /Un formulaire en cours comporte des modifications non enregistrées/);
    assert.equal((await dialogueOuvert(page)).focus, true);
    await page.keyboard.press('Escape');
    assert.equal(await nombreDialogues(page), 0);
    assert.equal(await page.getAttribute('.espace-module', 'data-module'), 'module1');
    assert.ok(await focusSur(page, '.barre-laterale .entree:has-text("Atelier")'));
    await page.click('.barre-laterale .entree:has-text("Atelier")');
    await page.click('button:has-text("Quitter sans enregistrer")');
    await page.waitForSelector('.espace-module[data-module=module2]');

    await page.click('button.plus');
    const plus = '[aria-label="Créer rapidement : Ticket dépôt linge"]';
    await page.click(plus);
    // The dialog opens once its record's number is handed out.
    await page.waitForSelector('.creation-rapide');
    assert.deepEqual(await dialogueOuvert(page), { modal: true, focus: true, nom: 'Création rapide — Ticket dépôt linge' });
    // A calendar inside the dialog closes alone on Escape; the dialog stays.
    await page.click('dialog[open] [data-cle=date_depot] .bouton-calendrier');
    assert.equal(await nombreDialogues(page), 2);
    await page.keyboard.press('Escape');
    assert.equal(await nombreDialogues(page), 1);
    await page.screenshot({ path: join(sortie, 'creation-rapide.png') });
    await page.keyboard.press('Escape');
    assert.equal(await nombreDialogues(page), 0);
    assert.ok(await focusSur(page, plus));
  });
});

test('la feuille « ⋮ » du téléphone est un dialogue, et une ligne s\'ouvre au clavier comme au doigt', async () => {
  await avecTavrin(async ({ page }) => {
    await avecExemples(page);
    await page.click('.barre-inferieure .entree >> nth=0');
    await page.waitForSelector('.defilement-liste.telephone');
    const premiere = page.locator('.telephone tbody tr[data-id]').first();

    await premiere.locator('[aria-label=Actions]').click();
    const feuille = await dialogueOuvert(page);
    assert.equal(feuille.modal, true);
    assert.equal(feuille.focus, true);
    await page.screenshot({ path: join(sortie, 'feuille-actions-telephone.png') });
    await page.keyboard.press('Escape');
    assert.equal(await nombreDialogues(page), 0);
    assert.equal(await premiere.locator('[aria-label=Actions]').evaluate((b) => b === document.activeElement), true);

    // Keyboard: Tab reaches the row's button, Enter opens the record.
    await premiere.locator('.ouvrir-ligne').focus();
    await page.keyboard.press('Enter');
    await page.waitForSelector('[data-vue=fiche]');
    await page.click('.barre-contexte-module >> text=Fermer');
    await page.waitForSelector('.defilement-liste.telephone');
    await page.locator('.telephone tbody tr[data-id]').nth(1).locator('.ouvrir-ligne').focus();
    await page.keyboard.press('Space');
    await page.waitForSelector('[data-vue=fiche]');
    await page.click('.barre-contexte-module >> text=Fermer');

    // Touch: a tap on the row's button, and on another cell of the row.
    await page.waitForSelector('.defilement-liste.telephone');
    await page.locator('.telephone tbody tr[data-id] .ouvrir-ligne').first().tap();
    await page.waitForSelector('[data-vue=fiche]');
    await page.click('.barre-contexte-module >> text=Fermer');
    await page.locator('.telephone tbody tr[data-id] td:nth-child(3)').first().tap();
    await page.waitForSelector('[data-vue=fiche]');
  }, { viewport: { width: 390, height: 844 }, contexte: { hasTouch: true, isMobile: true } });
});

test('les en-têtes de tri sont des boutons et la cellule dit l\'ordre par aria-sort', async () => {
  await avecTavrin(async ({ page }) => {
    await avecExemples(page);
    await ouvrirDepots(page);
    const ordres = () => page.locator('.bureau thead th[data-cle]').evaluateAll((ths) => Object.fromEntries(ths.map((th) => [th.dataset.cle, th.getAttribute('aria-sort')])));
    // The default sort (date_depot, descending) is not a shown column: every header says none.
    assert.deepEqual(new Set(Object.values(await ordres())), new Set(['none']));

    await page.click('th[data-cle=date_retrait_prevue] button');
    await page.waitForSelector('th[data-cle=date_retrait_prevue][aria-sort=ascending]');
    assert.equal((await ordres()).client_nom, 'none');
    // The header says its order at once; the rows follow once the sorted page is read.
    const dates = (attendues) => page.waitForFunction((a) => JSON.stringify([...document.querySelectorAll('td[data-cle=date_retrait_prevue]')].map((td) => td.textContent)) === JSON.stringify(a), attendues);
    await dates(['29/11/2026', '30/11/2026', '01/12/2026']);

    // The keyboard sorts as the mouse does: the other way, then another column.
    await page.focus('th[data-cle=date_retrait_prevue] button');
    await page.keyboard.press('Enter');
    await page.waitForSelector('th[data-cle=date_retrait_prevue][aria-sort=descending]');
    await dates(['01/12/2026', '30/11/2026', '29/11/2026']);
    assert.match(await page.textContent('th[data-cle=date_retrait_prevue]'), /\[Z-A\]$/);
    await page.focus('th[data-cle=client_nom] button');
    await page.keyboard.press('Enter');
    await page.waitForSelector('th[data-cle=client_nom][aria-sort=ascending]');
    assert.equal((await ordres()).date_retrait_prevue, 'none');

    // With the layout tool on, the header button chooses the column instead of sorting.
    await page.click('#outil-alignement');
    await page.click('th[data-cle=montant_total] button');
    assert.match(await page.textContent('.cible-alignement'), /^En-tête · Montant total/);
    assert.equal((await ordres()).montant_total, 'none');

    // On the phone the three headers say their order too.
    await page.click('#outil-alignement');
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForSelector('.defilement-liste.telephone');
    assert.deepEqual(await page.locator('.telephone thead th[data-cle]').evaluateAll((ths) => ths.map((th) => th.getAttribute('aria-sort'))), ['none', 'none', 'none']);
    await page.click('.telephone th[data-cle=montant_total] button');
    await page.waitForSelector('.telephone th[data-cle=montant_total][aria-sort=ascending]');
  });
});

test('règles du cœur vues de l\'écran : pays choisi, champ téléphone, cases calculées, dates quittées, PIN refusé', async () => {
  await avecTavrin(async ({ page }) => {
    await proprietaire(page, { pays: 'CD' });
    assert.match(await page.textContent('.faits'), /République démocratique du Congo · CDF/);
    await ouvrirDepots(page);
    await page.click('button.plus');
    assert.equal(await page.getAttribute('#champ-telephone_client', 'type'), 'tel');
    assert.equal(await page.getAttribute('#champ-client_nom', 'type'), 'text');
    await page.type('#champ-quantite', '6');
    await page.type('#champ-prix_unitaire', '2500');
    assert.equal(await page.textContent('#champ-montant_total'), '15 000 CDF');

    // Weighted rows from 768 pixels; from 640 to 767 every field takes the whole width.
    const largeurs = () => page.locator('.vue-formulaire .grille-formulaire > [data-cle]').evaluateAll((cs) => Object.fromEntries(
      cs.map((c) => [c.dataset.cle, Math.round((c.getBoundingClientRect().width / c.parentElement.clientWidth) * 100)])));
    const larges = await largeurs();
    assert.ok(larges.date_depot < 25 && larges.client_nom > 35 && larges.observations === 100, JSON.stringify(larges));
    await page.setViewportSize({ width: 700, height: 900 });
    await page.waitForFunction(() => document.querySelector('[data-cle=date_depot]').getBoundingClientRect().width > 500);
    assert.deepEqual(new Set(Object.values(await largeurs())), new Set([100]));
    await page.setViewportSize({ width: 1280, height: 800 });

    // Leaving an empty required date box says so; the calendar shows its month names and years.
    await page.fill('#champ-date_retrait_prevue', '');
    await page.click('#champ-client_nom');
    assert.equal(await page.textContent('[data-cle=date_retrait_prevue] .erreur-champ'), 'La date est obligatoire (format JJ/MM/AAAA).');
    await page.fill('#champ-date_depot', '15/08/2031');
    await page.click('[data-cle=date_depot] .bouton-calendrier');
    const mois = await page.locator('dialog[open] select[aria-label=Mois] option').allTextContents();
    assert.deepEqual([mois.length, mois[0], mois[7], mois[11]], [12, 'Janvier', 'Août', 'Décembre']);
    assert.equal(await page.inputValue('dialog[open] select[aria-label=Mois]'), '8');
    const annees = await page.locator('dialog[open] select[aria-label=Année] option').allTextContents();
    assert.deepEqual([annees.length, annees[0], annees.at(-1)], [131, '1920', '2050']);
    assert.equal(await page.textContent('dialog[open] .jour[aria-pressed=true]'), '15');
    assert.equal(await page.locator('dialog[open] .jour[aria-pressed=true]').evaluate((b) => b === document.activeElement), true);
    await page.click('dialog[open] .jour:text-is("3")');
    assert.equal(await page.inputValue('#champ-date_depot'), '03/08/2031');
    await page.click('.pied-formulaire >> text=Annuler');
    await page.click('button:has-text("Abandonner")');

    // An optional date box left empty says nothing.
    await page.click('.barre-laterale .entree:has-text("Stock")');
    await page.click('button.plus');
    await page.fill('#champ-date_controle', '');
    await page.click('#champ-designation');
    assert.equal(await page.locator('[data-cle=date_controle] .erreur-champ').count(), 0);

    // The lock screen: an unknown identifiant keeps the PIN typed, a wrong PIN empties it.
    await page.click('#bouton-verrouiller');
    await page.waitForSelector('#verrouillage');
    await page.fill('input[name=compte]', 'inconnu');
    await page.fill('input[name=pin]', '123456');
    await page.click('button:has-text("Déverrouiller")');
    await page.waitForSelector('#verrouillage [role=alert]');
    assert.equal(await page.textContent('#verrouillage [role=alert]'), 'Identifiant introuvable sur cet appareil.');
    assert.equal(await page.inputValue('input[name=pin]'), '123456');
    await page.fill('input[name=compte]', 'awa');
    await page.fill('input[name=pin]', '000000');
    await page.click('button:has-text("Déverrouiller")');
    await page.waitForFunction(() => document.querySelector('#verrouillage [role=alert]')?.textContent === 'Code PIN incorrect. Veuillez réessayer.');
    assert.equal(await page.inputValue('input[name=pin]'), '');
  });
});
