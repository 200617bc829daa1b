// The owner's settings screen on a real tavrin: identity edited live and stored, the country's
// currency and mentions, images that reach the PDF and the print page, orientations, form field
// display on the desktop and the phone layouts, samples. Screenshots go to build/e2e-sortie/.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { lancerChromium } from './commun/navigateur.mjs';
import { avecTavrin, creerProprietaire, lancerTavrin } from './commun/tavrin.mjs';
import { commande } from './commun/hote.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

async function ouvrirParametres(page) {
  await page.click('.en-tete [aria-label="Paramètres"]');
  await page.waitForSelector('.parametres');
}

/** A host command through the page's own client: {data, error}. */
async function structureStockee(page) {
  return (await commande(page, 'lire_structure')).data.structure;
}

async function preferences(page) {
  return (await commande(page, 'lire_preferences')).data.preferences;
}

const message = (page) => page.textContent('.message-parametres span');

async function attendreMessage(page, texte) {
  await page.waitForFunction((t) => document.querySelector('.message-parametres span')?.textContent === t, texte);
}

/** Computed height and label gap of a form field. */
function mesures(page, selecteurChamp) {
  return page.evaluate((s) => {
    const champ = document.querySelector(s);
    return {
      hauteur: parseFloat(getComputedStyle(champ).minHeight),
      ecart: parseFloat(getComputedStyle(champ.closest('.champ, .champ-formulaire')).rowGap),
    };
  }, selecteurChamp);
}

test('identité : pays et mentions, titre du tableau de bord en direct, nom stocké au redémarrage', async () => {
  // A data folder of the test's own, kept across the restart.
  const dossier = mkdtempSync(join(tmpdir(), 'tavrin-e2e-'));
  const premier = await lancerTavrin({ dossier });
  let navigateur = await lancerChromium();
  try {
    let page = await navigateur.newPage({ viewport: { width: 1280, height: 800 } });
    await page.goto(premier.adresse);
    await creerProprietaire(page);
    await ouvrirParametres(page);
    assert.deepEqual(await page.locator('.carte-parametres h2').allTextContents(), [
      'Identité de votre entreprise et documents A4',
      'Logo, signature et cachet client sur vos documents A4',
      'Orientation par défaut des impressions et exports PDF',
      'Affichage des formulaires, sauvegardes chiffrées et exemples',
    ]);

    // A country replaces the mentions typed before, with its displayed currency and ISO code.
    await page.fill('textarea[name=mentionsDroite]', 'Mentions tapées à la main');
    await page.selectOption('select[name=paysCode]', 'CI');
    assert.equal(await page.inputValue('textarea[name=mentionsDroite]'), "Côte d'Ivoire\nDevise : FCFA (XOF)");
    await page.selectOption('select[name=paysCode]', 'CD');
    assert.equal(await page.inputValue('textarea[name=mentionsDroite]'), 'République démocratique du Congo\nDevise : CDF (CDF)');
    await page.fill('input[name=nomOrganisme]', 'Pressing Étoile');
    await page.click('text=Enregistrer l\'identité');
    await attendreMessage(page, 'Identité et préférences documentaires enregistrées.');
    const stockee = await structureStockee(page);
    assert.equal(stockee.nomOrganisme, 'Pressing Étoile');
    assert.equal(stockee.devise, 'CDF');
    assert.equal(stockee.paysCode, 'CD');
    await page.click('.message-parametres button:has-text("Fermer")');
    assert.equal(await page.locator('.message-parametres').count(), 0);

    // Saving again with nothing changed still writes one journal entry; an empty name is stored empty.
    await page.fill('input[name=nomOrganisme]', '');
    await page.click('text=Enregistrer l\'identité');
    await attendreMessage(page, 'Identité et préférences documentaires enregistrées.');
    assert.equal((await structureStockee(page)).nomOrganisme, '');
    await page.fill('input[name=nomOrganisme]', 'Pressing Étoile');
    await page.click('text=Enregistrer l\'identité');
    await page.waitForFunction(() => document.querySelector('input[name=nomOrganisme]').value === 'Pressing Étoile');
    const journal = (await commande(page, 'lire_journal', { limite: 50 })).data.entrees;
    assert.equal(journal.filter((e) => e.action === 'MAJ_PARAMETRES').length, 3);

    // An edit not saved shows at once on the dashboard, and is gone after a restart.
    await page.fill('input[name=nomOrganisme]', 'Nom jamais enregistré');
    assert.equal((await structureStockee(page)).nomOrganisme, 'Pressing Étoile');
    await page.click('.barre-contextuelle >> text=Accueil');
    assert.equal(await page.textContent('.titre-ecran'), 'Tableau de bord — Nom jamais enregistré');
    assert.match(await page.textContent('.faits'), /République démocratique du Congo · CDF/);
    await navigateur.close();
    await premier.arreter();

    const second = await lancerTavrin({ dossier });
    navigateur = await lancerChromium();
    try {
      page = await navigateur.newPage({ viewport: { width: 1280, height: 800 } });
      await page.goto(second.adresse);
      await page.waitForSelector('#verrouillage');
      await page.fill('input[name=pin]', '123456');
      await page.click('button:has-text("Déverrouiller")');
      await page.waitForSelector('.accueil');
      assert.equal(await page.textContent('.titre-ecran'), 'Tableau de bord — Pressing Étoile');
    } finally {
      await second.arreter();
    }
  } finally {
    await navigateur.close();
    await premier.arreter();
    rmSync(dossier, { recursive: true, force: true });
  }
});

