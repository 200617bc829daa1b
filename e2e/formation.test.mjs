// Training on the principal PC: practice records kept away from the real registers, the quiz and
// its marks, certificates and the diploma (PDF text read back with pdftotext, first page rendered
// for a look), the offline help built from the catalogue and the About screen.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin, creerProprietaire } from './commun/tavrin.mjs';
import { commande } from './commun/hote.mjs';

const racine = resolve(fileURLToPath(new URL('..', import.meta.url)));
const sortie = join(racine, 'build/e2e-sortie');
mkdirSync(sortie, { recursive: true });

// The right option of each question, as the course fixes them: 1st, 2nd, 2nd, 1st, 2nd.
const JUSTES = [0, 1, 1, 0, 1];

/** A host command as the page calls it, through the generated client. */
/** With the clock paused, a screen's effects run once time is let through. */
async function ouvrirFormation(page, { horlogeArretee = false } = {}) {
  await page.click('.barre-laterale .entree:has-text("Formation")');
  if (horlogeArretee) await page.clock.runFor(500);
  await page.waitForSelector('.ecran-formation .cartes-formation');
}

const carte = (page, module) => page.locator(`.carte-formation[data-module=${module}]`);
const texte = (page, selecteur) => page.locator(selecteur).first().textContent();

/** Answers a module's evaluation (an index per question, null to leave one unanswered). */
async function evaluer(page, module, choix) {
  await carte(page, module).locator('button:has-text("Passer l\'évaluation (/20)")').click();
  await page.waitForSelector('.evaluation');
  for (const [i, k] of choix.entries()) {
    if (k !== null) await page.check(`.evaluation [data-question=q${i + 1}] input[value="${k}"]`);
  }
  await page.click('button:has-text("Corriger et noter (/20)")');
  await page.waitForSelector('.ecran-formation .banniere-message');
  return texte(page, '.ecran-formation .banniere-message span');
}

test('mode formation : les fiches d\'entraînement restent hors de la liste réelle, des comptes et du journal', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    const journalAvant = (await commande(page, 'verifier_journal')).data.total;
    await page.click('.acces-rapide [data-module=module1]');
    await page.click('button.plus');
    await page.click('button:has-text("S\'entraîner sur ce formulaire")');
    await page.waitForSelector('.banniere.formation:has-text("Mode formation — Données fictives isolées")');
    await page.click('button.plus');
    assert.equal(await page.locator('button:has-text("S\'entraîner sur ce formulaire")').count(), 0);
    await page.fill('#champ-client_nom', 'Client fictif');
    await page.fill('#champ-telephone_client', '+242 06 000 00 00');
    await page.fill('#champ-designation', '3 chemises');
    await page.type('#champ-quantite', '3');
    await page.type('#champ-prix_unitaire', '1000');
    await page.type('#champ-montant_verse', '0');
    await page.click('button[type=submit]');
    await page.waitForSelector('[data-vue=liste]');
    assert.equal(await texte(page, '.compte-lignes'), '1 élément');
    assert.equal((await commande(page, 'verifier_journal')).data.total, journalAvant);
    // A second practice ticket, deleted from the list: no journal entry.
    await commande(page, 'enregistrer_fiche', { table: 'depots_tickets_linge', valeurs: { client_nom: 'Brouillon' }, formation: true });
    await page.fill('.recherche', 'brouillon');
    await page.locator('.table-liste tbody tr[data-id]:has-text("Brouillon") input[type=checkbox]').check();
    await page.click('#supprimer-selection:has-text("Supprimer (1)")');
    await page.click('button:has-text("Confirmer la suppression")');
    await page.waitForSelector('text=Aucun résultat ne correspond à votre recherche ou à vos filtres.');
    assert.equal((await commande(page, 'verifier_journal')).data.total, journalAvant);

    await page.click('.barre-laterale .entree:has-text("Accueil")');
    assert.equal(await texte(page, '#total-enregistrements'), '0');
    await ouvrirFormation(page);
    assert.match(await texte(page, '.carte-formation[data-module=module1] p'), /Fiches d'entraînement créées : 1 · À évaluer/);

    await page.click('button:has-text("Revenir au mode opérationnel")');
    assert.equal(await page.locator('.banniere.formation').count(), 0);
    await page.click('.barre-laterale .entree:has-text("Dépôts")');
    await page.waitForSelector('text=Aucun élément enregistré dans');
    const reelles = await commande(page, 'lire_fiches', { table: 'depots_tickets_linge', formation: false });
    assert.deepEqual(reelles.data.fiches, []);
  });
});

