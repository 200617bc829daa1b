// The screen registry: what the frame and the shell read for each screen key.

export const ECRANS = {
  accueil: { titreDefaut: 'Tableau de bord', afficherBarreContextuelle: false, afficherBarreInferieure: true, afficherBoutonAccueil: false },
  // The only screen whose departure waits on the unsaved-changes dialog.
  module: { titreDefaut: 'Module métier', afficherBarreContextuelle: false, afficherBarreInferieure: true, afficherBoutonAccueil: true, protectionSaisie: true },
  // The counter: every role that may write, on the PC and on a phone.
  comptoir: { titreDefaut: 'Nouveau dépôt', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, ecriture: true },
  parametres: { titreDefaut: 'Paramètres', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, permission: 'peutGererParametres' },
  equipe: { titreDefaut: 'Équipe & Wi-Fi local', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, permission: 'peutGererEquipe' },
  journal: { titreDefaut: "Journal d'audit", afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, permission: 'peutVoirAudit' },
  formation: { titreDefaut: 'Formation hors ligne', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true },
  aide: { titreDefaut: 'Aide interactive', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true },
  apropos: { titreDefaut: 'À propos', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true },
};

/** True when the account's permissions (and the kind of device) open the screen. */
export function ecranAutorise(ecran, permissions, secondaire) {
  const entree = ECRANS[ecran];
  if (!entree) return false;
  if (entree.ecriture) return Boolean(permissions?.peutEcrire);
  if (!entree.permission) return true;
  return !secondaire && Boolean(permissions?.[entree.permission]);
}
