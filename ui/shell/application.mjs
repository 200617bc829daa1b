// The top-level view, chosen anew on every change of the shell's state.

import { useEffect } from 'preact/hooks';
import { useEtatPartage } from '../commun/etat.mjs';
import { html, NOM_APPLICATION } from '../commun/html.mjs';
import { Cadre } from './cadre.mjs';
import { ajusterTitre } from './disposition.mjs';
import { PremierDemarrage } from './premier-demarrage.mjs';
import { Rejoindre } from './rejoindre.mjs';
import { etatShell } from './shell.mjs';
import { Verrouillage } from './verrouillage.mjs';

function EnTeteSimple() {
  return html`<header class="en-tete simple"><img class="logo" src="/medias/logos/logo-blanvello.svg" alt="" />
    <span class="titre-application">${NOM_APPLICATION}</span></header>`;
}

export function Application() {
  const etat = useEtatPartage(etatShell);
  useEffect(() => {
    const titre = document.getElementById('titre-verrouillage');
    if (titre && document.documentElement.dataset.disposition === 'telephone') ajusterTitre(titre, 20, 14);
  });
  document.documentElement.dataset.vue = !etat.pret ? 'chargement'
    : etat.secondaire && !etat.compte ? 'rejoindre'
    : !etat.compte && etat.comptes.length === 0 ? 'premier-demarrage'
    : etat.verrouille || !etat.compte ? 'verrouillage' : 'travail';

  if (!etat.pret) return html`<div id="demarrage"><p>Chargement de ${NOM_APPLICATION}...</p></div>`;
  if (etat.secondaire && !etat.compte) {
    return html`<${EnTeteSimple} /><main class="ecran-centre"><${Rejoindre} /></main>`;
  }
  if (!etat.compte && etat.comptes.length === 0) return html`<${EnTeteSimple} /><main class="ecran-centre"><${PremierDemarrage} /></main>`;
  if (etat.verrouille || !etat.compte) return html`<${EnTeteSimple} /><main class="ecran-centre"><${Verrouillage} /></main>`;
  return html`<${Cadre} />`;
}
