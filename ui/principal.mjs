// Start of the interface: the core first (every view computes through it), then the shell.

import { render } from 'preact';
import { chargerCoeur } from './clients/coeur.mjs';
import { html } from './commun/html.mjs';
import { Application } from './shell/application.mjs';
import { suivreDisposition } from './shell/disposition.mjs';
import { definirDisposition, demarrer } from './shell/shell.mjs';

const racine = document.getElementById('app');

try {
  suivreDisposition(definirDisposition);
  await chargerCoeur();
  document.documentElement.dataset.coeur = 'pret';
  render(html`<${Application} />`, racine);
  await demarrer();
  document.documentElement.dataset.hote = 'pret';
} catch (e) {
  document.documentElement.dataset.hote = 'erreur';
  racine.textContent = `Erreur au démarrage de l'interface : ${e.message}`;
}
