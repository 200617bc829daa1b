// The pickup from the counter: a ticket found by its number or its customer's telephone, then the
// same pickup dialog as on its sheet, over the tickets' register.

import { useState } from 'preact/hooks';
import { ouvrirRetrait } from '../caisse/paiements.mjs';
import { html } from '../commun/html.mjs';
import { lireEtat as lireShell, ouvrirModule } from '../shell/shell.mjs';
import { pageListe } from '../workspace/donnees.mjs';
import { ouvrirEspace } from '../workspace/espace.mjs';

const MODULE = 'module1';
const EN_COURS = (fiche) => fiche.statut !== 'Retiré & Soldé' && fiche.statut !== 'Annulée';

function retirer(fiche, formation) {
  ouvrirModule(MODULE);
  ouvrirEspace(MODULE, formation);
  ouvrirRetrait(fiche);
}

export function RetraitComptoir() {
  const [recherche, setRecherche] = useState('');
  const [trouves, setTrouves] = useState([]);
  const [message, setMessage] = useState('');
  const formation = Boolean(lireShell().modeFormation);
  const chercher = async () => {
    const texte = recherche.trim();
    if (!texte) return;
    const { data, error } = await pageListe({
      module: MODULE, recherche: texte, filtre: 'TOUS', formation, debut: 0, nombre: 20, tri: { colonne: 'date_depot', sens: 'desc' },
    });
    if (error) {
      setMessage(error);
      return;
    }
    const enCours = data.lignes.filter(EN_COURS);
    if (enCours.length === 1) {
      retirer(enCours[0], formation);
      return;
    }
    setTrouves(enCours);
    setMessage(enCours.length === 0 ? `Aucun ticket en cours ne correspond à « ${texte} ».` : 'Choisissez le ticket à remettre :');
  };
  return html`<div class="retrait-comptoir" role="search">
    <label for="comptoir-retrait">Retrait d'un ticket</label>
    <input id="comptoir-retrait" autocomplete="off" placeholder="N° de ticket ou téléphone" value=${recherche}
      onInput=${(e) => setRecherche(e.currentTarget.value)} onKeyDown=${(e) => { if (e.key === 'Enter') { e.preventDefault(); chercher(); } }} />
    <button class="bouton" id="comptoir-retrait-chercher" onClick=${chercher}>Retrouver</button>
    ${message && html`<p class="muted" role="status">${message}</p>`}
    ${trouves.length > 1 && html`<ul class="tickets-trouves">${trouves.map((f) => html`<li key=${f.id}>
      <button class="bouton petit" onClick=${() => retirer(f, formation)}>${f.numero_ticket} — ${f.client_nom} (${f.statut})</button></li>`)}</ul>`}
  </div>`;
}
