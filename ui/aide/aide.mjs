// The offline help, built by the core from the catalogue ("Prise en main" and one topic per
// module), and the About screen with the maker's credentials.

import { useState } from 'preact/hooks';
import * as coeur from '../clients/operations-coeur.mjs';
import { html, Icone, NOM_APPLICATION } from '../commun/html.mjs';
import { BlocSignature } from '../formation/apercu.mjs';
import { ouvrirEcran, ouvrirModule } from '../shell/shell.mjs';

/** Quoted parts shown in order, nothing added between them; bold parts in bold. */
function Parties({ parties }) {
  return parties.map((p) => (p.gras ? html`<strong>${p.texte}</strong>` : p.texte));
}

function SujetModule({ sujet }) {
  return html`<article class="carte sujet-aide" data-sujet=${sujet.id}>
    <h2>${sujet.titre}</h2>
    <p><${Parties} parties=${sujet.ligne} /></p>
    <ol class="etapes-aide">${sujet.etapes.map((etape) => html`<li><${Parties} parties=${etape} /></li>`)}</ol>
    <button class="bouton principal" onClick=${() => ouvrirModule(sujet.id)}><${Icone} nom=${sujet.icone} /> ${sujet.bouton}</button>
  </article>`;
}

export function EcranAide() {
  const aide = coeur.sujetsAide();
  // A fresh state at each opening of the screen: "Prise en main" first.
  const [courant, setCourant] = useState(aide.sujets[0].id);
  const sujet = aide.sujets.find((s) => s.id === courant);
  return html`<section class="ecran-aide">
    <div class="haut-aide">
      <div><h1 class="titre-ecran">${aide.titre}</h1><p class="muted">${aide.sousTitre}</p></div>
      <button class="bouton principal" onClick=${() => ouvrirEcran('formation')}><${Icone} nom="formation" /> Ouvrir la Formation</button>
    </div>
    <div class="sujets" role="tablist">
      ${aide.sujets.map((s) => html`<button role="tab" class=${`bouton ${s.id === courant ? 'principal' : ''}`} aria-selected=${s.id === courant}
        data-sujet=${s.id} onClick=${() => setCourant(s.id)}>${s.icone && html`<${Icone} nom=${s.icone} />`} ${s.nom}</button>`)}
    </div>
    ${sujet.cartes
      ? html`<div class="cartes-aide">${sujet.cartes.map((c) => html`<article class="carte sujet-aide">
          <h2>${c.titre}</h2><p><${Parties} parties=${c.parties} /></p></article>`)}</div>`
      : html`<${SujetModule} sujet=${sujet} />`}
  </section>`;
}

const OBJET = "Application professionnelle hors ligne pour gérant de pressing et blanchisserie à l'atelier traitant le linge des particuliers et des professionnels (restaurants, hôtels, salons de coiffure) : gestion des dépôts et tickets pressing, suivi des cycles machines industrielles et repassage manuel, gestion des comptes et factures clients professionnels, stock lessives et consommables d'atelier, caisse, énergie et rentabilité.";

export function EcranAPropos() {
  const f = coeur.fabricant();
  return html`<section class="ecran-apropos">
    <div class="haut-apropos">
      <img class="icone-application" src="/medias/logos/logo-blanvello.svg" alt="" />
      <span class="plaque-logo"><img src=${f.logo} alt="Logo TAVRIN" /></span>
      <div><h1 class="titre-ecran">À propos — ${NOM_APPLICATION}</h1><p class="muted">Version publique ${f.version}</p></div>
    </div>
    <p class="objet">${OBJET}</p>
    <p class="coordonnees">
      <span>Version publique : ${f.version}</span><br />
      <span>Assistance officielle TAVRIN (WhatsApp) : <span class="sans-coupure">${f.numeroSupport}</span></span><br />
      <span>Portail officiel : ${f.portail}</span>
    </p>
    <hr />
    <article class="carte editeur">
      <h2>ÉDITEUR OFFICIEL</h2>
      <p class="slogan"><em>${f.slogan}</em></p>
      <${BlocSignature} fabricant=${f} />
    </article>
  </section>`;
}
