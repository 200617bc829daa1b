// A collaborator's phone (a 390 × 844 Android browser context) on the LAN port of a real tavrin,
// beside the owner's window: joining with the invitation link, the first access, the next sign-in
// with the new secrets, writing, the offline queue and its replay with a conflict in the middle,
// revocation, the lock after inactivity on an injected clock and its PIN, and two accounts sharing one phone.
// Screenshots of the phone's screens go to build/e2e-sortie/.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pbkdf2Sync } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin, creerProprietaire } from './commun/tavrin.mjs';
import { commande } from './commun/hote.mjs';
import { ouvrirTelephone, rejoindreEtPersonnaliser } from './commun/telephone.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

const TABLE = 'depots_tickets_linge';

/** The owner, samples, sharing on, and one collaborator per entry with its invitation code. */
async function preparer(page, collaborateurs) {
  await creerProprietaire(page, { identifiant: 'Patron' });
  await commande(page, 'generer_exemples');
  const codes = {};
  for (const c of collaborateurs) {
    const r = await commande(page, 'creer_collaborateur', {
      nom_complet: c.nom, identifiant: c.identifiant, mot_de_passe: 'initial1', pin: '246810', role: 'gestionnaire',
      telephone_whatsapp: '', base: 'http://127.0.0.1',
    });
    assert.equal(r.error, null, r.error);
    codes[c.identifiant] = r.data.invitation.code;
  }
  const demarre = await commande(page, 'demarrer_serveur_wifi', { port: 0 });
  assert.equal(demarre.error, null, demarre.error);
  const { data: etat } = await commande(page, 'etat_serveur_wifi');
  return { codes, base: `http://127.0.0.1:${etat.port}` };
}

async function seConnecterDirect(page, identifiant, { pin = '135790', mdp = 'personnel' } = {}) {
  await page.waitForSelector('#rejoindre');
  await page.click('button[role=tab]:has-text("Connexion directe")');
  await page.fill('input[name=identifiant]', identifiant);
  await page.fill('input[name=mot_de_passe]', mdp);
  await page.fill('input[name=pin]', pin);
  await page.click('button:has-text("Se connecter à l\'équipe")');
}

/** Writes through the workspace's data seam, as the form does. */
const ecrire = (page, fiche, versionDepart = null) => page.evaluate(async ([t, f, v]) => {
  const donnees = await import('/ui/workspace/donnees.mjs');
  return donnees.ecrireFiche(t, f, { versionDepart: v });
}, [TABLE, fiche, versionDepart]);

const fichesProprietaire = async (page) => (await commande(page, 'lire_fiches', { table: TABLE })).data.fiches;
const erreurRejoindre = (page) => page.textContent('#erreur-rejoindre');