/** PNG, JPEG and WebP files drawn by the browser itself, as a user would pick them. */
async function imagesDeTest(page) {
  const images = await page.evaluate(() => {
    const dessiner = (largeur, hauteur, type, couleur) => {
      const toile = document.createElement('canvas');
      toile.width = largeur;
      toile.height = hauteur;
      const c = toile.getContext('2d');
      c.fillStyle = couleur;
      c.fillRect(0, 0, largeur, hauteur);
      c.fillStyle = '#E8A808';
      c.fillRect(largeur / 4, hauteur / 4, largeur / 2, hauteur / 2);
      return toile.toDataURL(type, 0.9).split(',')[1];
    };
    return {
      logo: dessiner(300, 120, 'image/png', '#1D3F91'),
      signature: dessiner(400, 200, 'image/jpeg', '#222222'),
      cachet: dessiner(160, 160, 'image/webp', '#B91C1C'),
    };
  });
  return {
    // A PNG under a JPEG name: stored as what it holds, or the PDF engine would refuse it.
    logo: { name: 'logo.jpg', mimeType: 'image/jpeg', buffer: Buffer.from(images.logo, 'base64') },
    signature: { name: 'signature.jpg', mimeType: 'image/jpeg', buffer: Buffer.from(images.signature, 'base64') },
    cachet: { name: 'cachet.webp', mimeType: 'image/webp', buffer: Buffer.from(images.cachet, 'base64') },
  };
}

/** The stored identity's record sheet exported as a PDF; its path and its images as pdfimages lists them. */
async function exporterFiche(page, nomFichier) {
  const { chemin, html } = await page.evaluate(async (nom) => {
    const coeur = await import('/ui/clients/operations-coeur.mjs');
    const hote = await import('/ui/clients/commandes-hote.mjs');
    const structure = (await hote.lire_structure()).data.structure;
    const module = coeur.catalogue().modules[0];
    const fiche = { ...module.exemples[0], id: 'fiche-essai' };
    const { document } = coeur.decrireDocument({
      module: module.id, fiches: [fiche], titre: module.objetCentral, orientation: 'portrait', typeDocument: 'fiche',
      structure, aujourdhui: '13/12/2026',
    });
    const exporte = await hote.exporter_pdf({ document, nomFichier: nom });
    if (exporte.error) throw new Error(exporte.error);
    return { chemin: exporte.data.chemin, html: coeur.construirePageImpression({ document }).html };
  }, nomFichier);
  const lignes = execFileSync('pdfimages', ['-list', chemin], { encoding: 'utf8' }).trim().split('\n').slice(2);
  const images = lignes.map((l) => {
    const c = l.trim().split(/\s+/);
    return { largeur: Number(c[3]), hauteur: Number(c[4]), encodage: c[8], ppp: Number(c[12]) };
  });
  return { chemin, images, html };
}

