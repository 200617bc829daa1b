// A collaborator's phone beside the owner's window: a 390 × 844 Android context on the LAN port,
// and the join by invitation with its first access.

export const ANDROID = 'Mozilla/5.0 (Linux; Android 13; SM-A145F) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36';

export async function ouvrirTelephone(navigateur, adresse, { horloge = false } = {}) {
  const contexte = await navigateur.newContext({ viewport: { width: 390, height: 844 }, userAgent: ANDROID, isMobile: true, hasTouch: true });
  const page = await contexte.newPage();
  const erreurs = [];
  page.on('pageerror', (e) => erreurs.push(String(e)));
  if (horloge) await page.clock.install();
  await page.goto(adresse);
  return { contexte, page, erreurs };
}

/** Join with the link's code, then the first access with new secrets. */
export async function rejoindreEtPersonnaliser(page, { nouveauPin = '135790', nouveauMdp = 'personnel' } = {}) {
  await page.waitForSelector('#rejoindre');
  await page.click('button:has-text("Valider le code d\'invitation")');
  await page.waitForSelector('text=Premier accès — Personnalisation obligatoire');
  await page.fill('input[name=mot_de_passe]', 'initial1');
  await page.fill('input[name=pin]', '246810');
  await page.fill('input[name=nouveau_mot_de_passe]', nouveauMdp);
  await page.fill('input[name=confirmation_mot_de_passe]', nouveauMdp);
  await page.fill('input[name=nouveau_pin]', nouveauPin);
  await page.fill('input[name=confirmation_pin]', nouveauPin);
  await page.click('button:has-text("Enregistrer mes accès et ouvrir l\'application")');
  await page.waitForSelector('#banniere-wifi');
}
