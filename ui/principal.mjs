// Start of the interface: the core first, then the host. The shell's screens build on this.

import { chargerCoeur, appeler } from './clients/coeur.mjs';
import { commandeSansRejet, estPrincipal } from './clients/hote.mjs';

const racine = document.getElementById('app');

function afficher(texte) {
  racine.innerHTML = '';
  const bloc = document.createElement('div');
  bloc.id = 'demarrage';
  bloc.textContent = texte;
  racine.append(bloc);
}

try {
  await chargerCoeur();
  const { modules } = appeler('catalogue');
  document.documentElement.dataset.coeur = 'pret';
  if (estPrincipal()) {
    const { data, error } = await commandeSansRejet('etat_demarrage');
    document.documentElement.dataset.hote = error ? 'erreur' : 'pret';
    afficher(error ?? `TAVRIN Blanvello Pro — ${modules.length} registres — ${data.comptes.length ? 'appareil initialisé' : 'premier démarrage'}`);
  } else {
    afficher(`TAVRIN Blanvello Pro — ${modules.length} registres`);
  }
} catch (e) {
  afficher(`Erreur au démarrage de l'interface : ${e.message}`);
}
