// The core's PBKDF2 off the page's thread, for pages without WebCrypto. The derivation goes in
// slices so that the page's progress bar moves; the core is loaded once per worker.

import creerCoeur from '/coeur/coeur.mjs';

const TRANCHE = 25_000;
/** The loading itself is kept, so that two requests share it; a failed load is tried again. */
let chargement = null;

onmessage = async ({ data }) => {
  const { numero, secret, sel, iterations } = data;
  try {
    chargement ??= creerCoeur();
    let coeur;
    try {
      coeur = await chargement;
    } catch (e) {
      chargement = null;
      throw e;
    }
    let etape;
    for (;;) {
      const args = { secret, sel_hex: sel, iterations, tranche: TRANCHE };
      if (etape) args.etape = etape;
      const r = JSON.parse(coeur.appeler('deriverSecret', JSON.stringify(args)));
      if (!r.ok) throw new Error(r.erreur);
      if (r.termine) {
        postMessage({ numero, hex: r.hex });
        return;
      }
      etape = r.etape;
      postMessage({ numero, progression: etape.faites / iterations });
    }
  } catch (e) {
    postMessage({ numero, erreur: e.message });
  }
};
