// The team screen as the owner uses it on a real tavrin: creating a collaborator with the form's
// checks, the invitation block (code, exact link, message, a QR code a real decoder reads back),
// checking a code, revoking, and LAN sharing's badge and rebuilt link. Screenshots at PC and phone
// widths go to build/e2e-sortie/.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { avecTavrin } from './commun/tavrin.mjs';

const sortie = resolve(fileURLToPath(new URL('../build/e2e-sortie', import.meta.url)));
mkdirSync(sortie, { recursive: true });

async function ouvrirEquipe(page) {
  await page.waitForSelector('#premier-demarrage');
  await page.fill('input[name=identifiant]', 'Patron');
  await page.fill('input[name=pin]', '123456');
  await page.click('text=Configurer ma structure');
  await page.fill('input[name=signataireNom]', 'Jean Mbemba');
  await page.click('button:has-text("Créer le compte et démarrer")');
  await page.waitForSelector('.accueil');
  await page.click('button.entree:visible:has-text("Équipe")');
  await page.waitForSelector('#creer-collaborateur');
}

const message = (page) => page.textContent('#message-equipe');

async function attendreMessage(page, texte) {
  await page.waitForFunction((t) => document.getElementById('message-equipe')?.textContent === t, texte);
}

async function remplir(page, { nom = 'Awa Diallo', identifiant, motDePasse = 'secret1', pin = '246810' }) {
  await page.fill('input[name=nom_complet]', nom);
  await page.fill('input[name=identifiant]', identifiant);
  await page.fill('input[name=mot_de_passe]', motDePasse);
  await page.fill('input[name=pin]', pin);
  await page.click('button:has-text("Créer collaborateur & invitation 15 min")');
}

/** What zbarimg reads in a screenshot of the QR code element. */
async function lireQr(page, nom) {
  const chemin = join(sortie, nom);
  await page.locator('#qr-invitation').screenshot({ path: chemin });
  return execFileSync('zbarimg', ['--raw', '-q', chemin], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).trim();
}

