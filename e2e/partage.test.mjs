// LAN sharing on a real tavrin with the owner's window in Chromium and a phone scripted in raw
// HTTP beside it: the phone joins with its invitation, signs in with PBKDF2 hashes and makes its
// first access; what it writes shows in the owner's open list without a reload, under its name;
// practice records never reach it; the owner's save that started from an older version opens the
// conflict dialog; revoking the account ends the phone's session at its next request.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pbkdf2Sync, randomBytes, randomUUID } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin, creerProprietaire } from './commun/tavrin.mjs';
import { commande } from './commun/hote.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

const hacher = (secret, selHex) => pbkdf2Sync(secret, Buffer.from(selHex, 'hex'), 600000, 32, 'sha256').toString('hex');

/** A phone speaking the LAN protocol to the principal's server. */
function telephone(base) {
  let jeton = '';
  const envoyer = async (methode, chemin, corps) => {
    const reponse = await fetch(`${base}${chemin}`, {
      method: methode,
      headers: { 'Content-Type': 'application/json', ...(jeton ? { Authorization: `Bearer ${jeton}` } : {}) },
      body: corps === undefined ? undefined : JSON.stringify(corps),
    });
    return { code: reponse.status, corps: await reponse.json() };
  };
  return {
    envoyer,
    definirJeton: (j) => { jeton = j; },
    ecrire: (record, base_version) => envoyer('POST', '/api/wifi/mutate', {
      type: 'upsert', table: 'depots_tickets_linge', op_uuid: randomUUID(), record, ...(base_version ? { base_version } : {}),
    }),
  };
}

const lignes = (page) => page.locator('.table-liste tbody tr[data-id]');

