// The frame of the working interface: header, side bar, menu panels, context bar, bottom bar and
// the unsaved-changes dialog around the current screen.

import { useEffect, useRef } from 'preact/hooks';
import { Dialogue } from '../commun/dialogue.mjs';
import { html, Icone, NOM_APPLICATION } from '../commun/html.mjs';
import { Accueil } from './accueil.mjs';
import { DialogueConflit } from './conflits.mjs';
import { ajusterTitre, retablirTitre } from './disposition.mjs';
import { ECRANS, ecranAutorise } from './ecrans.mjs';
import { EcranParametres } from '../parametres/parametres.mjs';
import { EcranAide, EcranAPropos } from '../aide/aide.mjs';
import { EcranFormation } from '../formation/formation.mjs';
import { EcranJournal } from '../journal/journal.mjs';
import { EspaceModule } from '../workspace/vue.mjs';
import { EcranEquipe } from '../equipe/ecran.mjs';
import { NouveauDepot } from '../comptoir/nouveau-depot.mjs';
import { BanniereWifi } from './banniere-wifi.mjs';
import {
  basculerBarreLaterale, basculerPanneauModules, basculerPanneauPlus, basculerTheme, continuerLaSaisie,
  lireEtat, ouvrirEcran, ouvrirModule, quitterModeFormation, quitterSansEnregistrer, retour, verrouillerSession,
} from './shell.mjs';

function Entree({ icone, libelle, actif, surClic, classe = '' }) {
  return html`<button class=${`entree ${actif ? 'active' : ''} ${classe}`} aria-current=${actif ? 'page' : undefined}
    onClick=${surClic}><${Icone} nom=${icone} /><span class="libelle">${libelle}</span></button>`;
}

function entreesOutils(etat, { audit }) {
  const autorise = (ecran) => ecranAutorise(ecran, etat.permissions, etat.secondaire);
  return [
    autorise('parametres') && { ecran: 'parametres', icone: 'parametres', libelle: 'Paramètres' },
    autorise('equipe') && { ecran: 'equipe', icone: 'equipe', libelle: 'Équipe & Wi-Fi' },
    autorise('journal') && { ecran: 'journal', icone: 'journal', libelle: audit },
    { ecran: 'formation', icone: 'formation', libelle: 'Formation' },
    { ecran: 'aide', icone: 'aide', libelle: 'Aide interactive' },
    { ecran: 'apropos', icone: 'info', libelle: 'À propos' },
  ].filter(Boolean);
}

function EnTete() {
  const etat = lireEtat();
  const titre = useRef(null);
  useEffect(() => {
    const ajuster = () => {
      if (document.documentElement.dataset.disposition === 'telephone') ajusterTitre(titre.current, 16.5, 10);
      else retablirTitre(titre.current);
    };
    ajuster();
    addEventListener('resize', ajuster);
    return () => removeEventListener('resize', ajuster);
  }, []);
  const principal = !etat.secondaire;
  return html`<header class="en-tete no-print">
    ${etat.lieu.ecran !== 'accueil' && html`<button class="bouton-entete tablet-only" onClick=${retour}>
      <${Icone} nom="chevron-gauche" /><span>Retour</span></button>`}
    <button class="bouton-entete hide-desktop" onClick=${basculerPanneauModules} aria-expanded=${etat.panneauModules}>
      <${Icone} nom="menu" /><span class="hide-phone">Modules</span></button>
    <button class="bouton-entete desktop-only" onClick=${basculerBarreLaterale}>
      ${etat.barreLateraleRepliee ? 'Afficher menu' : 'Masquer menu'}</button>
    <img class="logo" src="/medias/logos/logo-blanvello.svg" alt="" />
    <span class="titre-application" ref=${titre}>${NOM_APPLICATION}</span>
    <span class="espace"></span>
    <button class="bouton-entete hide-phone" onClick=${basculerTheme} title="Changer de thème" aria-label="Changer de thème">
      <${Icone} nom=${etat.theme === 'clair' ? 'mode-sombre' : 'mode-clair'} /></button>
    ${principal && etat.permissions?.peutGererParametres && html`
      <button class="bouton-entete hide-phone" onClick=${() => ouvrirEcran('parametres')} title="Paramètres" aria-label="Paramètres">
        <${Icone} nom="parametres" /></button>`}
    <button class="bouton-entete" id="bouton-verrouiller" onClick=${() => verrouillerSession()}
      title=${principal ? `Verrouiller (${etat.compte?.identifiant})` : `Déconnexion (${etat.compte?.identifiant})`}
      aria-label=${principal ? 'Verrouiller la session' : 'Déconnecter la session Wi-Fi'}>
      <${Icone} nom="cadenas" /><span class="hide-phone">${principal ? 'Verrouiller la session' : 'Déconnecter la session Wi-Fi'}</span></button>
  </header>`;
}

