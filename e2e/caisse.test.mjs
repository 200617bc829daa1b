// Money at the counter on a real program: an operator's phone takes a deposit with an advance in
// cash, the owner's window hands the linen over with the balance paid by mobile money and the
// change to give back shown, and the cash book holds exactly the two movements of those payments,
// each linked to its payment, in the name of who took the money. The owner then closes the day
// (a cash difference of -500), a phone's late movement for that day is refused, and the owner's
// reopening lets it in.
// Screenshots of the sheet and of the pickup go to build/e2e-sortie/.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin, creerProprietaire } from './commun/tavrin.mjs';
import { commande, fiches } from './commun/hote.mjs';
import { ouvrirTelephone, rejoindreEtPersonnaliser } from './commun/telephone.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

const TICKETS = 'depots_tickets_linge';
const CAISSE = 'caisse_charges_atelier';
const CLOTURES = 'clotures_caisse';

test('caisse : acompte en espèces sur le téléphone, retrait au PC par MTN avec monnaie rendue, deux mouvements liés', async () => {
  await avecTavrin(async ({ page, navigateur }) => {
    await creerProprietaire(page);
    const invitation = await commande(page, 'creer_collaborateur', {
      nom_complet: 'Léa', identifiant: 'lea', mot_de_passe: 'initial1', pin: '246810', role: 'operateur', telephone_whatsapp: '',
      base: 'http://127.0.0.1',
    });
    assert.equal(invitation.error, null, invitation.error);
    assert.equal((await commande(page, 'demarrer_serveur_wifi', { port: 0 })).error, null);
    const base = `http://127.0.0.1:${(await commande(page, 'etat_serveur_wifi')).data.port}`;
    const { contexte, page: tel, erreurs } = await ouvrirTelephone(navigateur, `${base}/rejoindre-equipe?invite=${invitation.data.invitation.code}`);
    await rejoindreEtPersonnaliser(tel);

    // The deposit with its advance, on the phone: 5 suits at 3 500, 5 000 in cash.
    await tel.click('#accueil-nouveau-depot');
    await tel.waitForFunction(() => /^DEP-\d\d-B\d{4}$/.test(document.getElementById('depot-numero')?.textContent ?? ''));
    const numero = await tel.textContent('#depot-numero');
    await tel.fill('#depot-telephone', '06 614 27 53');
    await tel.fill('#depot-client', 'M. Arsène Nkouka');
    await tel.fill('#depot-article', 'Costume 2 pièces');
    await tel.fill('#depot-quantite', '5');
    await tel.fill('#depot-prix', '3500');
    await tel.tap('#depot-ajouter');
    await tel.waitForSelector('#depot-lignes tbody tr');
    await tel.fill('#depot-acompte', '5000');
    await tel.selectOption('#depot-mode', 'Espèces');
    await tel.tap('#depot-enregistrer');
    let ticket;
    for (let essai = 0; essai < 60 && !ticket; essai += 1) {
      ticket = (await fiches(page, TICKETS)).find((f) => f.numero_ticket === numero);
      if (!ticket) await new Promise((r) => { setTimeout(r, 250); });
    }
    assert.ok(ticket, 'le ticket du téléphone arrive au PC');
    assert.deepEqual([ticket.montant_total, ticket.montant_verse, ticket.reste_a_payer], [17500, 5000, 12500]);

    // The pickup at the PC's counter, the ticket found by its number: 20 000 handed over for the
    // 12 500 due, by MTN Mobile Money.
    await page.click('.barre-laterale .entree:has-text("Nouveau dépôt")');
    await page.fill('#comptoir-retrait', numero);
    await page.press('#comptoir-retrait', 'Enter');
    await page.waitForSelector('#retrait-remis');
    assert.equal(await page.textContent('#retrait-reste'), '12 500 FCFA');
    await page.fill('#retrait-remis', '20000');
    await page.selectOption('#retrait-mode', 'MTN Mobile Money');
    await page.waitForFunction(() => document.getElementById('retrait-monnaie')?.textContent === 'Monnaie à rendre : 7 500 FCFA');
    await page.screenshot({ path: join(sortie, 'caisse-retrait.png') });
    await page.click('#retrait-valider');
    await page.waitForSelector('dialog[open] .visualiseur');
    assert.match(await page.textContent('dialog[open] .visualiseur'), /Facture blanchisserie et reçu de retrait A4/);
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.querySelectorAll('.vue-fiche .paiements-fiche li').length === 2);
    await page.screenshot({ path: join(sortie, 'caisse-fiche-payee.png'), fullPage: true });

    const paye = (await fiches(page, TICKETS)).find((f) => f.id === ticket.id);
    assert.deepEqual([paye.statut, paye.montant_verse, paye.reste_a_payer], ['Retiré & Soldé', 17500, 0]);
    assert.ok(paye.retire_le, 'l\'instant du retrait est noté');
    assert.deepEqual(paye.paiements.map((p) => [p.montant, p.mode, p.auteur, p.nature]),
      [[5000, 'Espèces', 'lea', 'Acompte'], [12500, 'MTN Mobile Money', 'Awa', 'Solde']]);

    const mouvements = await fiches(page, CAISSE);
    assert.equal(mouvements.length, 2);
    for (const p of paye.paiements) {
      const m = mouvements.find((x) => x.id === p.mouvement);
      assert.ok(m, `le mouvement du paiement ${p.id}`);
      assert.deepEqual([m.montant_mvt, m.mode_paiement, m.statut, m.origine.paiement, m.origine.id],
        [p.montant, p.mode, 'Validé', p.id, ticket.id]);
      assert.equal(m.type_mouvement, 'Entrée — Encaissements comptoir particuliers');
    }
    // Who took each amount, as the audit journal names them.
    const journal = (await commande(page, 'lire_journal', { limite: 50 })).data.entrees;
    const auteurDe = (id) => journal.find((e) => e.action === 'CREATION' && e.cible === `${CAISSE}:${id}`)?.utilisateur;
    assert.deepEqual(paye.paiements.map((p) => auteurDe(p.mouvement)), ['lea', 'Awa']);

    // The day's close on the PC: 5 000 expected in cash and 12 500 on MTN; 4 500 counted is -500.
    await page.click('.barre-laterale .entree:has-text("Caisse")');
    await page.click('#ouvrir-cloture');
    await page.waitForSelector('.dialogue-cloture tr[data-mode="Espèces"]');
    const attendu = (mode) => page.textContent(`.dialogue-cloture tr[data-mode="${mode}"] td.montant:not(.ecart)`);
    assert.equal(await attendu('Espèces'), '5 000 FCFA');
    assert.equal(await attendu('MTN Mobile Money'), '12 500 FCFA');
    await page.fill('#cloture-compte-0', '4500');
    await page.waitForFunction(() => document.querySelector('.dialogue-cloture tr[data-mode="Espèces"] td.ecart')?.textContent === '-500 FCFA');
    await page.screenshot({ path: join(sortie, 'caisse-cloture.png') });
    await page.click('#cloture-valider');
    await page.waitForSelector('dialog[open] .visualiseur');
    assert.match(await page.textContent('dialog[open] .visualiseur'), /Rapport de clôture de caisse/);
    await page.keyboard.press('Escape');
    const [cloture] = await fiches(page, CLOTURES);
    assert.deepEqual([cloture.statut, cloture.attendu_especes, cloture.compte_especes, cloture.ecart_especes, cloture.cloture_par],
      ['Clôturée', 5000, 4500, -500, 'Awa']);
    const jour = mouvements[0].date_mvt;
    assert.equal(cloture.date_cloture, jour);

    // A phone's movement for the closed day is refused with the reason, and nothing is written.
    const depense = { id: crypto.randomUUID(), date_mvt: jour, type_mouvement: 'Sortie — Achats lessives, détachants & housses',
      libelle_operation: 'Sachets de pressing', tiers_nom: 'Boutique du marché', mode_paiement: 'Espèces', montant_mvt: 1000, statut: 'Validé' };
    const ecrireDuTelephone = (fiche) => tel.evaluate(async (f) => (await import('/ui/workspace/donnees.mjs')).ecrireFiche('caisse_charges_atelier', f), fiche);
    const refusee = await ecrireDuTelephone(depense);
    assert.equal(refusee.ok, false);
    assert.match(refusee.message, new RegExp(`La journée du ${jour} est clôturée`));
    assert.equal((await fiches(page, CAISSE)).length, 2);

    // The owner reopens the day with a reason; the same movement then goes through.
    await page.click('#ouvrir-cloture');
    await page.fill('#reouverture-motif', 'Dépense du matin oubliée');
    await page.click('#reouverture-valider');
    await page.waitForSelector('#cloture-valider');
    await page.keyboard.press('Escape');
    assert.equal((await fiches(page, CLOTURES))[0].statut, 'Rouverte');
    const actions = (await commande(page, 'lire_journal', { limite: 5 })).data.entrees.map((e) => e.action);
    assert.ok(actions.includes('REOUVERTURE_CAISSE') && actions.includes('CLOTURE_CAISSE'), actions.join());
    const acceptee = await ecrireDuTelephone(depense);
    assert.equal(acceptee.ok, true, acceptee.message);
    assert.equal((await fiches(page, CAISSE)).length, 3);
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});
