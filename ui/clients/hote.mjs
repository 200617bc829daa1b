// The host's client on the principal PC: commands over the loopback bridge, with the per-launch
// token that the window's address carries in its fragment and the page keeps in session storage.

const CLE_JETON = 'tavrin-jeton-hote';

function jeton() {
  const fragment = new URLSearchParams(location.hash.slice(1));
  const depuisAdresse = fragment.get('jeton');
  if (depuisAdresse) {
    sessionStorage.setItem(CLE_JETON, depuisAdresse);
    history.replaceState(null, '', location.pathname + location.search);
  }
  return sessionStorage.getItem(CLE_JETON);
}

/** True on the principal PC: the page was opened by the host with its token. */
export function estPrincipal() {
  return Boolean(jeton());
}

/**
 * Runs a host command and returns {data, error, code}, so that a form shows a message without
 * try/catch; `code` is the machine-readable reason a refusal carries, when it has one. Views call
 * through the generated functions of commandes-hote.mjs, never with a name of their own.
 */
export async function commandeSansRejet(nom, args = {}) {
  try {
    const reponse = await fetch(`/hote/${nom}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Tavrin-Jeton': jeton() ?? '' },
      body: JSON.stringify(args),
    });
    const corps = await reponse.json().catch(() => ({}));
    if (!reponse.ok) {
      return { data: null, error: corps.erreur ?? `Commande ${nom} refusée (${reponse.status}).`, code: corps.code ?? null };
    }
    return { data: corps, error: null, code: null };
  } catch (e) {
    return { data: null, error: 'Le programme TAVRIN ne répond pas.', code: null };
  }
}

/**
 * Sends a file the person chose to the host as the browser reads it from disk, never as a text of
 * the page: a backup runs to hundreds of Mio. Returns {data: {reference}, error}; one command then
 * names the file by that reference, and the host lets it go.
 */
export async function deposerFichier(fichier) {
  try {
    const reponse = await fetch('/hote/fichier_recu', {
      method: 'POST',
      headers: { 'Content-Type': 'application/octet-stream', 'X-Tavrin-Jeton': jeton() ?? '' },
      body: fichier,
    });
    const corps = await reponse.json().catch(() => ({}));
    if (!reponse.ok) return { data: null, error: corps.erreur ?? `Fichier refusé (${reponse.status}).` };
    return { data: corps, error: null };
  } catch (e) {
    return { data: null, error: 'Le programme TAVRIN ne répond pas.' };
  }
}

// One stream for the whole page, however many views listen: the browser gives a page only a few
// connections to one address, and each open stream holds one of them.
let flux = null;
const auditeurs = new Set();

/** Follows the host's data-change events; returns a function that stops following. */
export function suivreEvenements(rappel) {
  auditeurs.add(rappel);
  if (!flux) {
    flux = new EventSource(`/hote/evenements?jeton=${encodeURIComponent(jeton() ?? '')}`);
    flux.onmessage = (e) => {
      const evenement = JSON.parse(e.data);
      for (const auditeur of auditeurs) auditeur(evenement);
    };
  }
  return () => {
    auditeurs.delete(rappel);
    if (auditeurs.size === 0 && flux) {
      flux.close();
      flux = null;
    }
  };
}
