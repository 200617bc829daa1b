// What leaves a module screen, on a real program: the CSV file's bytes and its import back, the
// selection's PDF read back with pdftotext, the blank form's orientation across visits, printing,
// the WhatsApp recap to the customer (the program's "open" is recorded, never run), and the viewer.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin, creerProprietaire } from './commun/tavrin.mjs';
import { fiches as lireFiches, ouvrirModule } from './commun/hote.mjs';

const racine = resolve(fileURLToPath(new URL('..', import.meta.url)));
const sortie = join(racine, 'build/e2e-sortie');

/** A PATH whose xdg-open writes its argument to a file instead of opening anything. */
function ouvertureEnregistree() {
  const dossier = mkdtempSync(join(tmpdir(), 'tavrin-ouvrir-'));
  const journal = join(dossier, 'ouvertures.txt');
  writeFileSync(join(dossier, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${journal}'\n`);
  chmodSync(join(dossier, 'xdg-open'), 0o755);
  return {
    env: { PATH: `${dossier}:${process.env.PATH}` },
    lues: () => (existsSync(journal) ? readFileSync(journal, 'utf8').split('\n').filter(Boolean) : []),
    /** The opened addresses once `nombre` are there: the program answers before its child has written. */
    async attendre(nombre) {
      for (let essai = 0; essai < 100 && this.lues().length < nombre; essai += 1) await new Promise((r) => { setTimeout(r, 50); });
      return this.lues();
    },
  };
}

async function avecExemples(page) {
  await creerProprietaire(page);
  await page.click('#charger-exemples');
  await page.waitForFunction(() => document.getElementById('total-enregistrements')?.textContent === '31');
}

const banniere = (page) => page.locator('.banniere-message span').first();

async function attendreBanniere(page, motif) {
  await page.waitForFunction((source) => new RegExp(source).test(document.querySelector('.banniere-message span')?.textContent ?? ''), motif.source);
  return (await banniere(page).textContent()).match(motif);
}

async function importer(page, nom, contenu) {
  await page.setInputFiles('#outil-import-csv input', { name: nom, mimeType: 'text/csv', buffer: Buffer.from(contenu) });
}

test('CSV : octets du fichier, import du même fichier, virgules, clés en capitales, en-tête seul', async () => {
  await avecTavrin(async ({ page }) => {
    await avecExemples(page);
    await ouvrirModule(page, 'module1');

    // A comma-separated file, its header written with the keys in capitals.
    await importer(page, 'virgules.csv', 'CLIENT_NOM,PRIX_UNITAIRE,QUANTITE,TELEPHONE_CLIENT,MONTANT_VERSE\n"Hôtel ""Étoile""; Brazza","1 250,5",abc,=1+1,\n');
    await attendreBanniere(page, /^1 ligne\(s\) importée\(s\) depuis le fichier CSV\.$/);
    let fiches = await lireFiches(page, 'depots_tickets_linge');
    const hotel = fiches.find((f) => f.client_nom === 'Hôtel "Étoile"; Brazza');
    assert.ok(hotel);
    assert.equal(hotel.prix_unitaire, 1250.5);
    assert.equal(hotel.quantite, 0);
    assert.equal(hotel.est_exemple, false);
    assert.match(hotel.numero_ticket, /^DEP-\d\d-A\d{4}$/);

    await page.click('#outil-csv');
    const [, chemin] = await attendreBanniere(page, /^4 ligne\(s\) CSV exportée\(s\)\. Fichier enregistré dans : (.*depots-tickets-\d\d-\d\d-\d{4}-\d\dh\d\d\.csv)$/);
    const octets = readFileSync(chemin);
    assert.deepEqual([...octets.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    const texte = octets.subarray(3).toString('utf8');
    const lignes = texte.split('\r\n');
    assert.equal(lignes.length, 5);
    assert.ok(!texte.endsWith('\r\n'));
    assert.ok(!/[^\r]\n/.test(texte));
    assert.match(lignes[0], /^N° ticket \/ étiquette;Date de dépôt;Date de retrait promise;Client ou établissement;/);
    assert.ok(texte.includes(';"Hôtel ""Étoile""; Brazza";'));
    // A text a spreadsheet would run is written as text; amounts stay numbers.
    assert.ok(texte.includes(";'=1+1;"));
    assert.ok(texte.includes(";'+242 06 614 27 53;"));
    assert.ok(texte.includes(';1250.5;'));

    // The same file imported back: four new records with the very same values.
    await importer(page, 'retour.csv', octets);
    await attendreBanniere(page, /^4 ligne\(s\) importée\(s\) depuis le fichier CSV\.$/);
    fiches = await lireFiches(page, 'depots_tickets_linge');
    assert.equal(fiches.length, 8);
    const { module } = await page.evaluate(async () => (await import('/ui/clients/operations-coeur.mjs')).definitionModule({ module: 'module1' }));
    const valeurs = (f) => JSON.stringify(module.champs.map((c) => f[c.cle] ?? ''));
    const parValeurs = new Map();
    for (const f of fiches) parValeurs.set(valeurs(f), (parValeurs.get(valeurs(f)) ?? 0) + 1);
    assert.deepEqual([...parValeurs.values()], [2, 2, 2, 2]);
    assert.equal(await page.textContent('.compte-lignes'), '8 éléments');

    await importer(page, 'vide.csv', 'Client ou établissement;Quantité\r\n\r\n');
    await attendreBanniere(page, /^Le fichier CSV ne contient aucune donnée à importer\.$/);
    await importer(page, 'latin1.csv', Buffer.from([0x43, 0x6c, 0x69, 0x65, 0x6e, 0x74, 0x0a, 0xe9, 0x0a]));
    await attendreBanniere(page, /^Impossible de lire ce fichier CSV\. Vérifiez l'encodage UTF-8 et les colonnes\.$/);
    // A file above 16 MB is refused before it is read.
    await importer(page, 'enorme.csv', Buffer.concat([Buffer.from('Client ou établissement\n'), Buffer.alloc(16 * 1024 * 1024, 'a')]));
    await attendreBanniere(page, /^Le fichier CSV dépasse 16 Mo : découpez-le en plusieurs fichiers pour l'importer\.$/);
    // Batches are cut by count and by JSON bytes (a line alone above the limit still makes its own batch).
    const lots = await page.evaluate(async () => {
      const { lotsImport } = await import('/ui/documents/sorties.mjs');
      const tailles = (fiches, max) => lotsImport(fiches, max).map((l) => l.length);
      const court = { client_nom: 'Awa' };
      const long = { client_nom: 'é'.repeat(600) };
      return [tailles(Array(1201).fill(court)), tailles([court, long, court, long, long], 1300), tailles([long], 10), tailles([])];
    });
    assert.deepEqual(lots, [[500, 500, 201], [3, 1, 1], [1], []]);
    // A second file chosen while an import runs is ignored, and the picker is disabled meanwhile.
    const vuDesactive = await page.evaluate(async () => {
      const { importerCsv } = await import('/ui/documents/sorties.mjs');
      const entree = (nom, lignes) => {
        const donnees = new DataTransfer();
        donnees.items.add(new File([['Client ou établissement', ...lignes].join('\n')], nom, { type: 'text/csv' }));
        const champ = document.createElement('input');
        champ.type = 'file';
        champ.files = donnees.files;
        return champ;
      };
      let fini = false;
      const premier = importerCsv(entree('a.csv', Array.from({ length: 600 }, (_, i) => `Premier ${i}`))).then(() => { fini = true; });
      await importerCsv(entree('b.csv', ['Second']));
      let vu = false;
      while (!fini && !vu) {
        vu = document.querySelector('#outil-import-csv input').disabled;
        await new Promise((r) => requestAnimationFrame(r));
      }
      await premier;
      return vu;
    });
    assert.equal(vuDesactive, true);
    await attendreBanniere(page, /^600 ligne\(s\) importée\(s\)/);
    assert.equal(await page.isDisabled('#outil-import-csv input'), false);
    const noms = (await lireFiches(page, 'depots_tickets_linge')).map((f) => f.client_nom);
    assert.equal(noms.filter((n) => n.startsWith('Premier ')).length, 600);
    assert.ok(!noms.includes('Second'));

    // On a phone (the page marked by the LAN server) a file is the browser's own download.
    const [telechargement, resultat] = await Promise.all([
      page.waitForEvent('download'),
      page.evaluate(async () => {
        const marque = Object.assign(document.createElement('meta'), { name: 'tavrin-wifi-host', content: '1' });
        document.head.append(marque);
        const { enregistrerFichier } = await import('/ui/documents/livraison.mjs');
        const r = await enregistrerFichier('essai.csv', 'text/csv;charset=utf-8', btoa('a;b'), true);
        marque.remove();
        return r;
      }),
    ]);
    assert.deepEqual(resultat, { ok: true, chemin: 'essai.csv', message: 'Fichier « essai.csv » téléchargé.' });
    assert.equal(telechargement.suggestedFilename(), 'essai.csv');
    assert.equal(readFileSync(await telechargement.path(), 'utf8'), 'a;b');

    const regles = await page.evaluate(async () => {
      const l = await import('/ui/documents/livraison.mjs');
      const w = await import('/ui/commun/whatsapp.mjs');
      return {
        pdf: ['etat', 'etat.pdf', 'etat.PDF'].map(l.avecExtensionPdf),
        dossiers: ['TAVRIN Blanvello Pro', 'Ét@t  é ', '***'].map((n) => l.dossierApp(n)),
        pages: await l.rendrePagesPdf('JVBERi0='),
        natives: l.pagesNativesDisponibles(),
        sansDestinataire: w.lienWhatsApp('a b', '', { repliSupport: false }),
        support: w.lienWhatsApp('a', 'abc'),
      };
    });
    assert.deepEqual(regles.pdf, ['etat.pdf', 'etat.pdf', 'etat.PDF.pdf']);
    assert.deepEqual(regles.dossiers, ['TAVRIN Blanvello Pro', 'Ett  e', 'TAVRIN']);
    assert.deepEqual(regles.pages, { ok: false, pages: [], message: 'Rendu PDF natif indisponible hors Android.' });
    assert.equal(regles.natives, false);
    assert.equal(regles.sansDestinataire, 'https://wa.me/?text=a%20b');
    assert.match(regles.support, /^https:\/\/wa\.me\/\d+\?text=a$/);
  });
});

test('PDF de la sélection visible, fiche vierge selon la visite, impression, récapitulatif WhatsApp au client', async () => {
  const ouvertures = ouvertureEnregistree();
  await avecTavrin(async ({ page }) => {
    await avecExemples(page);
    await ouvrirModule(page, 'module1');

    await page.check('#tout-selectionner');
    await page.waitForSelector('#exporter-selection');
    await page.fill('.recherche', 'serviettes');
    await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '2 éléments (exemples)');
    await page.click('#exporter-selection');
    const [, pdf] = await attendreBanniere(page, /^Fichier enregistré dans : (.*depots-tickets-\d\d-\d\d-\d{4}-\d\dh\d\d\.pdf) \(Paysage \(A4 horizontal\)\)$/);
    const lu = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    assert.match(lu, /MODULE|Sélection/i);
    assert.match(lu, /TOTAL \(2\)/);
    assert.match(lu, /Restaurant Le Fleuve/);
    assert.doesNotMatch(lu, /Nkouka/);
    await page.screenshot({ path: join(sortie, 'outils-liste.png') });

    // A list orientation chosen during the visit gives the blank form its orientation…
    await page.fill('.recherche', '');
    await page.click('#orientation-liste button:has-text("Portrait")');
    await page.click('#outil-fiche-vierge');
    await attendreBanniere(page, /fiche-vierge-module1-portrait\.pdf \(Portrait \(A4 vertical\)\)$/);
    // …and at the next visit the stored blank-form preference applies again.
    await ouvrirModule(page, 'module2');
    await ouvrirModule(page, 'module1');
    await page.click('#outil-fiche-vierge');
    await attendreBanniere(page, /fiche-vierge-module1-landscape\.pdf \(Paysage \(A4 horizontal\)\)$/);

    await page.fill('.recherche', 'Nkouka');
    await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '1 élément (exemples)');
    await page.locator('.table-liste tbody tr[data-id] >> text=Ouvrir').click();
    await page.screenshot({ path: join(sortie, 'fiche-actions.png') });
    await page.click('#fiche-whatsapp');
    await attendreBanniere(page, /^WhatsApp ouvert avec le récapitulatif de la fiche\.$/);
    const liens = await ouvertures.attendre(1);
    assert.equal(liens.length, 1);
    assert.match(liens[0], /^https:\/\/wa\.me\/242066142753\?text=/);
    const message = decodeURIComponent(liens[0].split('?text=')[1]);
    assert.match(message, /^\*Mon Entreprise — Ticket dépôt linge\*\n- N° ticket \/ étiquette : BLV-2026-101\n/);
    assert.match(message, /\n- Tarif unitaire \(FCFA\) : 2 500 FCFA\n/);

    // Printing writes the print page into a hidden frame and opens that frame's print dialog.
    await page.evaluate(() => {
      new MutationObserver((changes) => {
        for (const c of changes) for (const n of c.addedNodes) {
          if (n.tagName === 'IFRAME') {
            window.bacASable = n.getAttribute('sandbox');
            n.contentWindow.print = () => { window.imprime = n.contentDocument.body.innerText; };
          }
        }
      }).observe(document.body, { childList: true });
    });
    await page.click('#fiche-imprimer');
    await attendreBanniere(page, /^Aperçu d'impression A4 envoyé vers l'imprimante\. \(Portrait \(A4 vertical\)\)$/);
    await page.waitForFunction(() => typeof window.imprime === 'string');
    assert.match(await page.evaluate(() => window.imprime), /TICKET DÉPÔT LINGE|Ticket dépôt linge/);
    // Nothing in the printed page may run: the frame only lets the parent write it and print it.
    assert.equal(await page.evaluate(() => window.bacASable), 'allow-same-origin allow-modals');
    await page.waitForFunction(() => !document.querySelector('iframe.cadre-impression'), null, { timeout: 5000 });

    await page.click('#fiche-pdf');
    await attendreBanniere(page, /^Fichier enregistré dans : .*ticket-[A-Za-z0-9-]+-\d\d-\d\d-\d{4}\.pdf \(Portrait \(A4 vertical\)\)$/);
  }, { env: ouvertures.env });
});

test('visualiseur : pages de 10 et de 16 lignes, totaux et signature en dernière page, zoom borné, Échap', async (t) => {
  const ouvertures = ouvertureEnregistree();
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page);
    await ouvrirModule(page, 'module1');
    const csv = ['Client ou établissement;Nombre de pièces ou kg;Tarif unitaire (FCFA)'];
    for (let i = 1; i <= 33; i++) csv.push(`Client ${i};${i};100`);
    await importer(page, 'trente-trois.csv', csv.join('\r\n'));
    await attendreBanniere(page, /^33 ligne\(s\) importée\(s\)/);

    await page.click('#outil-apercu');
    const dialogue = page.locator('dialog[aria-label="Visualiseur PDF A4 : État — Dépôts de linge et tickets pressing"], dialog[aria-label^="Visualiseur PDF A4 : État"]');
    await dialogue.waitFor();
    const pages = async () => {
      const vues = [];
      for (;;) {
        vues.push({
          numero: await page.textContent('.va-numero'),
          lignes: await page.locator('.va-ligne').count(),
          totaux: await page.locator('.va-totaux').count(),
          signature: await page.locator('.va-signature').count(),
          pied: await page.textContent('.va-pied'),
        });
        if (await page.isDisabled('button:has-text("Suiv.")')) return vues;
        await page.click('button:has-text("Suiv.")');
      }
    };
    assert.ok(await page.isDisabled('button:has-text("Préc.")'));
    const paysage = await pages();
    assert.deepEqual(paysage.map((p) => p.lignes), [10, 10, 10, 3]);
    assert.deepEqual(paysage.map((p) => p.numero), ['Page 1 / 4', 'Page 2 / 4', 'Page 3 / 4', 'Page 4 / 4']);
    assert.deepEqual(paysage.map((p) => p.totaux + p.signature), [0, 0, 0, 2]);
    assert.equal(paysage[3].pied, 'A4 Paysage · Page 4 / 4');
    // 100 × (1 + 2 + … + 33) on the totals row of the last page only.
    assert.match(await page.textContent('.va-totaux'), /^TOTAL \(33\)56 100 FCFA/);
    await page.screenshot({ path: join(sortie, 'visualiseur-paysage.png') });

    // Another orientation: back to the first page, fitted to the width.
    await page.click('[aria-label="Orientation A4"] button:has-text("Portrait")');
    await page.waitForFunction(() => document.querySelector('.va-numero')?.textContent === 'Page 1 / 3');
    const portrait = await pages();
    assert.deepEqual(portrait.map((p) => p.lignes), [16, 16, 1]);
    assert.deepEqual(portrait.map((p) => p.totaux + p.signature), [0, 0, 2]);

    for (let i = 0; i < 9; i++) await page.click('button[aria-label="Zoom avant"]');
    assert.equal(await page.textContent('.va-pourcentage'), '200 %');
    for (let i = 0; i < 20; i++) await page.click('button[aria-label="Zoom arrière"]');
    assert.equal(await page.textContent('.va-pourcentage'), '20 %');
    await page.click('button:has-text("Largeur")');
    await page.screenshot({ path: join(sortie, 'visualiseur-portrait.png') });
    // A statement is shared as its PDF, saved where the person can pick it up.
    await page.click('.va-bas button:has-text("Partager")');
    await page.waitForFunction(() => /^Fichier prêt à partager : .*depots-tickets-\d\d-\d\d-\d{4}-\d\dh\d\d\.pdf$/.test(document.querySelector('.va-statut')?.textContent ?? ''));
    // On the PC, sharing offers the file's folder and its path.
    await page.click('.va-partage button:has-text("Ouvrir le dossier")');
    await page.waitForFunction(() => document.querySelector('.va-statut')?.textContent === "Dossier ouvert dans l'explorateur de fichiers.");
    assert.match((await ouvertures.attendre(1)).at(-1), /TAVRIN Blanvello Pro$/);
    assert.equal(await page.locator('.va-partage button:has-text("Copier le chemin")').count(), 1);
    await page.screenshot({ path: join(sortie, 'visualiseur-partage.png') });
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    // The orientation chosen in the viewer is the list's from now on.
    assert.equal(await page.getAttribute('#orientation-liste [aria-checked=true]', 'aria-checked'), 'true');
    assert.equal(await page.textContent('#orientation-liste [aria-checked=true]'), 'Portrait');

    // Opening on a statement of 1 000 rows, timed for the record (speed is not asserted here).
    const mille = ['Client ou établissement;Nombre de pièces ou kg'];
    for (let i = 1; i <= 967; i++) mille.push(`Client ${i};1`);
    await importer(page, 'mille.csv', mille.join('\n'));
    await attendreBanniere(page, /^967 ligne\(s\) importée\(s\)/);
    const ms = await page.evaluate(async () => {
      const debut = performance.now();
      document.getElementById('outil-apercu').click();
      while (!document.querySelector('.va-feuille')) await new Promise((r) => requestAnimationFrame(r));
      return performance.now() - debut;
    });
    assert.equal(await page.textContent('.va-numero'), 'Page 1 / 63');
    t.diagnostic(`ouverture du visualiseur sur 1 000 lignes : ${ms.toFixed(0)} ms`);
  }, { env: ouvertures.env });
});

mkdirSync(sortie, { recursive: true });

test('ticket à lignes : trois lignes au clavier, remise, totaux en direct, fiche, CSV et PDF relus', async () => {
  const ouvertures = ouvertureEnregistree();
  await avecTavrin(async ({ page }) => {
    await avecExemples(page);
    await ouvrirModule(page, 'module1');
    await page.click('button.plus');
    await page.waitForSelector('.vue-formulaire');
    // The PC hands out its own numbers: the samples' older codes are not its.
    const numero = await page.inputValue('#champ-numero_ticket');
    assert.match(numero, /^DEP-\d\d-A0001$/);
    await page.fill('#champ-client_nom', 'M. Mabiala');
    await page.fill('#champ-telephone_client', '+242 06 614 27 53');
    const lignesSaisies = [
      ['Costume 2 pièces', 'Nettoyage à sec (Costumes / Robes)', '1', 'pièce', '3500'],
      ['Chemise', 'Repassage manuel seul', '4', 'pièce', '700'],
      ['Linge au kilo', 'Blanchisserie au poids / Lots pro', '2,5', 'kg', '1000'],
    ];
    for (const [i, [article, traitement, quantite, unite, prix]] of lignesSaisies.entries()) {
      await page.click('.lignes-ticket button:has-text("Ajouter une ligne")');
      const n = i + 1;
      await page.fill(`[aria-label="Article de la ligne ${n}"]`, article);
      await page.selectOption(`[aria-label="Traitement de la ligne ${n}"]`, traitement);
      await page.fill(`[aria-label="Quantité de la ligne ${n}"]`, quantite);
      await page.selectOption(`[aria-label="Unité de la ligne ${n}"]`, unite);
      await page.fill(`[aria-label="Prix unitaire de la ligne ${n}"]`, prix);
    }
    await page.fill('#champ-remise', '300');
    await page.fill('#champ-montant_verse', '2000');
    assert.equal(await page.textContent('#champ-montant_total'), '8 500 FCFA');
    assert.equal(await page.textContent('#champ-reste_a_payer'), '6 500 FCFA');
    assert.deepEqual(await page.locator('.montant-ligne').allTextContents(), ['3 500 FCFA', '2 800 FCFA', '2 500 FCFA']);
    await page.screenshot({ path: join(sortie, 'ticket-lignes-formulaire.png'), fullPage: true });
    await page.click('button[type=submit]');
    await page.waitForSelector('[data-vue=liste]');

    const ticket = (await lireFiches(page, 'depots_tickets_linge')).find((f) => f.client_nom === 'M. Mabiala');
    assert.equal(ticket.numero_ticket, numero);
    assert.equal(ticket.designation, '1 Costume 2 pièces + 4 Chemise + 2,5 kg Linge au kilo');
    assert.deepEqual(ticket.lignes.map((l) => [l.article, l.quantite, l.unite, l.prix_unitaire, l.montant]),
      [['Costume 2 pièces', 1, 'pièce', 3500, 3500], ['Chemise', 4, 'pièce', 700, 2800], ['Linge au kilo', 2.5, 'kg', 1000, 2500]]);
    assert.deepEqual([ticket.quantite, ticket.remise, ticket.montant_total, ticket.reste_a_payer, ticket.statut],
      [7.5, 300, 8500, 6500, 'Reçu — À trier']);

    // An article's name finds its ticket; the sheet lists the lines.
    await page.fill('.recherche', 'kilo');
    await page.waitForFunction(() => document.querySelector('.compte-lignes')?.textContent === '1 élément');
    await page.locator('.table-liste tbody tr[data-id]', { hasText: 'M. Mabiala' }).locator('button:has-text("Ouvrir")').click();
    await page.waitForSelector('[data-vue=fiche]');
    assert.match(await page.textContent('[data-vue=fiche] [data-cle=lignes] dd'), /4 pièce\(s\) · Chemise · Repassage manuel seul · 700 FCFA → 2 800 FCFA/);
    await page.screenshot({ path: join(sortie, 'ticket-lignes-fiche.png'), fullPage: true });
    await page.click('#fiche-pdf');
    const [, pdf] = await attendreBanniere(page, /^Fichier enregistré dans : (.*ticket-[A-Za-z0-9-]+-\d\d-\d\d-\d{4}\.pdf) \(Portrait \(A4 vertical\)\)$/);
    const lu = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' });
    for (const motif of [/Costume 2 pièces/, /Chemise · Repassage manuel seul · 700 FCFA → 2 800 FCFA/, /2,5 kg · Linge au kilo/, /8 500 FCFA/]) {
      assert.match(lu, motif);
    }
  }, { env: ouvertures.env });
});
