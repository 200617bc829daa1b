// The registers as a workshop manager works them: creating, checking, editing, searching, sorting
// and deleting deposit tickets; a lot picking its ticket; quick creation; drafts and the guard;
// the calendar; the table layout tool; the phone list; and a register of 100 000 tickets.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin } from './commun/tavrin.mjs';
import { ouvrirModule } from './commun/hote.mjs';

const racine = resolve(fileURLToPath(new URL('..', import.meta.url)));

async function proprietaireAvecExemples(page) {
  await page.waitForSelector('#premier-demarrage');
  await page.fill('input[name=identifiant]', 'Awa');
  await page.fill('input[name=pin]', '123456');
  await page.click('button:has-text("Créer le compte et démarrer")');
  await page.waitForSelector('.accueil');
  await page.click('#charger-exemples');
  await page.waitForFunction(() => document.getElementById('total-enregistrements')?.textContent === '31');
}

const lignes = (page) => page.locator('.table-liste tbody tr[data-id]');
const texteDe = (page, selecteur) => page.locator(selecteur).textContent();
const erreurSous = (page, cle) => texteDe(page, `[data-cle=${cle}] .erreur-champ`);

test('un ticket de dépôt : création contrôlée, modification, recherche, tri et suppression groupée', async () => {
  await avecTavrin(async ({ page }) => {
    await proprietaireAvecExemples(page);
    await ouvrirModule(page, 'module1');
    assert.equal(await texteDe(page, '.compte-lignes'), '3 éléments (exemples)');
    assert.match(await texteDe(page, '.indicateurs-module'), /70 050 FCFA/);

    await page.click('button.plus');
    await page.waitForSelector('.vue-formulaire');
    await page.fill('#champ-client_nom', 'Mme Ngoma');
    await page.fill('#champ-telephone_client', '+242 06 000 00 00');
    await page.type('#champ-quantite', '6');
    await page.type('#champ-prix_unitaire', '2500');
    assert.equal(await texteDe(page, '#champ-montant_total'), '15 000 FCFA');
    await page.type('#champ-montant_verse', '-500');
    assert.equal(await texteDe(page, '#champ-reste_a_payer'), '15 500 FCFA');
    await page.fill('#champ-date_retrait_prevue', '31/02/2026');
    await page.click('button[type=submit]');
    assert.equal(await erreurSous(page, 'designation'), 'Le champ « Détail des pièces déposées » est obligatoire.');
    assert.equal(await erreurSous(page, 'montant_verse'), 'Le champ « Acompte / total versé (FCFA) » ne peut pas être négatif.');
    assert.equal(await erreurSous(page, 'date_retrait_prevue'), "La date 31/02/2026 n'existe pas dans le calendrier.");

    await page.fill('#champ-designation', '2 draps');
    await page.fill('#champ-montant_verse', '5000');
    await page.fill('#champ-date_retrait_prevue', '02/12/2026');
    await page.click('button[type=submit]');
    await page.waitForSelector('[data-vue=liste]');
    assert.match(await texteDe(page, '.banniere-message'), /Enregistrement créé avec succès\./);
    assert.equal(await texteDe(page, '.compte-lignes'), '4 éléments');
    assert.match(await texteDe(page, '.indicateurs-module'), /15 000 FCFA/);  // the samples no longer count

    // Editing gives version 2.
    await lignes(page).first().locator('[aria-label=Modifier]').click();
    await page.fill('#champ-observations', 'Repassage soigné');
    await page.click('button:has-text("Mettre à jour")');
    await page.waitForSelector('[data-vue=liste]');
    await page.waitForSelector('text=Modifications enregistrées.');
    // The message belongs to the list that showed it: the sheet opened next starts without it, at its top.
    await page.evaluate(() => scrollTo(0, 400));
    await lignes(page).first().locator('text=Ouvrir').click();
    assert.match(await texteDe(page, '.version'), /Version 2/);
    assert.equal(await page.locator('.banniere-message').count(), 0);
    await page.waitForFunction(() => scrollY === 0);
    await page.click('text=Retour à la liste');

    await page.fill('.recherche', 'ngoma');
    await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '1 élément');
    await page.fill('.recherche', 'introuvable');
    await page.waitForSelector('text=Aucun résultat ne correspond à votre recherche ou à vos filtres.');
    await page.click('text=Effacer les filtres');
    await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '4 éléments');

    await page.click('th:has-text("Date de retrait promise")');
    await page.waitForSelector('th:has-text("Date de retrait promise [A-Z]")');
    // The header says its order at once; the rows follow once the sorted page is read.
    await page.waitForFunction((a) => JSON.stringify([...document.querySelectorAll('.table-liste tbody td[data-cle=date_retrait_prevue]')].map((td) => td.textContent)) === JSON.stringify(a),
      ['29/11/2026', '30/11/2026', '01/12/2026', '02/12/2026']);

    // Three selected, one left shown by a search: the three are deleted.
    for (const k of [0, 1, 2]) await lignes(page).nth(k).locator('input[type=checkbox]').check();
    await page.fill('.recherche', 'fleuve');
    await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '1 élément (exemples)');
    await page.click('#supprimer-selection:has-text("Supprimer (3)")');
    assert.match(await texteDe(page, '[role=alertdialog]'), /supprimer définitivement 3 élément\(s\) sélectionné\(s\)/);
    await page.click('button:has-text("Confirmer la suppression")');
    await page.waitForSelector('text=3 élément(s) supprimé(s) définitivement.');
    await page.click('text=Effacer les filtres');
    await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '1 élément');
  });
});

