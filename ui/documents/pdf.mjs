// The one road from a document description (`DocumentA4`) to PDF bytes. On the principal PC the
// host's engine draws it; on a phone, the principal draws it for the signed-in session (LAN route).

import { generer_pdf } from '../clients/commandes-hote.mjs';
import { estAppareilSecondaire, jetonStocke, rendrePdf } from '../clients/lan.mjs';

export function base64VersOctets(base64) {
  const binaire = atob(base64);
  const octets = new Uint8Array(binaire.length);
  for (let i = 0; i < binaire.length; i++) octets[i] = binaire.charCodeAt(i);
  return octets;
}

export function octetsVersBase64(octets) {
  // By slices: a spread of a few megabytes into one call overflows the engine's argument limit.
  let binaire = '';
  for (let i = 0; i < octets.length; i += 0x8000) binaire += String.fromCharCode(...octets.subarray(i, i + 0x8000));
  return btoa(binaire);
}

async function parHote(document) {
  const { data, error } = await generer_pdf({ document });
  if (error) throw new Error(error);
  return base64VersOctets(data.base64);
}

// A phone has no engine of its own: the principal draws the document for its signed-in session.
async function parPrincipal(document) {
  const { octets, erreur } = await rendrePdf(jetonStocke(), document);
  if (erreur) throw new Error(erreur);
  return octets;
}

/** The PDF bytes of a document; a rendering failure rejects with its text. */
export async function produirePdf(document) {
  return estAppareilSecondaire() ? parPrincipal(document) : parHote(document);
}