test('équipe : création, invitation et son QR Code, vérification, révocation, partage Wi-Fi', async () => {
  await avecTavrin(async ({ page, contexte, tavrin }) => {
    await contexte.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: `http://127.0.0.1:${tavrin.port}` });
    await ouvrirEquipe(page);
    assert.equal(await page.textContent('#badge-wifi'), 'Serveur Wi-Fi arrêté');
    assert.equal(await page.inputValue('input[name=telephone_whatsapp]'), '+242 ');
    assert.equal(await page.inputValue('input[name=nom_wifi]'), 'Wi-Fi Équipe');
    assert.equal(await page.inputValue('select[name=role]'), 'operateur');
    await page.fill('input[name=pin]', '24a6810999');
    assert.equal(await page.inputValue('input[name=pin]'), '246810');

    const combine = "Saisissez le nom complet, l'identifiant, un mot de passe initial (6 caractères min.) et un PIN initial à 6 chiffres.";
    await remplir(page, { identifiant: 'Awa', motDePasse: '12345' });
    await attendreMessage(page, combine);

    await page.fill('input[name=telephone_whatsapp]', '+242 06 123 45 67');
    await remplir(page, { identifiant: 'Awa ' });
    await page.waitForSelector('#code-invitation');
    const code = (await page.textContent('#code-invitation')).match(/^Code d'invitation 15 minutes : (\d{6})$/)[1];
    assert.equal(await message(page), `Collaborateur créé (premier accès protégé). Invitation ${code} valable 15 minutes prête.`);
    // Sharing off: no link nor QR code a phone could not open, and the way to turn sharing on.
    assert.equal(await page.locator('#lien-invitation, #qr-invitation').count(), 0);
    assert.match(await page.textContent('#invitation-sans-partage'), /^Le partage Wi-Fi est arrêté/);
    await page.screenshot({ path: join(sortie, 'equipe-invitation-sans-partage.png'), fullPage: true });
    await page.click('#activer-partage-invitation');
    await page.waitForFunction(() => document.getElementById('badge-wifi')?.textContent.startsWith('Actif · '));
    const urlBase = (await page.textContent('#badge-wifi')).replace('Actif · ', '');
    assert.match(urlBase, /^http:\/\/[\d.]+:\d+$/);
    assert.match(await message(page), new RegExp(`^Partage Wi-Fi local actif sur ${urlBase.replace(/\./g, '\\.')}\\.`));
    const lien = `${urlBase}/rejoindre-equipe?invite=${code}`;
    await page.waitForFunction((l) => document.getElementById('qr-invitation')?.alt === `QR Code : ${l}`, lien);
    assert.equal(await page.textContent('#lien-invitation'), `Lien exact : ${lien}`);
    const texte = await page.textContent('#message-invitation');
    const lignes = texte.split('\n');
    assert.equal(lignes.length, 18);
    assert.equal(lignes[2], 'Bonjour *Awa Diallo*,');
    assert.equal(lignes[7], "Connectez votre appareil à Wi-Fi Équipe. L'appareil maître doit être allumé et le partage local actif.");
    assert.equal(lignes[10], lien);
    assert.match(lignes[12], /^Valable jusqu'à \*\d\d:\d\d\*, soit 15 minutes après sa génération\.$/);
    assert.equal(lignes[17], 'Si votre invitation a expiré, demandez-en une nouvelle à Jean Mbemba.');
    assert.equal(await lireQr(page, 'equipe-qr.png'), lien);
    // The secret fields are emptied; role, number and Wi-Fi name stay.
    assert.equal(await page.inputValue('input[name=identifiant]'), '');
    assert.equal(await page.inputValue('input[name=pin]'), '');
    assert.equal(await page.inputValue('input[name=telephone_whatsapp]'), '+242 06 123 45 67');
    const ligneAwa = page.locator('#comptes-equipe tr[data-identifiant=awa]');
    await ligneAwa.waitFor();
    assert.match(await ligneAwa.textContent(), /awaAwa DialloOpérateurÀ personnaliserActif/);

    await page.click('button:has-text("Copier le lien")');
    await attendreMessage(page, "Lien d'invitation exact copié dans le presse-papiers.");
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), lien);
    // The WhatsApp link: digits only, the message escaped as UTF-8 with the unreserved marks kept.
    const liens = await page.evaluate(async () => {
      const w = await import('/ui/commun/whatsapp.mjs');
      return [w.lienWhatsApp("é l'a*(b)!~-_.\nc", '+242 06-12'), w.lienWhatsApp('x', 'abc')];
    });
    assert.equal(liens[0], "https://wa.me/2420612?text=%C3%A9%20l'a*(b)!~-_.%0Ac");
    assert.match(liens[1], /^https:\/\/wa\.me\/\d+\?text=x$/);

    await remplir(page, { identifiant: 'AWA' });
    await attendreMessage(page, 'Cet identifiant existe déjà sur cet appareil.');
    assert.equal(await page.locator('#comptes-equipe tbody tr').count(), 2);

    await page.fill('input[name=code]', `${code}`);
    await page.click("button:has-text(\"Valider l'invitation\")");
    await attendreMessage(page, `Invitation ${code} vérifiée et validée pour Awa Diallo (awa). Ce collaborateur peut se connecter.`);
    assert.equal(await page.inputValue('input[name=code]'), '');

    await page.setViewportSize({ width: 1280, height: 800 });
    await page.screenshot({ path: join(sortie, 'equipe-pc.png'), fullPage: true });

    await ligneAwa.locator('button:has-text("Révoquer")').click();
    await attendreMessage(page, 'Accès de awa révoqué immédiatement.');
    await ligneAwa.locator('button:has-text("Réactiver")').waitFor();
    assert.equal(await ligneAwa.locator('button:has-text("Inviter (15 min)")').count(), 0);
    assert.match(await ligneAwa.textContent(), /Révoqué/);
    assert.equal(await page.textContent('#comptes-equipe tr[data-identifiant=Patron] td:last-child'), 'Maître');

    // A change made elsewhere (here a direct host command) reaches the open screen through the event stream.
    await page.evaluate(async () => {
      const h = await import('/ui/clients/commandes-hote.mjs');
      const { data } = await h.lire_equipe();
      await h.basculer_collaborateur({ id: data.comptes.find((c) => c.identifiant === 'awa').id });
    });
    await ligneAwa.locator('button:has-text("Inviter (15 min)")').waitFor();
    assert.match(await ligneAwa.textContent(), /Actif/);

    assert.match(await page.textContent('#partage-wifi'), /Appareils secondaires connectés \(0\)/);

    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForFunction(() => document.documentElement.dataset.disposition === 'telephone');
    await page.screenshot({ path: join(sortie, 'equipe-telephone.png'), fullPage: true });

    await page.click('#basculer-wifi');
    await attendreMessage(page, 'Partage Wi-Fi local arrêté. Aucun appareil secondaire ne peut plus se connecter.');
    assert.equal(await page.textContent('#badge-wifi'), 'Serveur Wi-Fi arrêté');
  });
});