/** The counter, one click away in every menu for the roles that may write. */
function EntreeComptoir() {
  const etat = lireEtat();
  if (!ecranAutorise('comptoir', etat.permissions, etat.secondaire)) return null;
  return html`<${Entree} icone="bouton-plus" libelle="Nouveau dépôt" actif=${etat.lieu.ecran === 'comptoir'}
    surClic=${() => ouvrirEcran('comptoir')} />`;
}

function PanneauModules() {
  const etat = lireEtat();
  return html`<nav class="panneau panneau-modules no-print" aria-label="Modules">
    <p class="section">Navigation</p>
    <${Entree} icone="accueil" libelle="Tableau de bord" actif=${etat.lieu.ecran === 'accueil'} surClic=${() => ouvrirEcran('accueil', true)} />
    <${EntreeComptoir} />
    <p class="section">Modules métier</p>
    ${etat.modules.map((m) => html`<${Entree} icone=${m.icone} libelle=${m.nom}
      actif=${etat.lieu.ecran === 'module' && etat.moduleId === m.id} surClic=${() => ouvrirModule(m.id)} />`)}
    <p class="section">Administration & Outils</p>
    ${entreesOutils(etat, { audit: "Journal d'audit" }).map((e) => html`<${Entree} icone=${e.icone} libelle=${e.libelle}
      actif=${etat.lieu.ecran === e.ecran} surClic=${() => ouvrirEcran(e.ecran)} />`)}
    <p class="section">Session & Affichage</p>
    <${Entree} icone=${etat.theme === 'clair' ? 'mode-sombre' : 'mode-clair'} libelle=${etat.theme === 'clair' ? 'Mode sombre' : 'Mode clair'} surClic=${basculerTheme} />
    <${Entree} icone="cadenas" classe="danger" libelle=${etat.secondaire ? 'Déconnexion Wi-Fi' : 'Verrouiller la session'} surClic=${() => verrouillerSession()} />
  </nav>`;
}

function BarreLaterale() {
  const etat = lireEtat();
  const tablette = etat.disposition === 'tablette';
  const outils = entreesOutils(etat, { audit: 'Audit' }).filter((e) => e.ecran !== 'parametres');
  const libelles = { equipe: 'Équipe', aide: 'Aide', apropos: 'À propos', formation: 'Formation', journal: 'Audit' };
  return html`<nav class=${`barre-laterale no-print ${etat.barreLateraleRepliee ? 'repliee' : ''}`} aria-label="Navigation principale">
    <${Entree} icone="accueil" libelle="Accueil" actif=${etat.lieu.ecran === 'accueil'} surClic=${() => ouvrirEcran('accueil', true)} />
    <${EntreeComptoir} />
    ${etat.modules.map((m) => html`<${Entree} icone=${m.icone} libelle=${tablette ? m.nomCourt ?? m.nom : m.nom}
      actif=${etat.lieu.ecran === 'module' && etat.moduleId === m.id} surClic=${() => ouvrirModule(m.id)} />`)}
    ${outils.map((e) => html`<${Entree} icone=${e.icone} libelle=${libelles[e.ecran]} actif=${etat.lieu.ecran === e.ecran}
      surClic=${() => ouvrirEcran(e.ecran)} />`)}
  </nav>`;
}

