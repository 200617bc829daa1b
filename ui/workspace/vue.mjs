// The module workspace as the frame shows it: the list, the detail view or the form of the module
// chosen in the menu, with the context bar of the two inner views and the open dialog.

import { useEffect } from 'preact/hooks';
import { useEtatPartage } from '../commun/etat.mjs';
import { commencerVisite } from '../documents/sorties.mjs';
import { html, Icone } from '../commun/html.mjs';
import { lireEtat as lireShell } from '../shell/shell.mjs';
import { etatEspace, lireEspace, moduleCourant, ouvrirEspace, quitterFormulaire, revenirALaListe } from './espace.mjs';
import { DialogueEspace, VueFiche } from './fiche.mjs';
import { VueFormulaire } from './formulaire.mjs';
import { Banniere, VueListe } from './liste.mjs';

function BarreContexte({ module }) {
  const { vue, formulaire } = lireEspace();
  const titre = vue === 'formulaire'
    ? `${formulaire?.cible ? 'Modifier' : 'Nouveau'} · ${module.objetCentral}` : `Fiche · ${module.objetCentral}`;
  return html`<div class="barre-contexte-module">
    <button class="bouton-entete" onClick=${revenirALaListe}><${Icone} nom="chevron-gauche" /><span>Retour</span></button>
    <strong class="titre-contexte">${titre}</strong>
    ${vue === 'formulaire'
      ? html`<button class="bouton-entete" onClick=${quitterFormulaire}>Annuler</button>`
      : html`<button class="bouton-entete" onClick=${revenirALaListe}>Fermer</button>`}
  </div>`;
}

export function EspaceModule() {
  const espace = useEtatPartage(etatEspace);
  const { moduleId, modeFormation } = lireShell();
  useEffect(() => {
    ouvrirEspace(moduleId, modeFormation);
    // Each opening of a module screen is a new visit: the stored orientations apply again.
    commencerVisite();
  }, [moduleId, modeFormation]);
  const module = moduleCourant();
  if (!module || espace.moduleId !== moduleId) return null;
  return html`<div class="espace-module" data-module=${module.id} data-vue-module=${espace.vue}>
    ${espace.vue !== 'liste' && html`
      <${BarreContexte} module=${module} />
      <div class="entete-module hide-phone"><h1 class="titre-ecran">${module.nom}</h1>
        <button class="bouton" onClick=${revenirALaListe}>Retour à la liste</button></div>
      ${espace.message && html`<${Banniere} />`}`}
    ${espace.vue === 'liste' && html`<${VueListe} module=${module} />`}
    ${espace.vue === 'fiche' && espace.fiche && html`<${VueFiche} module=${module} />`}
    ${espace.vue === 'formulaire' && espace.formulaire && html`<${VueFormulaire} module=${module} />`}
    <${DialogueEspace} module=${module} />
  </div>`;
}