test('évaluation, certificat et diplôme : meilleure note gardée, dates de la première réussite, référence à chaque ouverture', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    // Time stands still from here, and its jumps fire no timer (the inactivity lock would):
    // the reference digits and the days are the test's.
    await page.clock.pauseAt(Date.now() + 1000);
    await ouvrirFormation(page, { horlogeArretee: true });
    await page.clock.setSystemTime(new Date(2027, 0, 5, 10, 0, 0, 42));
    assert.equal(await texte(page, '.ecran-formation h1'), 'Formation officielle — TAVRIN Blanvello Pro');
    assert.equal(await texte(page, '.progression'),
      'Apprenant : Awa · Progression : 0 module(s) réussi(s) sur 5 (seuil de réussite : 14/20).');

    // Four answers only: refused, the form stays and nothing is stored.
    assert.equal(await evaluer(page, 'module1', [0, 1, 1, 0, null]),
      "Répondez à l'ensemble des 5 questions avant de valider votre évaluation.");
    assert.equal(await page.locator('.evaluation').count(), 1);
    await page.click('.evaluation button:has-text("Annuler")');
    assert.deepEqual((await commande(page, 'lire_formation')).data.fiches, []);

    assert.equal(await evaluer(page, 'module1', [0, 1, 1, 1, 0]),
      'Note obtenue : 12/20 (3/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
    assert.equal(await texte(page, '.carte-formation[data-module=module1] .badge'), 'À reprendre');
    const lue = (await commande(page, 'lire_formation')).data;
    let [fiche] = lue.fiches;
    assert.equal(fiche.etat, 'en_cours');
    assert.equal(fiche.note, 12);
    // The reference's digits are the host's clock, which marks the evaluation.
    const reference = fiche.reference;
    assert.match(reference, /^CERT-BLV-MODULE1-\d{4}$/);
    assert.equal(fiche.id, `${lue.apprenant_id}::module1`);
    // The host marks from the answers: a page has no way to store a mark of its own, nor a
    // certificate for a module it has not passed.
    assert.equal(await page.evaluate(async () => 'enregistrer_formation' in await import('/ui/clients/commandes-hote.mjs')), false);
    assert.equal((await commande(page, 'generer_titre_formation', { typeTitre: 'certificat', module: 'module1' })).error,
      'Ce module n\'est pas encore réussi : passez son évaluation (14/20 requis).');

    await page.clock.setSystemTime(new Date(2027, 0, 6, 9, 0));
    assert.match(await evaluer(page, 'module1', JUSTES), /^Évaluation réussie pour « .+ » : 20\/20 \(5\/5 bonnes réponses\)\. Certificat officiel débloqué !$/);
    await page.clock.setSystemTime(new Date(2027, 0, 9, 9, 0));
    assert.equal(await evaluer(page, 'module1', [0, 1, 0, 1, 0]),
      'Note obtenue : 8/20 (2/5). Le seuil requis est de 14/20 — relisez le guide et réessayez.');
    assert.equal(await texte(page, '.carte-formation[data-module=module1] .badge'), 'Réussi');
    [fiche] = (await commande(page, 'lire_formation')).data.fiches;
    assert.deepEqual({ ...fiche }, {
      id: `${lue.apprenant_id}::module1`, apprenant_id: lue.apprenant_id, module_id: 'module1', etat: 'reussi', note: 20,
      date_reussite: '06/01/2027', date_delivrance: '06/01/2027', reference,
    });

    for (const module of ['module2', 'module3', 'module4']) await evaluer(page, module, JUSTES);
    assert.equal(await page.locator('.carte-diplome').count(), 0);
    await evaluer(page, 'module5', JUSTES);
    assert.match(await texte(page, '.carte-diplome'), /Tous les 5 modules ont atteint le seuil de 14\/20\./);

    // The certificate downloaded days later keeps the first pass's reference and dates.
    await carte(page, 'module1').locator('button:has-text("Certificat officiel")').click();
    await page.waitForSelector('dialog .apercu-titre');
    assert.match(await texte(page, 'dialog .apercu-titre'), /Réussite : 06\/01\/2027/);
    await page.screenshot({ path: join(sortie, 'formation-certificat-bureau.png') });
    await page.click('button:has-text("Télécharger en PDF officiel")');
    const message = await page.locator('.ecran-formation .banniere-message span').filter({ hasText: 'Fichier enregistré' }).textContent();
    const chemin = message.replace('Fichier enregistré dans : ', '');
    assert.ok(chemin.endsWith(`Certificat-TAVRIN-${reference}.pdf`), chemin);
    const texteParties = execFileSync('pdftotext', ['-layout', chemin, '-'], { encoding: 'utf8' });
    const pdf = execFileSync('pdftotext', [chemin, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
    const nomModule = await page.evaluate(async () => (await import('/ui/clients/operations-coeur.mjs')).catalogue().modules[0].nom);
    for (const attendu of [
      'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE', 'Décerné à', 'Awa',
      `TAVRIN certifie que Awa a réussi avec succès le module « ${nomModule} » de la formation officielle à l'utilisation de TAVRIN Blanvello Pro, avec la note vérifiée de 20/20 (seuil requis : 14/20).`,
      'Application métier', 'TAVRIN Blanvello Pro (v 1.0.1)', 'Module validé', `${nomModule} — Note 20/20`,
      'Date de réussite / Date de délivrance', '06/01/2027 / 06/01/2027', `Réf. : ${reference}`,
      'Réussite : 06/01/2027', 'Délivré le : 06/01/2027', 'Fait à', 'POUR TAVRIN', 'Le Manager',
      `Réf. ${reference} · Page 1 / 1`,
    ]) assert.ok(pdf.includes(attendu), `absent du PDF : ${attendu}\n${texteParties}`);
    execFileSync('pdftoppm', ['-png', '-r', '70', '-f', '1', '-l', '1', '-singlefile', chemin, join(sortie, 'formation-certificat-pdf')]);

    // Whatever the page sends, the certificate is the stored one.
    await commande(page, 'generer_titre_formation', { typeTitre: 'certificat', module: 'module1', note: 999, apprenant: 'Bintou' });

    // Each opening of the diploma makes a new reference and carries today's date.
    const references = [];
    for (const decalage of [0, 1_234]) {
      await page.clock.setSystemTime(new Date(2027, 0, 9, 10, 0, 0, decalage));
      await page.click('button:has-text("Ouvrir le diplôme officiel TAVRIN")');
      await page.waitForSelector('dialog .apercu-titre');
      assert.match(await texte(page, 'dialog .apercu-titre'), /Réussite : 09\/01\/2027.*Délivré le : 09\/01\/2027/);
      references.push(await page.locator('dialog .apercu-titre').getAttribute('data-reference'));
      await page.click('dialog button:has-text("Fermer")');
    }
    assert.match(references[0], /^DIPL-BLV-\d{4}$/);
    assert.notEqual(references[0], references[1]);

    await page.setViewportSize({ width: 390, height: 844 });
    await page.click('button:has-text("Ouvrir le diplôme officiel TAVRIN")');
    await page.waitForSelector('dialog .apercu-titre');
    await page.screenshot({ path: join(sortie, 'formation-diplome-telephone.png') });
    await page.click('dialog button:has-text("Fermer")');
    await page.screenshot({ path: join(sortie, 'formation-telephone.png'), fullPage: true });
    await page.setViewportSize({ width: 1280, height: 800 });
    await page.screenshot({ path: join(sortie, 'formation-bureau.png'), fullPage: true });
  }, { horloge: true });
});

