// Screens whose content comes with their own work: each shows its title and what it will hold.

import { html } from '../commun/html.mjs';

const CONTENUS = {
  equipe: 'Collaborateurs, invitations et partage Wi-Fi local.',
  journal: "Journal d'audit chaîné par SHA-256 et sa vérification.",
  formation: 'Parcours de formation, quiz et certificats.',
  aide: 'Aide hors ligne des cinq registres.',
  apropos: 'TAVRIN Blanvello Pro 1.0.1 — gestion hors ligne des ateliers de blanchisserie et de pressing.',
};

export function EcranProvisoire({ ecran }) {
  return html`<section class="ecran-provisoire" data-ecran=${ecran}><p class="muted">${CONTENUS[ecran] ?? ''}</p></section>`;
}
