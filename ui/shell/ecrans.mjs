// The screen registry: what the frame reads for each screen key.

export const ECRANS = {
  accueil: { role: 'racine', titreDefaut: 'Tableau de bord', afficherBarreContextuelle: false, afficherBarreInferieure: true, afficherBoutonAccueil: false, comportementRetour: 'Aucun bouton Retour fictif à la racine' },
  module: { role: 'module_principal', titreDefaut: 'Module métier', afficherBarreContextuelle: false, afficherBarreInferieure: true, afficherBoutonAccueil: true, comportementRetour: "Dépile l'historique réel ou ferme la sous-vue (formulaire/fiche/PDF) avec conservation du contexte", comportementFermer: 'Ferme la sous-vue active sans perte silencieuse', protectionSaisie: true },
  parametres: { role: 'secondaire', titreDefaut: 'Paramètres', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, comportementRetour: "Dépile l'historique réel sans perte de contexte", permission: 'peutGererParametres' },
  equipe: { role: 'secondaire', titreDefaut: 'Équipe & Wi-Fi local', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, comportementRetour: "Dépile l'historique réel", permission: 'peutGererEquipe' },
  journal: { role: 'secondaire', titreDefaut: "Journal d'audit SHA-256", afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, comportementRetour: "Dépile l'historique réel", permission: 'peutVoirAudit' },
  formation: { role: 'secondaire', titreDefaut: 'Formation hors ligne', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, comportementRetour: "Dépile l'historique réel" },
  aide: { role: 'secondaire', titreDefaut: 'Aide interactive', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, comportementRetour: "Dépile l'historique réel" },
  apropos: { role: 'secondaire', titreDefaut: 'À propos', afficherBarreContextuelle: true, afficherBarreInferieure: false, afficherBoutonAccueil: true, comportementRetour: "Dépile l'historique réel" },
};

/** True when the account's permissions (and the kind of device) open the screen. */
export function ecranAutorise(ecran, permissions, secondaire) {
  const entree = ECRANS[ecran];
  if (!entree) return false;
  if (!entree.permission) return true;
  return !secondaire && Boolean(permissions?.[entree.permission]);
}
