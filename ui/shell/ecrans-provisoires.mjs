// Screens whose content comes with their own work: each shows its title and what it will hold.

import { html } from '../commun/html.mjs';
import { EcranAide, EcranAPropos } from '../aide/aide.mjs';
import { EcranFormation } from '../formation/formation.mjs';
import { EcranJournal } from '../journal/journal.mjs';

/** Screens that have come with their work, drawn in place of their placeholder. */
const FAITS = { formation: EcranFormation, aide: EcranAide, apropos: EcranAPropos, journal: EcranJournal };

const CONTENUS = {
  equipe: 'Collaborateurs, invitations et partage Wi-Fi local.',
};

export function EcranProvisoire({ ecran }) {
  if (FAITS[ecran]) return html`<${FAITS[ecran]} key=${ecran} />`;
  return html`<section class="ecran-provisoire" data-ecran=${ecran}><p class="muted">${CONTENUS[ecran] ?? ''}</p></section>`;
}