test('une case de montant remplie se remplace à la frappe, et un acompte au-delà du total est refusé', async () => {
  await avecTavrin(async ({ page }) => {
    await proprietaireAvecExemples(page);
    await ouvrirModule(page, 'module1');
    await page.click('button.plus');
    await page.fill('#champ-client_nom', 'Mme Essomba');
    await page.fill('#champ-telephone_client', '+242 06 000 00 00');
    await page.fill('#champ-designation', '3 robes');
    await page.fill('#champ-quantite', '3');
    await page.fill('#champ-prix_unitaire', '2500');
    await page.fill('#champ-montant_verse', '7500');
    await page.click('#champ-client_nom');
    assert.equal(await page.inputValue('#champ-montant_verse'), '7 500');

    // Entering by the keyboard, then by a click (or a tap): what is typed replaces the amount.
    await page.focus('#champ-remise');
    await page.keyboard.press('Tab');
    await page.keyboard.type('9000');
    assert.equal(await page.inputValue('#champ-montant_verse'), '9000');
    await page.click('#champ-quantite');
    await page.keyboard.type('4');
    assert.equal(await texteDe(page, '#champ-montant_total'), '10 000 FCFA');
    await page.click('#champ-montant_verse');
    await page.keyboard.type('12000');
    assert.equal(await page.inputValue('#champ-montant_verse'), '12000');

    await page.click('button[type=submit]');
    assert.equal(await erreurSous(page, 'montant_verse'), 'Le champ « Acompte / total versé (FCFA) » (12 000 FCFA) dépasse '
      + 'le champ « Montant total (FCFA) » (10 000 FCFA). Vérifiez le montant saisi.');
    await page.click('#champ-montant_verse');
    await page.keyboard.type('4000');
    await page.click('button[type=submit]');
    await page.waitForSelector('text=Enregistrement créé avec succès.');
    const ligne = lignes(page).filter({ hasText: 'Mme Essomba' });
    assert.match(await ligne.locator('td[data-cle=reste_a_payer]').textContent(), /6 000 FCFA/);
  });
});