test('visuels : logo PNG, signature JPEG et cachet WebP jusque dans le PDF et la page d\'impression', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirParametres(page);
    const images = await imagesDeTest(page);

    // A file that is not one of the three image types changes nothing.
    await page.setInputFiles('input[type=file][aria-label="Importer mon logo"]',
      { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('pas une image') });
    await attendreMessage(page, 'Impossible de charger ce fichier image.');
    assert.equal((await structureStockee(page)).logoDataUrl, undefined);

    for (const [bouton, fichier, drapeau] of [
      ['Importer mon logo', images.logo, 'afficherLogo'],
      ['Importer ma signature', images.signature, 'apposerSignature'],
      ['Importer mon cachet', images.cachet, 'apposerCachet'],
    ]) {
      await page.click('.message-parametres button:has-text("Fermer")');
      await page.setInputFiles(`input[type=file][aria-label="${bouton}"]`, fichier);
      await attendreMessage(page, 'Visuel importé et activé pour vos documents A4.');
      assert.equal(await page.isChecked(`input[type=checkbox][name=${drapeau}]`), true);
      // The picker is emptied, so that the same file can be chosen again.
      assert.equal(await page.evaluate((b) => document.querySelector(`input[type=file][aria-label="${b}"]`).files.length, bouton), 0);
    }
    const stockee = await structureStockee(page);
    assert.match(stockee.logoDataUrl, /^data:image\/png;base64,/);
    assert.match(stockee.signatureDataUrl, /^data:image\/jpeg;base64,/);
    assert.match(stockee.cachetDataUrl, /^data:image\/webp;base64,/);
    assert.deepEqual([stockee.afficherLogo, stockee.apposerSignature, stockee.apposerCachet], [true, true, true]);

    // Previews: 34 px high, at most 80 px wide (44 for the stamp).
    const apercus = await page.evaluate(() => [...document.querySelectorAll('.apercu-visuel img')].map((i) => {
      const r = i.getBoundingClientRect();
      return [Math.round(r.width), Math.round(r.height)];
    }));
    assert.deepEqual(apercus, [[80, 34], [68, 34], [34, 34]]);
    await page.screenshot({ path: join(sortie, 'parametres-bureau.png'), fullPage: true });

    // In the PDF each picture is fitted into its box (logo 96 × 54 pt, signature 105 × 64, stamp
    // 72 × 72): the resolution pdfimages reads is its pixel width over its placed width in inches.
    const { images: dansLePdf, html } = await exporterFiche(page, 'fiche-visuels.pdf');
    assert.deepEqual(dansLePdf.map((i) => [i.largeur, i.hauteur, i.ppp]).sort(),
      [[160, 160, 160], [300, 120, 225], [400, 200, 274]].sort());
    assert.equal(dansLePdf.find((i) => i.largeur === 400).encodage, 'jpeg');
    // On the print page: logo at most 110 × 54 px, signature 130 × 66, stamp 76 × 76.
    for (const cle of ['logoDataUrl', 'signatureDataUrl', 'cachetDataUrl']) assert.ok(html.includes(`src="${stockee[cle]}"`), cle);
    const impression = await page.context().newPage();
    await impression.setContent(html);
    const tailles = await impression.evaluate(() => [...document.images].map((i) => {
      const r = i.getBoundingClientRect();
      return [Math.round(r.width), Math.round(r.height)];
    }));
    await impression.close();
    const bornes = [[110, 54], [130, 66], [76, 76]];
    assert.equal(tailles.length, 3);
    tailles.forEach(([l, h], i) => {
      const [ml, mh] = bornes[i];
      assert.ok(l <= ml && h <= mh && (l === ml || h === mh), `${l} × ${h} dans ${ml} × ${mh}`);
    });

    // Switched off, the logo leaves the PDF but stays stored; "Retour au manuscrit" leaves a blank space.
    await page.uncheck('input[type=checkbox][name=afficherLogo]');
    await attendreMessage(page, 'Identité et préférences documentaires enregistrées.');
    await page.click('text=Retour au manuscrit');
    await attendreMessage(page, 'Retour au manuscrit activé : vos documents laissent un espace libre pour signature manuelle.');
    const manuscrit = await structureStockee(page);
    assert.deepEqual([manuscrit.afficherLogo, manuscrit.apposerSignature, manuscrit.apposerCachet], [false, false, false]);
    assert.equal(manuscrit.logoDataUrl, stockee.logoDataUrl);
    const sansImage = await exporterFiche(page, 'fiche-manuscrit.pdf');
    assert.deepEqual(sansImage.images, []);
    assert.match(execFileSync('pdftotext', [sansImage.chemin, '-'], { encoding: 'utf8' }), /Signature et cachet/);
  });
});

