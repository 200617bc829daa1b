// The one road from a document description (`DocumentA4`) to PDF bytes. On the principal PC the
// host's engine draws it; a phone points this at the principal's LAN route when it signs in.

import { generer_pdf } from '../clients/commandes-hote.mjs';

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

let producteur = parHote;

/** `fonction(document)` → Promise<Uint8Array>; without one, the host's engine again. */
export function definirProducteurPdf(fonction) {
  producteur = fonction ?? parHote;
}

/** The PDF bytes of a document; a rendering failure rejects with its text. */
export async function produirePdf(document) {
  return producteur(document);
}