test('un lot reprend le tarif de son ticket, crée un ticket sans quitter, et le brouillon et la garde', async () => {
  await avecTavrin(async ({ page }) => {
    await proprietaireAvecExemples(page);
    await ouvrirModule(page, 'module2');
    await page.click('button.plus');
    // A ticket's display key is its description of the pieces.
    await page.fill('#champ-numero_ticket', '2 costumes complets 3 pièces + 4 chemises blanches');
    await page.waitForFunction(() => document.querySelector('#champ-prix_unitaire').value === '2 500');
    await page.fill('#champ-numero_ticket', 'BLV-2026-999');
    assert.equal(await page.inputValue('#champ-prix_unitaire'), '2 500');

    // Quick creation of a ticket, required fields included.
    await page.click('[aria-label="Créer rapidement : Ticket dépôt linge"]');
    const dialogue = page.locator('.creation-rapide');
    await dialogue.locator('#rapide-champ-client_nom').fill('Hôtel Azur');
    await dialogue.locator('text=Créer et sélectionner').click();
    assert.match(await dialogue.locator('[role=alert]').textContent(), /Le champ « .* » est obligatoire\./);
    await dialogue.locator('#rapide-champ-telephone_client').fill('+242 05 111 22 33');
    await dialogue.locator('#rapide-champ-designation').fill('10 draps');
    await dialogue.locator('#rapide-champ-quantite').fill('10');
    await dialogue.locator('#rapide-champ-prix_unitaire').fill('700');
    await dialogue.locator('#rapide-champ-montant_verse').fill('0');
    await dialogue.locator('text=Créer et sélectionner').click();
    await page.waitForSelector('.creation-rapide', { state: 'detached' });
    assert.equal(await page.inputValue('#champ-numero_ticket'), '10 draps');
    assert.equal(await page.inputValue('#champ-prix_unitaire'), '700');
    assert.equal(await texteDe(page, '.banniere-message span'), 'Ticket dépôt linge « 10 draps » créé et sélectionné.');

    // Leaving with a change asks first; the draft survives a reload, then abandoning drops it for
    // good: the next new form starts clean, on a new lot reference.
    await page.fill('#champ-operateur_nom', 'Brice');
    const numeroAbandonne = await page.inputValue('#champ-reference_lot');
    await page.click('.barre-contexte-module >> text=Annuler');
    await page.waitForSelector('text=Modifications non enregistrées');
    await page.click('text=Continuer la saisie');
    assert.equal(await page.inputValue('#champ-operateur_nom'), 'Brice');
    await page.click('.pied-formulaire >> text=Annuler');
    await page.click('button:has-text("Abandonner")');
    await page.waitForSelector('[data-vue=liste]');
    await page.click('button.plus');
    assert.equal(await page.inputValue('#champ-operateur_nom'), '');
    assert.notEqual(await page.inputValue('#champ-reference_lot'), numeroAbandonne);

    // An untouched form, new from its draft or edited, leaves at once.
    await page.click('.pied-formulaire >> text=Annuler');
    await page.waitForSelector('[data-vue=liste]');
    await lignes(page).first().locator('[aria-label=Modifier]').click();
    await page.click('.pied-formulaire >> text=Annuler');
    await page.waitForSelector('[data-vue=liste]');
    assert.equal(await page.locator('text=Modifications non enregistrées').count(), 0);
  });
});

test('le calendrier et l\'outil d\'alignement', async () => {
  await avecTavrin(async ({ page }) => {
    await proprietaireAvecExemples(page);
    await ouvrirModule(page, 'module1');
    await page.click('button.plus');
    await page.fill('#champ-date_depot', '10/02/1925');
    await page.click('[data-cle=date_depot] .bouton-calendrier');
    const annee = () => page.locator('.calendrier select[aria-label=Année]').inputValue();
    await page.click('text=-10a');
    assert.equal(await annee(), '1920');
    await page.click('text=-10a');
    assert.equal(await annee(), '1920');
    await page.selectOption('.calendrier select[aria-label=Année]', '2028');
    await page.selectOption('.calendrier select[aria-label=Mois]', '2');
    assert.equal(await page.locator('.calendrier .jour').count(), 29);
    await page.click('.calendrier .jour:text-is("29")');
    assert.equal(await page.inputValue('#champ-date_depot'), '29/02/2028');
    await page.click('[data-cle=date_depot] .bouton-calendrier');
    await page.keyboard.press('Escape');
    assert.equal(await page.locator('.calendrier').count(), 0);
    await page.fill('#champ-date_retrait_prevue', '');
    await page.type('#champ-date_retrait_prevue', '3113');
    assert.equal(await page.inputValue('#champ-date_retrait_prevue'), '31/13');
    assert.equal(await erreurSous(page, 'date_retrait_prevue'), 'Le mois doit être compris entre 01 et 12.');
    await page.click('.pied-formulaire >> text=Annuler');
    await page.click('button:has-text("Abandonner")');

    // One cell, then a whole column, then reset.
    await page.click('#outil-alignement');
    assert.match(await texteDe(page, '.cible-alignement'), /^Ligne 1 · N° ticket/);
    await page.click('.barre-alignement >> text=Droite');
    const alignements = () => page.locator('.table-liste tbody td[data-cle=numero_ticket]')
      .evaluateAll((tds) => tds.map((td) => td.style.textAlign));
    assert.deepEqual(await alignements(), ['right', 'center', 'center']);
    assert.equal(await texteDe(page, '#outil-alignement'), 'Alignement (1)');
    await page.click('th[data-cle=client_nom]');
    await page.click('.barre-alignement >> text=Centré');
    assert.deepEqual(await page.locator('td[data-cle=client_nom], th[data-cle=client_nom]')
      .evaluateAll((cs) => cs.map((c) => c.style.textAlign)), ['center', 'center', 'center', 'center']);
    assert.equal(await texteDe(page, '#outil-alignement'), 'Alignement (2)');
    await page.click('text=Réinitialiser');
    assert.equal(await texteDe(page, '#outil-alignement'), 'Alignement');
    assert.deepEqual(await alignements(), ['center', 'center', 'center']);
  });
});