test('visuels : « Apposer ma signature » sans signature importée est stocké, le PDF reste sans image', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirParametres(page);
    await page.check('input[type=checkbox][name=apposerSignature]');
    await attendreMessage(page, 'Identité et préférences documentaires enregistrées.');
    const stockee = await structureStockee(page);
    assert.equal(stockee.apposerSignature, true);
    assert.equal(stockee.signatureDataUrl, undefined);
    const { images, chemin } = await exporterFiche(page, 'fiche-sans-signature.pdf');
    assert.deepEqual(images, []);
    const texte = execFileSync('pdftotext', [chemin, '-'], { encoding: 'utf8' });
    assert.match(texte, /Signature et cachet/);
    assert.doesNotMatch(texte, /Signature importée/);
  });
});

test('orientations : choix mémorisés avec leur message, relus à chaque ouverture, recommandations rétablies', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirParametres(page);
    const ligne = (type) => page.locator(`.ligne-orientation[data-type=${type}]`);
    const coche = (type) => ligne(type).locator('[role=radio][aria-checked=true]').textContent();
    assert.deepEqual([await coche('fiche'), await coche('liste'), await coche('vierge')], ['Portrait', 'Paysage', 'Paysage']);
    assert.match(await ligne('fiche').textContent(), /Orientation :.*\(Recommandé : Portrait\)/);
    assert.match(await ligne('vierge').textContent(), /\(Recommandé : Paysage\)/);

    for (const [type, choix, texte] of [
      ['fiche', 'Paysage', 'Orientation des fiches individuelles enregistrée : Paysage.'],
      ['liste', 'Portrait', 'Orientation des états récapitulatifs enregistrée : Portrait.'],
      ['vierge', 'Portrait', 'Orientation des fiches vierges enregistrée : Portrait.'],
    ]) {
      await ligne(type).locator(`[role=radio]:has-text("${choix}")`).click();
      assert.equal(await message(page), texte);
    }
    assert.deepEqual((await preferences(page))['tavrin-doc-orientation-v1'],
      { fiche: 'landscape', liste: 'portrait', vierge: 'portrait', contrat: 'portrait', derniere: 'portrait' });

    // Another screen (or the viewer) may change them: the screen reads them again when opened.
    await page.click('.barre-contextuelle >> text=Accueil');
    await page.evaluate(async () => {
      const { memoriserOrientation } = await import('/ui/documents/orientations.mjs');
      memoriserOrientation('fiche', 'portrait');
      memoriserOrientation('vierge', 'landscape');
    });
    await ouvrirParametres(page);
    assert.equal(await page.locator('.message-parametres').count(), 0);
    assert.deepEqual([await coche('fiche'), await coche('liste'), await coche('vierge')], ['Portrait', 'Portrait', 'Paysage']);

    await page.click('text=Rétablir les recommandations (Portrait / Paysage)');
    assert.equal(await message(page), 'Orientations recommandées rétablies (Portrait pour fiches, Paysage pour états et fiches vierges).');
    assert.deepEqual([await coche('fiche'), await coche('liste'), await coche('vierge')], ['Portrait', 'Paysage', 'Paysage']);
    assert.equal('tavrin-doc-orientation-v1' in await preferences(page), false);
  });
});