test('téléphone : lien d\'invitation, premier accès, nouvelle connexion, ticket vu du propriétaire, révocation', async () => {
  await avecTavrin(async ({ page, navigateur }) => {
    const { codes, base } = await preparer(page, [{ nom: 'Awa Diallo', identifiant: 'awa' }]);

    // The link's long value keeps its first six digits; five digits never reach the server.
    const essai = await ouvrirTelephone(navigateur, `${base}/rejoindre-equipe?invite=0123456789`);
    assert.equal(await essai.page.inputValue('input[name=code]'), '012345');
    await essai.page.fill('input[name=code]', '12345');
    let appels = 0;
    essai.page.on('request', (r) => { if (r.url().includes('/api/wifi/rejoindre')) appels += 1; });
    await essai.page.click('button:has-text("Valider le code d\'invitation")');
    assert.equal(await erreurRejoindre(essai.page), "Saisissez le code d'invitation à 6 chiffres fourni par le Propriétaire.");
    assert.equal(appels, 0);
    await essai.contexte.close();

    const { page: tel, contexte, erreurs } = await ouvrirTelephone(navigateur, `${base}/rejoindre-equipe?invite=${codes.awa}`);
    await tel.waitForSelector('#rejoindre');
    await tel.screenshot({ path: join(sortie, 'telephone-rejoindre.png') });
    await rejoindreEtPersonnaliser(tel);
    assert.match(await tel.textContent('#banniere-wifi'), /Connecté au Wi-Fi équipe.*Awa Diallo/);
    await tel.screenshot({ path: join(sortie, 'telephone-accueil.png') });

    // Signing out, then the initial secrets no longer open a session; the new ones do.
    await tel.click('#banniere-wifi button:has-text("Déconnexion")');
    assert.equal(await erreurRejoindre(tel), "Vous avez été déconnecté de l'équipe.");
    await seConnecterDirect(tel, 'AWA', { pin: '246810', mdp: 'initial1' });
    await tel.waitForFunction(() => document.getElementById('erreur-rejoindre')?.textContent.length > 0);
    assert.equal(await tel.$('#banniere-wifi'), null);
    await seConnecterDirect(tel, 'awa');
    await tel.waitForSelector('#banniere-wifi');

    // The owner's list is open; a ticket made in the phone's form shows in it.
    await page.click('button.entree:visible:has-text("Dépôts")');
    await page.waitForSelector('[data-vue=liste]');
    await tel.click('button.acces[data-module=module1]');
    await tel.waitForSelector('[data-vue=liste]');
    await tel.click('button.plus');
    await tel.waitForSelector('.vue-formulaire');
    // The phone numbers its ticket itself, under its own device code: the PC's is "A".
    const numero = await tel.inputValue('#champ-numero_ticket');
    assert.match(numero, /^DEP-\d\d-B0001$/);
    // A line added and taken away again: the editor fits the phone's width, scrolling sideways.
    await tel.click('.lignes-ticket button:has-text("Ajouter une ligne")');
    await tel.fill('[aria-label="Article de la ligne 1"]', 'Chemise');
    await tel.fill('[aria-label="Prix unitaire de la ligne 1"]', '700');
    await tel.screenshot({ path: join(sortie, 'telephone-ticket-lignes.png') });
    assert.equal(await tel.evaluate(() => document.documentElement.scrollWidth <= innerWidth), true);
    await tel.click('[aria-label="Retirer la ligne 1"]');
    await tel.waitForSelector('#champ-quantite');
    await tel.fill('#champ-client_nom', 'Cliente du téléphone');
    await tel.fill('#champ-telephone_client', '+242 06 000 00 00');
    await tel.fill('#champ-designation', '3 chemises');
    await tel.type('#champ-quantite', '3');
    await tel.type('#champ-prix_unitaire', '1000');
    await tel.fill('#champ-montant_verse', '0');
    await tel.fill('#champ-date_retrait_prevue', '02/12/2026');
    await tel.click('button[type=submit]');
    await tel.waitForSelector('[data-vue=liste]');
    // The phone's three columns show the ticket's number; the owner's list shows the client.
    assert.match(await tel.textContent('.banniere-message'), /Enregistrement créé avec succès\./);
    await tel.waitForFunction(() => document.querySelectorAll('.table-liste tbody tr[data-id]').length === 4);
    await page.waitForSelector('text=Cliente du téléphone');
    await tel.screenshot({ path: join(sortie, 'telephone-liste.png') });
    // The client's name under the number, the status in full.
    assert.match(await tel.textContent('.table-liste tbody tr[data-id]:has-text("Cliente du téléphone")'), /Reçu — À trier/);
    // The statement opens at the page's width, its bars leaving the sheet most of the screen.
    await tel.click('.outils-liste button:has-text("Outils")');
    await tel.click('#outil-apercu');
    await tel.waitForSelector('.va-feuille');
    const barres = await tel.evaluate(() => ['.va-haut', '.va-zoom', '.va-bas'].reduce((h, s) => h + document.querySelector(s).getBoundingClientRect().height, 0));
    assert.ok(barres < 844 / 3, `barres du visualiseur : ${barres} px`);
    await tel.screenshot({ path: join(sortie, 'telephone-visualiseur.png') });
    await tel.keyboard.press('Escape');
    await tel.waitForSelector('.va-feuille', { state: 'detached' });
    const ecrite = (await fichesProprietaire(page)).find((f) => f.client_nom === 'Cliente du téléphone');
    assert.equal(ecrite.montant_total, 3000);
    assert.equal(ecrite.numero_ticket, numero);

    // Revoked on the team screen: the next refresh brings the join screen with the server's words.
    const { data: equipe } = await commande(page, 'lire_equipe');
    const awa = equipe.comptes.find((c) => c.identifiant === 'awa');
    assert.equal((await commande(page, 'basculer_collaborateur', { id: awa.id })).error, null);
    await tel.waitForSelector('#rejoindre', { timeout: 10000 });
    assert.match(await erreurRejoindre(tel), /révoqu/i);
    await tel.screenshot({ path: join(sortie, 'telephone-revoque.png') });
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

test('téléphone hors ligne : trois changements en file, le deuxième en conflit, le troisième envoyé ; inactivité', async () => {
  await avecTavrin(async ({ page, navigateur }) => {
    const { codes, base } = await preparer(page, [{ nom: 'Awa Diallo', identifiant: 'awa' }]);
    const { page: tel, contexte, erreurs } = await ouvrirTelephone(navigateur, `${base}/rejoindre-equipe?invite=${codes.awa}`, { horloge: true });
    await rejoindreEtPersonnaliser(tel);
    await tel.click('button.acces[data-module=module1]');
    await tel.waitForSelector('[data-vue=liste]');

    const [exemple] = await fichesProprietaire(page);
    const { op_uuid, version_enregistrement, cree_le, modifie_le, est_exemple, id: _, ...champs } = exemple;
    // A ticket written online first: the second offline change edits it.
    const depart = await ecrire(tel, { ...champs, client_nom: 'Base', numero_ticket: 'HL-0' });
    assert.equal(depart.ok, true, depart.message);
    const { id, version_enregistrement: v1 } = depart.fiche;
    await contexte.setOffline(true);
    const premier = await ecrire(tel, { ...champs, client_nom: 'Hors ligne un', numero_ticket: 'HL-1' });
    assert.equal(premier.ok, true);
    assert.match(premier.message, /^Hors ligne/);
    assert.equal((await ecrire(tel, { ...depart.fiche, client_nom: 'Hors ligne deux', numero_ticket: 'HL-2' }, v1)).ok, true);
    assert.equal((await ecrire(tel, { ...champs, client_nom: 'Hors ligne trois', numero_ticket: 'HL-3' })).ok, true);
    // Shown at once (the phone's columns show the ticket's number), and counted in the band.
    for (const numero of ['HL-1', 'HL-2', 'HL-3']) await tel.waitForSelector(`.table-liste tbody tr[data-id]:has-text("${numero}")`);
    assert.match(await tel.textContent('#banniere-wifi'), /Hors ligne \(brouillons locaux actifs\).*3 opération\(s\) en attente/);
    await tel.screenshot({ path: join(sortie, 'telephone-hors-ligne.png') });

    // Meanwhile the owner saves that ticket: the phone's edit now starts from an older version.
    await page.click('button.entree:visible:has-text("Dépôts")');
    await page.locator('.table-liste tbody tr[data-id]', { hasText: 'Base' }).locator('[aria-label=Modifier]').click();
    await page.fill('#champ-observations', 'Vu au comptoir');
    await page.click('button:has-text("Mettre à jour")');
    await page.waitForSelector('[data-vue=liste]');
    assert.equal((await commande(page, 'lire_fiche', { table: TABLE, id })).data.fiche.version_enregistrement, v1 + 1);

    await contexte.setOffline(false);
    await tel.click('#banniere-wifi button:has-text("Synchroniser")');
    const dialogue = tel.locator('dialog:has-text("Conflit de synchronisation (1 restant)")');
    await dialogue.waitFor();
    assert.match(await dialogue.textContent(), /Conflit Wi-Fi \(HTTP 409\)/);
    await tel.screenshot({ path: join(sortie, 'telephone-conflit.png') });
    const recues = await fichesProprietaire(page);
    const creee = (nom) => recues.find((f) => f.client_nom === nom)?.cree_le;
    assert.ok(creee('Hors ligne un') && creee('Hors ligne trois'), recues.map((f) => f.client_nom).join(', '));
    assert.ok(creee('Hors ligne un') <= creee('Hors ligne trois'));  // sent in their order
    assert.ok(!recues.some((f) => f.client_nom === 'Hors ligne deux'));
    // The local version stays shown in the list until the person chooses.
    assert.match(await tel.textContent(`.table-liste tbody tr[data-id="${id}"]`), /HL-2/);
    await dialogue.locator('button:has-text("Garder ma version locale")').click();
    await dialogue.waitFor({ state: 'detached' });
    const gardee = (await commande(page, 'lire_fiche', { table: TABLE, id })).data.fiche;
    assert.equal(gardee.client_nom, 'Hors ligne deux');
    assert.doesNotMatch(await tel.textContent('#banniere-wifi'), /en attente/);

    // Five minutes without a touch lock the phone; the PIN, checked by the principal, opens it again.
    await tel.clock.fastForward('05:20');
    await tel.waitForSelector('#verrouillage[data-telephone]');
    assert.equal(await tel.textContent('#verrouillage .sous-titre'),
      "Téléphone verrouillé après 5 minutes d'inactivité : saisissez votre code PIN.");
    assert.equal(await tel.locator('.table-liste').count(), 0);
    await tel.screenshot({ path: join(sortie, 'telephone-verrouille.png') });
    await tel.fill('#verrouillage input[name=pin]', '111111');
    await tel.click('#verrouillage button[type=submit]');
    await tel.waitForFunction(() => document.querySelector('#verrouillage .message.erreur')?.textContent === 'Code PIN incorrect.');
    await tel.fill('#verrouillage input[name=pin]', '135790');
    await tel.click('#verrouillage button[type=submit]');
    await tel.waitForSelector('#banniere-wifi');
    // Neither the PIN nor its hash is kept in the browser: only the session's token.
    const jeton = await tel.evaluate(() => sessionStorage.getItem('tavrin-wifi-secondary-token'));
    const stockage = await tel.evaluate(() => JSON.stringify([Object.entries(sessionStorage), Object.entries(localStorage)]));
    assert.ok(!stockage.includes('135790') && !stockage.includes('111111'));
    assert.deepEqual((stockage.match(/[0-9a-f]{64}/g) ?? []).filter((h) => h !== jeton), []);
    // Locked again, a reload opens nothing without the PIN: the session is closed, the person signs in.
    await tel.clock.fastForward('05:20');
    await tel.waitForSelector('#verrouillage[data-telephone]');
    await tel.reload();
    await tel.waitForSelector('#rejoindre');
    assert.equal(await erreurRejoindre(tel), 'Session verrouillée : connectez-vous de nouveau.');
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

test('deux comptes sur un téléphone : la file de l\'un ne part jamais sous le nom de l\'autre', async () => {
  await avecTavrin(async ({ page, navigateur }) => {
    const { codes, base } = await preparer(page, [{ nom: 'Awa Diallo', identifiant: 'awa' }, { nom: 'Binta Sow', identifiant: 'binta' }]);
    const { page: tel, contexte, erreurs } = await ouvrirTelephone(navigateur, `${base}/rejoindre-equipe?invite=${codes.awa}`);
    await rejoindreEtPersonnaliser(tel);
    const [exemple] = await fichesProprietaire(page);
    const { op_uuid, version_enregistrement, cree_le, modifie_le, est_exemple, id, ...champs } = exemple;

    await contexte.setOffline(true);
    assert.equal((await ecrire(tel, { ...champs, client_nom: "Brouillon d'Awa" })).ok, true);
    await tel.click('#banniere-wifi button:has-text("Déconnexion")');
    await tel.waitForSelector('#rejoindre');
    await contexte.setOffline(false);

    // Binta signs in on the same browser: Awa's change stays queued and unsent.
    await tel.goto(`${base}/rejoindre-equipe?invite=${codes.binta}`);
    await rejoindreEtPersonnaliser(tel, { nouveauPin: '975310', nouveauMdp: 'binta-perso' });
    await tel.click('#banniere-wifi button:has-text("Synchroniser")');
    await tel.waitForFunction(() => document.querySelector('.banniere.wifi.en-ligne'));
    assert.doesNotMatch(await tel.textContent('#banniere-wifi'), /en attente/);
    await tel.waitForTimeout(500);
    assert.ok(!(await fichesProprietaire(page)).some((f) => f.client_nom === "Brouillon d'Awa"));
    const file = await tel.evaluate(() => JSON.parse(localStorage.getItem('tavrin-wifi-offline-queue')));
    assert.equal(file.length, 1);
    assert.equal(file[0].record.client_nom, "Brouillon d'Awa");

    // Awa again: her change goes, in her name.
    await tel.click('#banniere-wifi button:has-text("Déconnexion")');
    await seConnecterDirect(tel, 'awa');
    await tel.waitForSelector('#banniere-wifi');
    await tel.click('#banniere-wifi button:has-text("Synchroniser")');
    for (let essai = 0; essai < 40 && !(await fichesProprietaire(page)).some((f) => f.client_nom === "Brouillon d'Awa"); essai++) {
      await tel.waitForTimeout(250);
    }
    const journal = (await commande(page, 'lire_journal', { limite: 5 })).data.entrees;
    assert.ok(journal.some((e) => e.action === 'CREATION' && e.utilisateur === 'awa'), JSON.stringify(journal.slice(0, 2)));
    assert.equal(await tel.evaluate(() => localStorage.getItem('tavrin-wifi-offline-queue')), null);

    // A change the principal refuses leaves the queue but stays listed, with the reason, until dismissed.
    await tel.evaluate(async () => {
      const lan = await import('/ui/clients/lan.mjs');
      const { lireEtat } = await import('/ui/shell/shell.mjs');
      lan.mettreEnFile(lireEtat().compte.id, {
        op_uuid: lan.nouvelUuid(), type: 'upsert', table: 'depots_tickets_linge', record: { id: 'refusee', client_nom: 'X' }, base_version: 'v1',
      });
    });
    await tel.click('#banniere-wifi button:has-text("Synchroniser")');
    await tel.waitForSelector('#changements-refuses');
    assert.match(await tel.textContent('#changements-refuses'), /refusee.*Version de base invalide/);
    assert.equal(await tel.evaluate(() => localStorage.getItem('tavrin-wifi-offline-queue')), null);
    await tel.screenshot({ path: join(sortie, 'telephone-refus.png') });
    await tel.click('#changements-refuses button:has-text("J\'ai compris")');
    await tel.waitForSelector('#changements-refuses', { state: 'detached' });

    // A Worker that cannot load fails the derivation instead of leaving the sign-in waiting; the
    // next one starts a new Worker (the derivation below).
    const sel = '00112233445566778899aabbccddeeff';
    await tel.context().route('**/pbkdf2-travailleur.mjs', (route) => route.fulfill({ status: 404, body: '' }));
    const echec = await tel.evaluate(async (s) => {
      const lan = await import('/ui/clients/lan.mjs');
      return lan.hacherSecret('246810', s, { forcerCoeur: true }).then(() => 'résolu', (e) => e.message);
    }, sel);
    assert.match(echec, /rechargez la page/);
    await tel.context().unroute('**/pbkdf2-travailleur.mjs');

    // The core's derivation in a Worker gives the hash the principal expects.
    const parCoeur = await tel.evaluate(async (s) => {
      const lan = await import('/ui/clients/lan.mjs');
      const etapes = [];
      const hex = await lan.hacherSecret('246810', s, { forcerCoeur: true, progression: (p) => etapes.push(p) });
      return { hex, etapes: etapes.length };
    }, sel);
    assert.equal(parCoeur.hex, pbkdf2Sync('246810', Buffer.from(sel, 'hex'), 600000, 32, 'sha256').toString('hex'));
    assert.ok(parCoeur.etapes > 5);

    // Awa's replay is still waiting for its first answer when she signs out and Binta signs in: the
    // answer (a conflict) and the rest of Awa's queue stay Awa's, and Binta's session goes on.
    const base1 = await ecrire(tel, { ...champs, client_nom: 'Rejeu' });
    const v1 = base1.fiche.version_enregistrement;
    assert.equal((await ecrire(tel, { ...base1.fiche, client_nom: 'Rejeu 2' }, v1)).ok, true);
    const awaId = await tel.evaluate(async ([t, fiche, v]) => {
      const lan = await import('/ui/clients/lan.mjs');
      const { lireEtat } = await import('/ui/shell/shell.mjs');
      const compte = lireEtat().compte.id;
      lan.mettreEnFile(compte, { op_uuid: lan.nouvelUuid(), type: 'upsert', table: t, record: { ...fiche, client_nom: 'Périmé' }, base_version: v });
      lan.mettreEnFile(compte, { op_uuid: lan.nouvelUuid(), type: 'upsert', table: t, record: { id: 'suivante', client_nom: 'Y' } });
      return compte;
    }, [TABLE, base1.fiche, v1]);
    let arrivee;
    let relacher;
    const requeteArrivee = new Promise((r) => { arrivee = r; });
    const relache = new Promise((r) => { relacher = r; });
    let retenue = true;
    await tel.route('**/api/wifi/mutate', async (route) => {
      if (!retenue) return route.continue();
      retenue = false;
      const reponse = await route.fetch();
      arrivee();
      await relache;
      return route.fulfill({ response: reponse });
    });
    await tel.evaluate(async () => {
      const session = await import('/ui/shell/session-wifi.mjs');
      window.rejeuRetenu = session.rejouerFile();
    });
    await requeteArrivee;
    await tel.click('#banniere-wifi button:has-text("Déconnexion")');
    await seConnecterDirect(tel, 'binta', { pin: '975310', mdp: 'binta-perso' });
    await tel.waitForSelector('#banniere-wifi');
    relacher();
    const apres = await tel.evaluate(async (a) => {
      await window.rejeuRetenu;
      const lan = await import('/ui/clients/lan.mjs');
      const { lireEtat } = await import('/ui/shell/shell.mjs');
      const etat = lireEtat();
      return {
        compte: etat.compte?.identifiant, conflits: etat.conflits.length, refusees: etat.refusees.length,
        fileAwa: lan.lireFile(a).map((c) => c.record.client_nom),
      };
    }, awaId);
    assert.deepEqual(apres, { compte: 'binta', conflits: 0, refusees: 0, fileAwa: ['Périmé', 'Y'] });
    await tel.unroute('**/api/wifi/mutate');

    // A busy principal or a page that is not its own refuses nothing: the change stays queued.
    const passageres = [
      { nom: '503', status: 503, contentType: 'application/json', body: JSON.stringify({ ok: false, erreur: 'Réessayez dans un instant.' }) },
      { nom: 'portail captif', status: 200, contentType: 'text/html', body: '<html><body>Connexion au Wi-Fi</body></html>' },
    ];
    for (const p of passageres) {
      await tel.route('**/api/wifi/mutate', (route) => route.fulfill({ status: p.status, contentType: p.contentType, body: p.body }));
      const garde = await tel.evaluate(async (t) => {
        const lan = await import('/ui/clients/lan.mjs');
        const session = await import('/ui/shell/session-wifi.mjs');
        const { lireEtat } = await import('/ui/shell/shell.mjs');
        const compte = lireEtat().compte.id;
        const op = lan.nouvelUuid();
        lan.mettreEnFile(compte, { op_uuid: op, type: 'upsert', table: t, record: { id: `passagere-${op}`, client_nom: 'Z' } });
        await session.rejouerFile();
        const etat = lireEtat();
        const enFile = lan.lireFile(compte).some((c) => c.op_uuid === op);
        lan.retirerDeFile(compte, lan.lireFile(compte));
        return { enFile, refusees: etat.refusees.length, enLigne: etat.enLigne };
      }, TABLE);
      assert.deepEqual(garde, { enFile: true, refusees: 0, enLigne: false }, p.nom);
      await tel.unroute('**/api/wifi/mutate');
    }
    assert.deepEqual(erreurs, []);
    await contexte.close();
  });
});

test('file hors ligne du navigateur : par compte, bornée, fusionnée après un rejeu', async () => {
  await avecTavrin(async ({ page }) => {
    const resultat = await page.evaluate(async () => {
      const lan = await import('/ui/clients/lan.mjs');
      localStorage.clear();
      const changement = (op, nom) => ({ op_uuid: op, type: 'upsert', table: 'depots_tickets_linge', record: { id: `id-${op}`, client_nom: nom } });
      localStorage.setItem(lan.CLE_FILE, '{"pas":"une liste"}');
      const illisible = lan.lireFileComplete().length;
      for (const op of ['a1', 'a2', 'a3']) lan.mettreEnFile('A', changement(op, op));
      lan.mettreEnFile('B', changement('b1', 'b1'));
      // A replay took A's queue, sent a1 and a2; meanwhile a2 was queued again with new content, and a4 came.
      const prise = lan.lireFile('A');
      lan.mettreEnFile('A', changement('a2', 'a2 corrigé'));
      lan.mettreEnFile('A', changement('a4', 'a4'));
      lan.retirerDeFile('A', prise.slice(0, 2));
      const apresRejeu = lan.lireFile('A').map((c) => c.record.client_nom);
      const deB = lan.lireFile('B').map((c) => c.op_uuid);
      const applique = lan.appliquerFile({ depots_tickets_linge: [{ id: 'id-a3', client_nom: 'reçu' }, { id: 'x' }] },
        [...lan.lireFile('A'), { type: 'delete', table: 'depots_tickets_linge', id: 'x' }]);

      localStorage.clear();
      let refus = null;
      for (let i = 0; i < lan.MAX_FILE + 1 && !refus; i++) {
        const r = lan.mettreEnFile('A', changement(`n${i}`, 'n'));
        if (!r.ok) refus = { i, erreur: r.erreur };
      }
      const autreCompte = lan.mettreEnFile('B', changement('b2', 'b2')).ok;
      const tropGros = lan.mettreEnFile('C', changement('g', 'x'.repeat(3_000_000)));
      return {
        illisible, apresRejeu, deB, applique: applique.depots_tickets_linge.map((f) => f.client_nom ?? f.id), refus, autreCompte,
        tropGros, tailleA: lan.lireFile('A').length, message: lan.MESSAGE_FILE_PLEINE,
      };
    });
    assert.equal(resultat.illisible, 0);
    assert.deepEqual(resultat.apresRejeu, ['a3', 'a2 corrigé', 'a4']);
    assert.deepEqual(resultat.deB, ['b1']);
    assert.deepEqual(resultat.applique, ['a4', 'a2 corrigé', 'a3']);
    assert.deepEqual(resultat.refus, { i: 500, erreur: resultat.message });
    assert.equal(resultat.tailleA, 500);
    assert.equal(resultat.autreCompte, true);
    assert.deepEqual(resultat.tropGros, { ok: false, erreur: resultat.message });
  });
});
