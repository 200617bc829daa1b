// Opening a WhatsApp chat with a prepared message: through the host on the principal PC, else the
// Android wrapper's plugin, else a new browser tab. Always reports success: the user sends from WhatsApp.

import { ouvrir_url_externe } from '../clients/commandes-hote.mjs';
import { estPrincipal } from '../clients/hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';

/** The maker's WhatsApp support line (set when the program is built), in international digits:
 * the recipient when none is given. */
export function numeroSupport() {
  return String(coeur.fabricant().numeroSupport ?? '').replace(/\D/g, '');
}
/** WhatsApp's click-to-chat address; the host opens only links that begin with it and "/". */
export const ADRESSE_WHATSAPP = 'https://wa.me';

const MESSAGE_OUVERT = "WhatsApp s'est ouvert avec votre message : appuyez sur Envoyer dans WhatsApp.";

/**
 * The click-to-chat link: the recipient's digits (the support line when none remain) and the message
 * percent-encoded as UTF-8, everything but A–Z a–z 0–9 - _ . ! ~ * ' ( ) escaped.
 */
export function lienWhatsApp(texte, numero = '', { repliSupport = true } = {}) {
  // Without `repliSupport` and without digits the link names no one: WhatsApp asks whom to send to.
  const chiffres = String(numero ?? '').replace(/\D/g, '') || (repliSupport ? numeroSupport() : '');
  // A lone surrogate (a cut emoji) would make the encoder throw: it becomes U+FFFD instead.
  const propre = String(texte ?? '').replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
  return `${ADRESSE_WHATSAPP}/${chiffres}?text=${encodeURIComponent(propre)}`;
}

async function parHote(url) {
  if (!estPrincipal()) return false;
  const { error } = await ouvrir_url_externe({ url });
  return !error;
}

async function parAndroid(url) {
  const plugin = globalThis.Capacitor?.Plugins?.TavrinNative;
  if (!plugin?.openWhatsApp) return false;
  try {
    await plugin.openWhatsApp({ url });
    return true;
  } catch {
    return false;
  }
}

export async function ouvrirWhatsApp(texte, numero = '', options = {}) {
  const url = lienWhatsApp(texte, numero, options);
  if (!(await parHote(url)) && !(await parAndroid(url))) window.open(url, '_blank', 'noopener,noreferrer');
  return { ok: true, url, message: MESSAGE_OUVERT };
}