test('affichage : bornes, 0 compté absent, curseurs appliqués à tous les champs, clé du compte', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    const { id } = (await commande(page, 'etat_demarrage')).data.connecte;
    await commande(page, 'ecrire_preference', { cle: `tavrin-form-affichage-${id}`, valeur: { hauteurChampPx: 70, espacementLibellePx: 0, personnaliseParUtilisateur: false, versionSchema: 2 } });
    await page.reload();
    await page.waitForSelector('.accueil');
    await ouvrirParametres(page);
    assert.match(await page.textContent('#carte-affichage'), /Hauteur \(56 px\).*Écart libellé \(8 px\)/);
    assert.deepEqual(await mesures(page, 'input[name=exemple-affichage]'), { hauteur: 56, ecart: 8 });
    assert.equal(await page.inputValue('input[name=exemple-affichage]'), 'Saisie confortable 16 px — hauteur et espacement appliqués');

    await page.fill('input[name=hauteurChampPx]', '50');
    await page.fill('input[name=espacementLibellePx]', '12');
    assert.match(await page.textContent('#carte-affichage'), /Hauteur \(50 px\).*Écart libellé \(12 px\)/);
    assert.deepEqual(await mesures(page, 'input[name=nomOrganisme]'), { hauteur: 50, ecart: 12 });
    const attendu = { hauteurChampPx: 50, espacementLibellePx: 12, personnaliseParUtilisateur: true, versionSchema: 2 };
    await page.waitForFunction(async (cle) => {
      const hote = await import('/ui/clients/commandes-hote.mjs');
      return (await hote.lire_preferences()).data.preferences[cle]?.hauteurChampPx === 50;
    }, `tavrin-form-affichage-${id}`);
    const stockees = await preferences(page);
    assert.deepEqual(stockees[`tavrin-form-affichage-${id}`], attendu);
    assert.deepEqual(stockees['tavrin-form-affichage'], attendu);

    // The record form of a module takes the same sizes.
    await page.click('.barre-contextuelle >> text=Accueil');
    await page.click('[data-module=module1]');
    await page.click('button[aria-label^="Nouveau — "]');
    await page.waitForSelector('.champ-formulaire input');
    assert.deepEqual(await mesures(page, '.champ-formulaire input'), { hauteur: 50, ecart: 12 });
    await page.click('.barre-contexte-module >> text=Annuler');

    await ouvrirParametres(page);
    await page.click('text=Rétablir les valeurs par défaut');
    assert.deepEqual(await mesures(page, 'input[name=exemple-affichage]'), { hauteur: 44, ecart: 8 });
  });
});