function PanneauPlus() {
  const etat = lireEtat();
  return html`<nav class="panneau panneau-plus no-print" aria-label="Plus">
    <${EntreeComptoir} />
    <p class="section">Autres modules</p>
    ${etat.modules.slice(3).map((m) => html`<${Entree} icone=${m.icone} libelle=${m.nom}
      actif=${etat.lieu.ecran === 'module' && etat.moduleId === m.id} surClic=${() => ouvrirModule(m.id)} />`)}
    <p class="section">Administration & Outils</p>
    <${Entree} icone="accueil" libelle="Tableau de bord" actif=${etat.lieu.ecran === 'accueil'} surClic=${() => ouvrirEcran('accueil', true)} />
    ${entreesOutils(etat, { audit: 'Audit' }).map((e) => html`<${Entree} icone=${e.icone}
      libelle=${{ aide: 'Aide' }[e.ecran] ?? e.libelle} actif=${etat.lieu.ecran === e.ecran} surClic=${() => ouvrirEcran(e.ecran)} />`)}
    <p class="section">Affichage & Session</p>
    <${Entree} icone=${etat.theme === 'clair' ? 'mode-sombre' : 'mode-clair'} libelle=${etat.theme === 'clair' ? 'Mode sombre' : 'Mode clair'} surClic=${basculerTheme} />
    <${Entree} icone="cadenas" classe="danger" libelle=${etat.secondaire ? 'Déconnexion Wi-Fi' : 'Verrouiller'} surClic=${() => verrouillerSession()} />
  </nav>`;
}

function BarreInferieure() {
  const etat = lireEtat();
  return html`<nav class="barre-inferieure no-print" aria-label="Navigation mobile">
    ${etat.modules.slice(0, 3).map((m) => html`<${Entree} icone=${m.icone} libelle=${m.nomCourt ?? m.nom}
      actif=${etat.lieu.ecran === 'module' && etat.moduleId === m.id} surClic=${() => ouvrirModule(m.id)} />`)}
    <${Entree} icone="bouton-plus" libelle="Plus" actif=${etat.panneauPlus} surClic=${basculerPanneauPlus} />
  </nav>`;
}

function DialogueGarde() {
  return html`<${Dialogue} titre="Modifications non enregistrées" role="alertdialog" fermerSurFond=${false} surFermeture=${continuerLaSaisie}>
    <h2>Modifications non enregistrées</h2>
    <p>Un formulaire en cours comporte des modifications non enregistrées. Voulez-vous rester sur ce formulaire ou quitter sans enregistrer ?</p>
    <div class="actions">
      <button class="bouton principal" onClick=${continuerLaSaisie}>Continuer la saisie</button>
      <button class="bouton danger" onClick=${quitterSansEnregistrer}>Quitter sans enregistrer</button>
    </div>
  </${Dialogue}>`;
}

/** The screen drawn in the main area, by the name of the place. */
const VUES = {
  accueil: Accueil, module: EspaceModule, parametres: EcranParametres, equipe: EcranEquipe, comptoir: NouveauDepot,
  formation: EcranFormation, aide: EcranAide, apropos: EcranAPropos, journal: EcranJournal,
};

export function Cadre() {
  const etat = lireEtat();
  const entree = ECRANS[etat.lieu.ecran];
  const Ecran = VUES[etat.lieu.ecran];
  const barreInferieure = entree.afficherBarreInferieure && (etat.lieu.ecran !== 'module' || etat.sousVue === 'liste');
  return html`<div class=${`cadre ${barreInferieure ? 'avec-barre-inferieure' : ''}`} data-ecran=${etat.lieu.ecran}>
    ${etat.modeFormation && html`<div class="banniere formation" role="status"><span>Mode formation — Données fictives isolées</span>
      <button class="bouton petit" onClick=${quitterModeFormation}>Revenir au mode opérationnel</button></div>`}
    ${etat.secondaire && html`<${BanniereWifi} />`}
    <${EnTete} />
    ${etat.panneauModules && html`<${PanneauModules} />`}
    <div class="corps">
      <${BarreLaterale} />
      <main class="principal">
        ${entree.afficherBarreContextuelle && html`<div class="barre-contextuelle no-print">
          <button class="bouton-entete" onClick=${retour}><${Icone} nom="chevron-gauche" /><span>Retour</span></button>
          <h1 class="titre-contexte">${entree.titreDefaut}</h1>
          ${entree.afficherBoutonAccueil
            ? html`<button class="bouton-entete" onClick=${() => ouvrirEcran('accueil', true)}><${Icone} nom="accueil" /><span class="hide-phone">Accueil</span></button>`
            : html`<span></span>`}
        </div>`}
        ${Ecran ? html`<${Ecran} key=${etat.lieu.ecran} />` : null}
      </main>
    </div>
    ${etat.panneauPlus && html`<${PanneauPlus} />`}
    ${barreInferieure && html`<${BarreInferieure} />`}
    ${etat.actionEnAttente && html`<${DialogueGarde} />`}
    ${etat.conflits.length > 0 && html`<${DialogueConflit} />`}
  </div>`;
}
