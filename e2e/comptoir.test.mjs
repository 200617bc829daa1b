// The counter on a real program: a 40-row price list imported from CSV, a first deposit and a
// returning customer's deposit typed with the keyboard alone (the keystrokes counted), the stored
// ticket and its PDF read back with pdftotext, a phone's deposit taken offline that arrives once,
// and an operator's price change refused on the PC and on the phone.
// Screenshots of the counter go to build/e2e-sortie/.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin, creerProprietaire } from './commun/tavrin.mjs';
import { commande, fiches } from './commun/hote.mjs';
import { ouvrirTelephone, rejoindreEtPersonnaliser } from './commun/telephone.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

const TICKETS = 'depots_tickets_linge';
const TARIFS = 'tarifs_articles';


/** The price list an owner types in a spreadsheet: three articles of the test and 37 others. */
function grilleCsv() {
  const lignes = [
    ['Costume 2 pièces', 'Nettoyage à sec (Costumes / Robes)', 'pièce', '3500', '3'],
    ['Chemise', 'Lavage industriel + Repassage manuel', 'pièce', '700', '2'],
    ['Linge au kilo', 'Blanchisserie au poids / Lots pro', 'kg', '1000', '2'],
  ];
  for (let i = 1; i <= 37; i += 1) lignes.push([`Tenue n° ${i}`, 'Repassage manuel seul', 'pièce', String(200 + 50 * i), '1']);
  const entete = 'Article;Type de traitement;Unité;Prix (FCFA);Délai standard (jours);Actif';
  return [entete, ...lignes.map((l) => [...l, 'Actif'].join(';'))].join('\r\n');
}

/** Typing as a clerk does, each key counted. */
function clavier(page) {
  let frappes = 0;
  return {
    taper: async (texte) => { for (const c of texte) { await page.keyboard.type(c); frappes += 1; } },
    touche: async (nom) => { await page.keyboard.press(nom); frappes += 1; },
    frappes: () => frappes,
  };
}

/** JJ/MM/AAAA `jours` days after a JJ/MM/AAAA date. */
function plusJours(date, jours) {
  const [j, m, a] = date.split('/').map(Number);
  const d = new Date(Date.UTC(a, m - 1, j + jours));
  return `${String(d.getUTCDate()).padStart(2, '0')}/${String(d.getUTCMonth() + 1).padStart(2, '0')}/${d.getUTCFullYear()}`;
}

async function ouvrirComptoir(page) {
  await page.click('#accueil-nouveau-depot');
  await page.waitForSelector('.comptoir');
  await page.waitForFunction(() => /^DEP-\d\d-[A-Z]+\d{4,6}$/.test(document.getElementById('depot-numero')?.textContent ?? ''));
  await page.waitForFunction(() => document.activeElement?.id === 'depot-telephone');
}