test('affichage sur téléphone : 44/8 non choisis lus et réécrits 40/2, unité dp', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    const { id } = (await commande(page, 'etat_demarrage')).data.connecte;
    const bureau = { hauteurChampPx: 44, espacementLibellePx: 8, personnaliseParUtilisateur: false, versionSchema: 2 };
    await commande(page, 'ecrire_preference', { cle: 'tavrin-form-affichage-android', valeur: bureau });
    await page.reload();
    await page.waitForSelector('.accueil');
    // The layout class changes: the phone's own values are read for the signed-in account.
    await page.setViewportSize({ width: 390, height: 800 });
    await page.waitForFunction(() => document.documentElement.dataset.disposition === 'telephone');
    const reecrit = { hauteurChampPx: 40, espacementLibellePx: 2, personnaliseParUtilisateur: false, versionSchema: 2 };
    await page.waitForFunction(async (cle) => {
      const hote = await import('/ui/clients/commandes-hote.mjs');
      return (await hote.lire_preferences()).data.preferences[cle]?.hauteurChampPx === 40;
    }, 'tavrin-form-affichage-android');
    const stockees = await preferences(page);
    assert.deepEqual(stockees['tavrin-form-affichage-android'], reecrit);
    assert.deepEqual(stockees[`tavrin-form-affichage-android-${id}`], reecrit);

    await page.click('.barre-inferieure >> text=Plus');
    await page.click('.panneau-plus >> text=Paramètres');
    await page.waitForSelector('.parametres');
    assert.deepEqual(await page.locator('.rubriques-parametres button').allTextContents(), ['Identité', 'Visuels A4', 'Orientation', 'Affichage']);
    assert.match(await page.textContent('#carte-affichage'), /Hauteur \(40 dp\).*Écart libellé \(2 dp\)/);
    assert.deepEqual(await mesures(page, 'input[name=exemple-affichage]'), { hauteur: 40, ecart: 2 });
    assert.equal(await page.inputValue('input[name=exemple-affichage]'), 'Saisie 40 dp / 2 dp — compacte et confortable');
    await page.screenshot({ path: join(sortie, 'parametres-telephone-haut.png') });
    await page.click('.rubriques-parametres >> text=Visuels A4');
    await page.waitForFunction(() => document.getElementById('carte-visuels').getBoundingClientRect().top < 200);
    await page.screenshot({ path: join(sortie, 'parametres-telephone-visuels.png') });
    await page.click('.rubriques-parametres >> text=Affichage');
    await page.waitForFunction(() => document.getElementById('carte-affichage').getBoundingClientRect().top < 200);
    await page.screenshot({ path: join(sortie, 'parametres-telephone-affichage.png') });

    // Chosen by the user, 44/8 stay on the phone.
    await page.fill('input[name=hauteurChampPx]', '44');
    await page.fill('input[name=espacementLibellePx]', '8');
    await page.click('text=Rétablir par défaut (40 dp / 2 dp)');
    assert.match(await page.textContent('#carte-affichage'), /Hauteur \(40 dp\)/);
    await page.fill('input[name=hauteurChampPx]', '44');
    await page.fill('input[name=espacementLibellePx]', '8');
    await page.reload();
    await page.waitForSelector('.accueil');
    await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--hauteur-champ') === '44px');
  }, { viewport: { width: 1280, height: 800 } });
});

test('exemples : générés puis effacés avec leur nombre, les fiches réelles gardées', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirParametres(page);
    await page.click('text=Générer des exemples');
    await attendreMessage(page, '31 exemples créés.');
    const module = await page.evaluate(async () => (await import('/ui/clients/operations-coeur.mjs')).catalogue().modules[0]);
    const reelle = await commande(page, 'enregistrer_fiche', { table: module.table, valeurs: { ...module.exemples[1], numero_ticket: 'BLV-REEL-1' } });
    assert.equal(reelle.error, null);
    await page.click('text=Effacer les exemples');
    await attendreMessage(page, '31 exemples supprimés (vos fiches réelles sont préservées).');
    const nombres = (await commande(page, 'compter_fiches')).data.nombres;
    assert.deepEqual(Object.values(nombres), [1, 0, 0, 0, 0, 0, 0]);
    const restante = (await commande(page, 'lire_fiches', { table: module.table })).data.fiches;
    assert.deepEqual(restante.map((f) => f.numero_ticket), ['BLV-REEL-1']);
    assert.equal(await page.isDisabled('button:has-text("Sauvegarde chiffrée")'), false);
    assert.equal(await page.isDisabled('button:has-text("Restaurer sauvegarde")'), false);
  });
});
