// A collaborator's phone in headless Chromium, measured side by side in one run:
// - one 600 000-iteration PBKDF2 by the core in a Worker, beside WebCrypto's (the reference);
// - a search keystroke over 10 000 received tickets with the CPU slowed 4×, beside the same
//   call over the 15 sample records (the reference);
// - an article suggestion at the counter from a 2 000-row price list with the CPU slowed 4×,
//   beside the same over the 16 sample prices (the reference).
// Usage: node bench/telephone_navigateur.mjs   (needs build/tavrin)

import { lancerTavrin } from '../e2e/commun/tavrin.mjs';
import { lancerChromium } from '../e2e/commun/navigateur.mjs';

const mediane = (valeurs) => [...valeurs].sort((a, b) => a - b)[Math.floor(valeurs.length / 2)];

const tavrin = await lancerTavrin();
const navigateur = await lancerChromium();
try {
  const page = await navigateur.newPage();
  await page.goto(tavrin.adresse);
  await page.waitForFunction(() => document.documentElement.dataset.coeur === 'pret');

  const derivation = await page.evaluate(async () => {
    const lan = await import('/ui/clients/lan.mjs');
    const sel = lan.nouveauSel();
    const mesurer = async (forcerCoeur) => {
      const debut = performance.now();
      await lan.hacherSecret('246810', sel, { forcerCoeur });
      return performance.now() - debut;
    };
    await mesurer(true);  // the Worker and its core loaded once, as after the first hash of a sign-in
    const webcrypto = [];
    const coeur = [];
    for (let i = 0; i < 3; i++) {
      webcrypto.push(await mesurer(false));
      coeur.push(await mesurer(true));
    }
    return { webcrypto, coeur };
  });

  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
  const recherche = await page.evaluate(async () => {
    const coeur = await import('/ui/clients/coeur.mjs');
    const { module } = coeur.appeler('definitionModule', { module: 'module1' });
    const exemples = module.exemples;
    const noms = ['Ngoma', 'Mabiala', 'Okemba', 'Nkounkou', 'Loemba', 'Mavoungou'];
    const fiches = Array.from({ length: 10_000 }, (_, i) => ({
      ...exemples[i % exemples.length], id: `t${i}`, numero_ticket: `DEP-${i}`, client_nom: `${noms[i % noms.length]} ${i}`,
      modifie_le: new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString(),
    }));
    const frappes = ['n', 'ng', 'ngo', 'ngom', 'ngoma', 'ngoma 4'];
    // As the phone does it: the table kept in the core once, then one page per keystroke.
    const garder = [];
    const mesurer = (liste) => {
      const arrivee = performance.now();
      coeur.appeler('garderTable', { table: module.table, fiches: liste });
      garder.push(performance.now() - arrivee);
      return frappes.map((texte) => {
        const debut = performance.now();
        coeur.appeler('listeGardee', { module: 'module1', recherche: texte, peutEcrire: true, debut: 0, nombre: 100 });
        return performance.now() - debut;
      });
    };
    // The records sent across with each keystroke, for comparison.
    const recopie = frappes.map((texte) => {
      const debut = performance.now();
      coeur.appeler('calculerListe', { module: 'module1', fiches, recherche: texte, peutEcrire: true });
      return performance.now() - debut;
    });
    return { reference: mesurer(exemples.map((e, i) => ({ ...e, id: `e${i}` }))), dixMille: mesurer(fiches), recopie, garder };
  });

  const suggestions = await page.evaluate(async () => {
    const coeur = await import('/ui/clients/coeur.mjs');
    const { module } = coeur.appeler('definitionModule', { module: 'module6' });
    const matieres = ['Chemise', 'Pantalon', 'Robe', 'Costume', 'Boubou', 'Pagne', 'Drap', 'Couette', 'Rideau', 'Veste'];
    const grille = Array.from({ length: 2_000 }, (_, i) => ({
      ...module.exemples[i % module.exemples.length], article: `${matieres[i % matieres.length]} modèle ${i}`, statut: 'Actif',
    }));
    const frappes = ['c', 'co', 'cos', 'cost', 'costu', 'costum', 'costume', 'costume m', 'mod', 'modèle 1'];
    const mesurer = (fiches) => {
      coeur.appeler('garderTarifs', { fiches });
      // Each keystroke asked 20 times in a row: one call is below the page clock's resolution.
      const durees = [];
      for (let tour = 0; tour < 5; tour++) {
        for (const texte of frappes) {
          const debut = performance.now();
          for (let i = 0; i < 20; i++) coeur.appeler('suggererArticles', { texte, nombre: 6 });
          durees.push((performance.now() - debut) / 20);
        }
      }
      return durees;
    };
    return { reference: mesurer(module.exemples), deuxMille: mesurer(grille) };
  });

  const w = mediane(derivation.webcrypto);
  const c = mediane(derivation.coeur);
  console.log(`PBKDF2 600 000 itérations : WebCrypto ${w.toFixed(0)} ms, cœur dans un Worker ${c.toFixed(0)} ms, rapport ${(c / w).toFixed(2)}×`);
  console.log(`  (WebCrypto ${derivation.webcrypto.map((x) => x.toFixed(0)).join(', ')} ; cœur ${derivation.coeur.map((x) => x.toFixed(0)).join(', ')})`);
  console.log(`Frappe de recherche, CPU ralenti 4× : 10 000 tickets médiane ${mediane(recherche.dixMille).toFixed(1)} ms `
    + `(max ${Math.max(...recherche.dixMille).toFixed(1)}), référence 15 fiches ${mediane(recherche.reference).toFixed(1)} ms, `
    + `fiches recopiées à chaque frappe ${mediane(recherche.recopie).toFixed(1)} ms ; `
    + `table reçue gardée ${recherche.garder[1].toFixed(0)} ms`);
  const s = mediane(suggestions.deuxMille);
  const r = mediane(suggestions.reference);
  console.log(`Suggestion d'article, CPU ralenti 4× : grille de 2 000 tarifs médiane ${s.toFixed(3)} ms `
    + `(max ${Math.max(...suggestions.deuxMille).toFixed(2)}), référence 16 tarifs ${r.toFixed(3)} ms, rapport ${(s / r).toFixed(1)}×`);
} finally {
  await navigateur.close();
  await tavrin.arreter();
}