test('comptoir : grille importée, dépôt d\'un client connu en 30 frappes au plus, ticket, PDF, téléphone hors ligne, tarifs refusés à l\'opérateur', async () => {
  await avecTavrin(async ({ page, navigateur }) => {
    await creerProprietaire(page, { identifiant: 'Patron' });

    // The price list from the owner's spreadsheet.
    await page.click('.acces-rapide [data-module=module6]');
    await page.waitForSelector('.espace-module[data-module=module6]');
    await page.setInputFiles('#outil-import-csv input', { name: 'tarifs.csv', mimeType: 'text/csv', buffer: Buffer.from(grilleCsv()) });
    await page.waitForFunction(() => /40 élément/.test(document.querySelector('.compte-lignes')?.textContent ?? ''));
    const grille = await fiches(page, TARIFS);
    assert.equal(grille.length, 40);
    assert.ok(grille.every((t) => /^TAR-\d\d-A\d{4}$/.test(t.code_tarif)), 'chaque tarif importé reçoit son code');

    // A first deposit: an unknown number, the name typed, one line, then "Enregistrer et imprimer".
    await page.click('.entree:has-text("Accueil")');
    await ouvrirComptoir(page);
    await page.keyboard.type('06 614 27 53');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'depot-client');
    assert.equal(await page.textContent('#depot-message'), 'Nouveau client : saisissez son nom.');
    await page.keyboard.type('M. Arsène Nkouka');
    await page.selectOption('#depot-categorie', 'Particulier');
    await page.keyboard.press('Enter');
    await page.keyboard.type('chem');
    await page.waitForSelector('#depot-suggestions');
    await page.keyboard.press('Enter');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#depot-lignes tbody tr');
    await page.click('#depot-enregistrer-imprimer');
    await page.waitForSelector('dialog[open][aria-label^="Visualiseur PDF A4"]');
    await page.keyboard.press('Escape');

    // The returning customer: a suit, 4 shirts and 2.5 kg of linen, an advance in cash.
    await page.click('.entree:has-text("Accueil")');
    await ouvrirComptoir(page);
    const numero = await page.textContent('#depot-numero');
    await page.keyboard.type('066142753');
    const k = clavier(page);
    await k.touche('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'depot-article');
    assert.equal(await page.inputValue('#depot-client'), 'M. Arsène Nkouka');
    for (const [debut, quantite] of [['cos', ''], ['che', '4'], ['lin', '2,5']]) {
      await k.taper(debut);
      await page.waitForSelector('#depot-suggestions');
      await k.touche('Enter');
      await page.waitForFunction(() => document.activeElement?.id === 'depot-quantite');
      if (quantite) await k.taper(quantite);
      await k.touche('Enter');
      await page.waitForFunction(() => document.activeElement?.id === 'depot-article');
    }
    assert.equal(await page.textContent('#depot-total'), '8 800 FCFA');
    await k.touche('Enter');
    await page.waitForFunction(() => document.activeElement?.id === 'depot-acompte');
    await k.taper('5000');
    assert.equal(await page.textContent('#depot-reste'), '3 800 FCFA');
    await page.screenshot({ path: join(sortie, 'comptoir-pc.png'), fullPage: true });
    await k.touche('Enter');
    await page.waitForFunction((n) => document.getElementById('depot-message')?.textContent.startsWith(`Ticket ${n} enregistré`), numero);
    assert.ok(k.frappes() <= 30, `${k.frappes()} frappes après le numéro de téléphone`);

    const ticket = (await fiches(page, TICKETS)).find((f) => f.numero_ticket === numero);
    assert.deepEqual(ticket.lignes.map((l) => [l.article, l.quantite, l.unite, l.prix_unitaire, l.montant]),
      [['Costume 2 pièces', 1, 'pièce', 3500, 3500], ['Chemise', 4, 'pièce', 700, 2800], ['Linge au kilo', 2.5, 'kg', 1000, 2500]]);
    assert.deepEqual([ticket.client_nom, ticket.quantite, ticket.montant_total, ticket.montant_verse, ticket.reste_a_payer, ticket.statut],
      ['M. Arsène Nkouka', 7.5, 8800, 5000, 3800, 'Reçu — À trier']);
    assert.equal(ticket.date_retrait_prevue, plusJours(ticket.date_depot, 3));
    assert.deepEqual(ticket.paiements.map((p) => [p.montant, p.mode, p.nature, p.auteur]), [[5000, 'Espèces', 'Acompte', 'Patron']]);

    // The ticket's document lists the three lines and the total.
    await page.click('.entree:has-text("Accueil")');
    await page.click('.acces-rapide [data-module=module1]');
    // The register opens where the printed ticket left it: on that ticket's sheet.
    await page.click('button:has-text("Retour à la liste")');
    await page.waitForSelector('.espace-module[data-module=module1] .compte-lignes:not(:empty)');
    await page.locator('.table-liste tbody tr[data-id]', { hasText: numero }).locator('button:has-text("Ouvrir")').click();
    await page.waitForSelector('[data-vue=fiche]');
    await page.click('#fiche-pdf');
    await page.waitForFunction(() => /Fichier enregistré dans : .*\.pdf/.test(document.querySelector('.banniere-message span')?.textContent ?? ''));
    const pdf = (await page.textContent('.banniere-message span')).match(/Fichier enregistré dans : (.*\.pdf)/)[1];
    const lu = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    for (const motif of [/Costume 2 pièces/, /4 pièce\(s\) · Chemise/, /2,5 kg · Linge au kilo/, /8 800 FCFA/]) assert.match(lu, motif);

    // A manager's phone takes a deposit offline; it reaches the PC once.
    const invitation = async (identifiant, role) => {
      const r = await commande(page, 'creer_collaborateur', {
        nom_complet: identifiant, identifiant, mot_de_passe: 'initial1', pin: '246810', role, telephone_whatsapp: '', base: 'http://127.0.0.1',
      });
      assert.equal(r.error, null, r.error);
      return r.data.invitation.code;
    };
    const codeGina = await invitation('gina', 'gestionnaire');
    const codeOmar = await invitation('omar', 'operateur');
    const demarre = await commande(page, 'demarrer_serveur_wifi', { port: 0 });
    assert.equal(demarre.error, null, demarre.error);
    const base = `http://127.0.0.1:${(await commande(page, 'etat_serveur_wifi')).data.port}`;
    const telephone = async (code) => {
      const { contexte, page: tel } = await ouvrirTelephone(navigateur, `${base}/rejoindre-equipe?invite=${code}`);
      await rejoindreEtPersonnaliser(tel);
      return { contexte, tel };
    };
    const gina = await telephone(codeGina);
    await gina.tel.click('#accueil-nouveau-depot');
    await gina.tel.waitForSelector('.comptoir');
    await gina.tel.waitForFunction(() => /^DEP-\d\d-B\d{4}$/.test(document.getElementById('depot-numero')?.textContent ?? ''));
    const numeroTelephone = await gina.tel.textContent('#depot-numero');
    await gina.contexte.setOffline(true);
    await gina.tel.fill('#depot-telephone', '05 532 18 46');
    await gina.tel.fill('#depot-client', 'Restaurant Le Fleuve');
    await gina.tel.tap('#depot-article');
    await gina.tel.keyboard.type('tenue n° 1');
    await gina.tel.tap('#depot-suggestions li >> nth=0');
    await gina.tel.fill('#depot-quantite', '12');
    await gina.tel.tap('#depot-ajouter');
    await gina.tel.waitForSelector('#depot-lignes tbody tr');
    await gina.tel.screenshot({ path: join(sortie, 'comptoir-telephone.png'), fullPage: true });
    await gina.tel.tap('#depot-enregistrer');
    await gina.tel.waitForFunction(() => /Hors ligne/.test(document.getElementById('depot-message')?.textContent ?? ''));
    await gina.contexte.setOffline(false);
    // Sent again by the phone's queue once the Wi-Fi is back.
    for (let essai = 0; essai < 60 && !(await fiches(page, TICKETS)).some((f) => f.numero_ticket === numeroTelephone); essai += 1) {
      await new Promise((r) => { setTimeout(r, 500); });
    }
    const recus = (await fiches(page, TICKETS)).filter((f) => f.client_nom === 'Restaurant Le Fleuve');
    assert.equal(recus.length, 1);
    assert.deepEqual([recus[0].numero_ticket, recus[0].montant_total, recus[0].statut], [numeroTelephone, 12 * 250, 'Reçu — À trier']);
    await gina.contexte.close();

    // An operator reads the price list and may not change it: on the phone, then on the PC.
    const omar = await telephone(codeOmar);
    await omar.tel.tap('.barre-inferieure .entree:has-text("Plus")');
    await omar.tel.tap('.panneau-plus .entree:has-text("Tarifs")');
    await omar.tel.waitForFunction(() => /^40 éléments? · Lecture seule$/.test(document.querySelector('.compte-lignes')?.textContent ?? ''));
    assert.equal(await omar.tel.locator('button.plus').count(), 0);
    const refusTelephone = await omar.tel.evaluate(async (t) => {
      const donnees = await import('/ui/workspace/donnees.mjs');
      return donnees.ecrireFiche('tarifs_articles', { ...t, prix: 1 }, { versionDepart: t.version_enregistrement });
    }, grille[0]);
    assert.equal(refusTelephone.ok, false);
    assert.match(refusTelephone.message, /la modification des « Tarifs » est réservée au Gestionnaire ou au Propriétaire/);
    await omar.contexte.close();

    await page.click('#bouton-verrouiller');
    await page.waitForSelector('#verrouillage');
    const compte = page.locator('[name=compte]');
    if (await compte.evaluate((e) => e.tagName) === 'SELECT') await compte.selectOption('omar');
    else await compte.fill('omar');
    await page.fill('input[name=pin]', '135790');
    await page.click('button:has-text("Déverrouiller")');
    await page.waitForSelector('.accueil');
    await page.click('.acces-rapide [data-module=module6]');
    await page.waitForSelector('.espace-module[data-module=module6] .compte-lignes:not(:empty)');
    assert.equal(await page.locator('button.plus').count(), 0, 'aucun bouton de création de tarif pour un opérateur');
    assert.match(await page.textContent('.compte-lignes'), / · Lecture seule$/);
    const refusPc = await commande(page, 'enregistrer_fiche', { table: TARIFS, valeurs: { ...grille[0], prix: 1 } });
    assert.match(refusPc.error, /la modification des « Tarifs » est réservée au Gestionnaire ou au Propriétaire/);
    assert.equal((await fiches(page, TARIFS)).find((t) => t.id === grille[0].id).prix, grille[0].prix);
  });
});

test('comptoir : une fenêtre fermée en pleine saisie rend le dépôt, la ligne commencée et le même numéro', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirComptoir(page);
    await page.fill('#depot-telephone', '06 111 22 33');
    await page.fill('#depot-client', 'Mme Okemba');
    await page.fill('#depot-article', 'Pull rou');
    const numero = await page.textContent('#depot-numero');
    await page.reload();
    await page.waitForSelector('.accueil, #verrouillage');
    if (await page.$('#verrouillage')) {
      await page.fill('input[name=pin]', '123456');
      await page.click('button:has-text("Déverrouiller")');
      await page.waitForSelector('.accueil');
    }
    await ouvrirComptoir(page);
    assert.deepEqual(
      [await page.inputValue('#depot-telephone'), await page.inputValue('#depot-client'), await page.inputValue('#depot-article'), await page.textContent('#depot-numero')],
      ['06 111 22 33', 'Mme Okemba', 'Pull rou', numero],
    );
  });
});