test('aide et À propos : sujets du catalogue, « Prise en main » à chaque ouverture', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await page.click('button:has-text("Guide interactif")');
    await page.waitForSelector('.ecran-aide');
    const { fabricant, modules } = await page.evaluate(async () => {
      const coeur = await import('/ui/clients/operations-coeur.mjs');
      return { fabricant: coeur.fabricant(), modules: coeur.catalogue().modules };
    });
    assert.equal(await texte(page, '.ecran-aide h1'), 'Aide interactive hors ligne — TAVRIN Blanvello Pro');
    assert.equal(await texte(page, '.ecran-aide .haut-aide p'),
      `Guide pas-à-pas disponible sans Internet · Assistance WhatsApp : ${fabricant.numeroSupport}`);
    assert.deepEqual(await page.locator('.sujets [role=tab]').allTextContents(),
      ['Prise en main', ...modules.map((m) => m.nomCourt ?? m.nom)].map((n) => ` ${n}`));
    assert.deepEqual(await page.locator('.sujet-aide h2').allTextContents(),
      ['1. Travail 100 % hors ligne et données locales', '2. Sauvegardes chiffrées et sécurité']);
    assert.equal(await page.locator('.sujet-aide p strong').allTextContents().then((t) => t.join('|')), 'Paramètres');
    await page.screenshot({ path: join(sortie, 'aide-bureau.png'), fullPage: true });

    const m = modules[0];
    await page.click('.sujets [data-sujet=module1]');
    assert.equal(await texte(page, '.ecran-aide .sujet-aide h2'), `Module : ${m.nom}`);
    const obligatoires = m.champs.filter((c) => c.obligatoire).map((c) => c.libelle).join(', ');
    assert.equal(await texte(page, '.etapes-aide li:nth-child(2)'), `Renseignez les champs obligatoires : ${obligatoires}.`);
    assert.equal(await texte(page, '.sujet-aide > p'),
      `Objet géré : ${m.objetCentral} · Document associé : ${m.documents[0]?.nom ?? 'Document A4'}.`);
    assert.equal(await page.getAttribute('.cadre', 'data-ecran'), 'aide');
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: join(sortie, 'aide-telephone.png'), fullPage: true });
    await page.setViewportSize({ width: 1280, height: 800 });

    await page.click('.barre-laterale .entree:has-text("Accueil")');
    await page.click('button:has-text("Guide interactif")');
    assert.equal(await page.getAttribute('.sujets [data-sujet=prise-en-main]', 'aria-selected'), 'true');
    await page.click('.sujets [data-sujet=module2]');
    await page.click(`button:has-text("Ouvrir ${modules[1].nom}")`);
    await page.waitForSelector('.espace-module[data-module=module2]');

    await page.click('.barre-laterale .entree:has-text("À propos")');
    await page.waitForSelector('.ecran-apropos');
    const apropos = (await texte(page, '.ecran-apropos')).replace(/\s+/g, ' ');
    for (const attendu of [
      'À propos — TAVRIN Blanvello Pro', 'Version publique 1.0.1',
      "Application professionnelle hors ligne pour gérant de pressing et blanchisserie à l'atelier",
      `Assistance officielle TAVRIN (WhatsApp) : ${fabricant.numeroSupport}`, `Portail officiel : ${fabricant.portail}`,
      'ÉDITEUR OFFICIEL', 'POUR TAVRIN', 'Le Manager', fabricant.manager,
    ]) assert.ok(apropos.includes(attendu), `absent de À propos : ${attendu}`);
    await page.screenshot({ path: join(sortie, 'apropos-bureau.png'), fullPage: true });
    await page.setViewportSize({ width: 390, height: 844 });
    await page.screenshot({ path: join(sortie, 'apropos-telephone.png'), fullPage: true });
  });
});