test('sur un téléphone : trois colonnes, la ligne de total, la feuille « ⋮ » et les paires du formulaire', async () => {
  await avecTavrin(async ({ page }) => {
    await proprietaireAvecExemples(page);
    await page.click('.barre-inferieure .entree >> nth=0');
    await page.waitForSelector('.defilement-liste.telephone');
    assert.deepEqual(await page.locator('.telephone thead th').allTextContents(), ['', 'Réf.', 'Montant', 'Statut', '']);
    assert.deepEqual((await page.locator('.ligne-total td').allTextContents()).slice(1, 3), ['Total (3)', '70 050 FCFA']);
    await page.click('.telephone tbody tr[data-id] >> nth=0 >> [aria-label=Actions]');
    await page.waitForSelector('.feuille-actions');
    await page.click('text=Ouvrir la fiche détaillée');
    await page.waitForSelector('[data-vue=fiche]');
    await page.click('.barre-contexte-module >> text=Fermer');
    await page.click('button.plus');
    const largeur = (cle) => page.locator(`[data-cle=${cle}]`).evaluate((e) => e.getBoundingClientRect().width);
    const dateDepot = await largeur('date_depot');
    assert.ok(Math.abs(dateDepot - (await largeur('date_retrait_prevue'))) < 1);
    assert.ok(dateDepot < (await largeur('client_nom')) * 0.6);
    // A date shows its year: its box holds the ten characters.
    await page.fill('#champ-date_retrait_prevue', '14/12/2026');
    assert.ok(await page.locator('#champ-date_retrait_prevue').evaluate((e) => e.scrollWidth <= e.clientWidth));

    await page.click('.pied-formulaire >> text=Annuler');
    const garde = page.locator('dialog[open] button:has-text("Abandonner")');
    if (await garde.count()) await garde.click();
    // One menu at a time: the list's tools close when the "Plus" panel opens.
    await page.click('.outils-liste button:has-text("Outils")');
    await page.waitForSelector('.tiroir-outils');
    await page.click('.barre-inferieure .entree >> nth=3');
    await page.waitForSelector('.tiroir-outils', { state: 'detached' });
    await page.click('.panneau-plus .entree:has-text("Stock")');
    await page.waitForSelector('.espace-module[data-module=module4] .defilement-liste.telephone');
    assert.equal(await page.locator('.ligne-total').count(), 0);
  }, { viewport: { width: 390, height: 844 } });
});

test('100 000 tickets : ouverture, recherche et défilement jusqu\'au bout', async () => {
  const dossier = mkdtempSync(join(tmpdir(), 'tavrin-e2e-grand-'));
  try {
    execFileSync(join(racine, 'build/bench/remplir_tickets'), [join(dossier, 'TAVRIN/com.tavrin.blanvello'), '100000']);
    await avecTavrin(async ({ page }) => {
      await page.waitForSelector('#premier-demarrage');
      await page.fill('input[name=identifiant]', 'Awa');
      await page.fill('input[name=pin]', '123456');
      await page.click('button:has-text("Créer le compte et démarrer")');
      await page.waitForSelector('.accueil');
      await page.click('.acces-rapide [data-module=module1]');
      await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '100000 éléments');
      await page.fill('.recherche', 'etoile 42');
      await page.waitForFunction(() => /^\d+ élément/.test(document.querySelector('.compte-lignes')?.textContent ?? '')
        && document.querySelector('.compte-lignes').textContent !== '100000 éléments');
      await page.fill('.recherche', '');
      await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '100000 éléments');
      // Scrolled to the end in steps, the list draws its last rows (their blocks come as it scrolls).
      await page.evaluate(async () => {
        const boite = document.querySelector('.defilement-liste');
        for (let pas = 1; pas <= 40; pas++) {
          boite.scrollTop = (boite.scrollHeight * pas) / 40;
          await new Promise((ok) => requestAnimationFrame(() => ok()));
        }
      });
      await page.waitForFunction(() => document.querySelector('.table-liste tbody tr[data-id="f-0"]') !== null);
    }, { dossierDonnees: dossier });
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
});