test('partage Wi-Fi : un téléphone rejoint, écrit et supprime sous son nom ; conflit ; révocation', async () => {
  await avecTavrin(async ({ page }) => {
    await creerProprietaire(page, { identifiant: 'Patron' });

    // A collaborator and its invitation, then sharing from the team screen.
    const creation = await commande(page, 'creer_collaborateur', {
      nom_complet: 'Awa Diallo', identifiant: 'awa', mot_de_passe: 'initial1', pin: '246810', role: 'gestionnaire',
      telephone_whatsapp: '', base: 'http://127.0.0.1',
    });
    assert.equal(creation.error, null, creation.error);
    const code = creation.data.invitation.code;
    await page.click('button.entree:visible:has-text("Équipe")');
    await page.click('button:has-text("Activer le partage Wi-Fi local")');
    await page.waitForFunction(() => document.getElementById('badge-wifi')?.textContent.startsWith('Actif · '));
    const { data: etat } = await commande(page, 'etat_serveur_wifi');
    assert.match(await page.textContent('#badge-wifi'), new RegExp(`:${etat.port}$`));
    const phone = telephone(`http://127.0.0.1:${etat.port}`);

    // Joining, then the first access with new secrets drawn on the phone.
    const rejoint = await phone.envoyer('POST', '/api/wifi/rejoindre', { code });
    assert.equal(rejoint.code, 200, JSON.stringify(rejoint.corps));
    const { sel_hex: sel } = rejoint.corps;
    const nouveauSel = randomBytes(16).toString('hex');
    const connexion = await phone.envoyer('POST', '/api/wifi/login', {
      identifiant: 'Awa', pin_hash_hex: hacher('246810', sel), mot_de_passe_hash_hex: hacher('initial1', sel),
      code_invite: code, device_label: 'Téléphone de test', nouveau_sel_hex: nouveauSel,
      nouveau_pin_hash_hex: hacher('135790', nouveauSel), nouveau_mdp_hash_hex: hacher('personnel', nouveauSel),
    });
    assert.equal(connexion.code, 200, JSON.stringify(connexion.corps));
    phone.definirJeton(connexion.corps.token);
    const equipe = (await commande(page, 'lire_equipe')).data;
    assert.equal(equipe.comptes.find((c) => c.identifiant === 'awa').premier_acces, false);
    assert.equal(equipe.invitations[0].statut, 'consommee');

    // The owner's list is open; the phone's ticket appears in it, then goes.
    await page.click('button.entree:visible:has-text("Dépôts")');
    await page.waitForSelector('[data-vue=liste]');
    // A complete ticket, made from a sample's fields, so that the owner's form can save it as it stands.
    await commande(page, 'generer_exemples');
    const { fiches } = (await commande(page, 'lire_fiches', { table: 'depots_tickets_linge' })).data;
    const { op_uuid, version_enregistrement, cree_le, modifie_le, est_exemple, ...champs } = fiches[0];
    const ticket = { ...champs, id: randomUUID(), numero_ticket: 'DEP-TEL-1', client_nom: 'Cliente du téléphone' };
    const cree = await phone.ecrire(ticket);
    assert.equal(cree.code, 200, JSON.stringify(cree.corps));
    await page.waitForSelector('text=Cliente du téléphone');
    await page.screenshot({ path: join(sortie, 'partage-liste-proprietaire.png') });

    // A practice record of the owner never reaches the phone.
    await commande(page, 'enregistrer_fiche', { table: 'depots_tickets_linge', valeurs: { client_nom: 'Fictif' }, formation: true });
    const instantane = await phone.envoyer('GET', '/api/wifi/snapshot');
    assert.equal(instantane.code, 200);
    const copies = instantane.corps.tables.depots_tickets_linge;
    assert.ok(copies.some((f) => f.id === ticket.id));
    assert.ok(!copies.some((f) => f.est_formation === true));

    // The owner edits the ticket; meanwhile the phone saves it: the owner's save meets the newer version.
    await lignes(page).filter({ hasText: 'Cliente du téléphone' }).locator('[aria-label=Modifier]').click();
    await page.fill('#champ-observations', 'Version du propriétaire');
    const parTelephone = await phone.ecrire({ ...cree.corps.record, observations: 'Version du téléphone' }, cree.corps.record.version_enregistrement);
    assert.equal(parTelephone.code, 200, JSON.stringify(parTelephone.corps));
    await page.click('button:has-text("Mettre à jour")');
    const dialogue = page.locator('dialog:has-text("Conflit de synchronisation (1 restant)")');
    await dialogue.waitFor();
    assert.match(await dialogue.textContent(), /Conflit Wi-Fi \(HTTP 409\)/);
    const ligne = dialogue.locator('tr.differe', { hasText: 'Version du propriétaire' });
    assert.match(await ligne.textContent(), /Version du téléphone/);
    await page.screenshot({ path: join(sortie, 'partage-conflit.png') });
    await dialogue.locator('button:has-text("Garder ma version locale")').click();
    await page.waitForSelector('[data-vue=liste]');
    assert.match(await page.textContent('.banniere-message'), /Conflit résolu sur .{10} \(version locale conservée\)\./);
    const gardee = (await commande(page, 'lire_fiche', { table: 'depots_tickets_linge', id: ticket.id })).data.fiche;
    assert.equal(gardee.observations, 'Version du propriétaire');
    assert.equal(gardee.version_enregistrement, 3);  // above the phone's 2 and the form's 1

    // The phone deletes it: gone from the open list, journalled and marked in the collaborator's name.
    const supprime = await phone.envoyer('POST', '/api/wifi/mutate', { type: 'delete', table: 'depots_tickets_linge', op_uuid: randomUUID(), id: ticket.id });
    assert.equal(supprime.code, 200, JSON.stringify(supprime.corps));
    await page.waitForSelector('text=Cliente du téléphone', { state: 'detached' });
    const journal = (await commande(page, 'lire_journal', { limite: 20 })).data.entrees;
    assert.ok(journal.some((e) => e.action === 'SUPPRESSION_GROUPEE' && e.utilisateur === 'awa'), JSON.stringify(journal.slice(0, 3)));
    assert.ok(journal.some((e) => e.action === 'CREATION' && e.utilisateur === 'awa'));
    const apres = await phone.envoyer('GET', '/api/wifi/snapshot');
    assert.equal(apres.corps.tombstones.find((t) => t.id === ticket.id).deleted_by, 'awa');

    // Revoking the account on the team screen ends the session at the phone's next request.
    await page.click('button.entree:visible:has-text("Équipe")');
    await page.locator('#comptes-equipe tr', { hasText: 'awa' }).locator('button:has-text("Révoquer")').click();
    await page.waitForFunction(() => document.getElementById('message-equipe')?.textContent === 'Accès de awa révoqué immédiatement.');
    const refus = await phone.envoyer('GET', '/api/wifi/snapshot');
    assert.equal(refus.code, 401);
  });
});
