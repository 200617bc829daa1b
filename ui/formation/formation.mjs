// The training screen: one card per module with its practice count, mark and badge, the
// evaluation form, the certificate and diploma dialog with its preview, and the message area.
// The host marks the evaluation with the core's rules and keeps the learner's training records
// under the account's id; the certificate and diploma it renders come from those records.

import { useEffect } from 'preact/hooks';
import * as hote from '../clients/commandes-hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import { Dialogue } from '../commun/dialogue.mjs';
import { creerEtatPartage, useEtatPartage } from '../commun/etat.mjs';
import { html } from '../commun/html.mjs';
import { entrainerSurModule, lireEtat as lireShell } from '../shell/shell.mjs';
import { ApercuTitre } from './apercu.mjs';

const partage = creerEtatPartage({
  charge: false,
  apprenant: '',
  apprenantId: '',
  fiches: [],
  nombres: {},
  evaluation: null,
  titre: null,
  message: '',
});
const etat = partage.lire();
const changer = partage.changer;

function aujourdhui() {
  const d = new Date();
  return coeur.aujourdhuiFr({ annee: d.getFullYear(), mois: d.getMonth() + 1, jour: d.getDate() }).texte;
}

/** The learner's training records and the practice counts, read at each opening of the screen. */
async function charger() {
  const { data, error } = await hote.lire_formation();
  if (error) return changer({ charge: true, message: error });
  changer({ charge: true, apprenant: data.apprenant, apprenantId: data.apprenant_id, fiches: data.fiches, nombres: data.nombres });
  return undefined;
}

function ouvrirEvaluation(module) {
  changer({ evaluation: { module, reponses: [null, null, null, null, null] }, message: '' });
}

function fermerEvaluation() {
  changer({ evaluation: null });
}

function repondre(i, choix) {
  const reponses = [...etat.evaluation.reponses];
  reponses[i] = choix;
  changer({ evaluation: { ...etat.evaluation, reponses } });
}

async function corriger() {
  const { module, reponses } = etat.evaluation;
  const { data: correction, error } = await hote.corriger_evaluation({ module: module.id, reponses, aujourdhui: aujourdhui() });
  if (error) return changer({ message: error });
  if (!correction.complete) return changer({ message: correction.message });
  const fiches = [...etat.fiches.filter((f) => f.module_id !== module.id), correction.fiche];
  changer({ fiches, evaluation: null, message: correction.message });
  return undefined;
}

function ouvrirCertificat(module, fiche) {
  changer({
    titre: {
      typeTitre: 'certificat', module: module.id, apprenant: etat.apprenant, moduleNom: module.nom, note: fiche.note,
      dateReussite: fiche.date_reussite ?? '', dateDelivrance: fiche.date_delivrance ?? '', reference: fiche.reference ?? '',
    },
  });
}

function ouvrirDiplome() {
  const jour = aujourdhui();
  const { reference } = coeur.referenceDiplome({ maintenant_ms: Date.now() });
  changer({ titre: { typeTitre: 'diplome', apprenant: etat.apprenant, dateReussite: jour, dateDelivrance: jour, reference } });
}

async function telecharger() {
  // The host draws the title from the learner's stored records; the preview shows the same values.
  const { typeTitre, module, dateDelivrance, reference } = etat.titre;
  const { data, error, code } = await hote.generer_titre_formation(typeTitre === 'diplome'
    ? { typeTitre, aujourdhui: dateDelivrance, reference }
    : { typeTitre, module });
  // A failed save shows its message; a failed rendering leaves the dialog as it is.
  if (code === 'rendu') return undefined;
  if (error) return changer({ message: error });
  changer({ titre: null, message: data.message });
  return undefined;
}

function Evaluation({ evaluation }) {
  const { module, reponses } = evaluation;
  const { questions } = coeur.questionsEvaluation({ module: module.id });
  return html`<form class="carte evaluation" onSubmit=${(e) => { e.preventDefault(); corriger(); }}>
    <h2>Évaluation vérifiée — ${module.nom} (notée sur 20)</h2>
    ${questions.map((q, i) => html`<fieldset class="question" key=${q.id} data-question=${q.id}>
      <legend>Question ${i + 1}/5 — ${q.enonce}</legend>
      ${q.options.map((option, k) => html`<label class="option">
        <input type="radio" name=${q.id} value=${k} checked=${reponses[i] === k} onChange=${() => repondre(i, k)} /> ${option}</label>`)}
    </fieldset>`)}
    <div class="actions">
      <button type="button" class="bouton" onClick=${fermerEvaluation}>Annuler</button>
      <button type="submit" class="bouton principal">Corriger et noter (/20)</button>
    </div>
  </form>`;
}

function CarteModule({ carte, module }) {
  const couleur = carte.badge === 'Réussi' ? 'vert' : carte.badge === 'À reprendre' ? 'orange' : '';
  return html`<article class="carte carte-formation" data-module=${carte.module}>
    <div class="haut-carte"><h3>${carte.nom}</h3><span class=${`badge statut ${couleur}`}>${carte.badge}</span></div>
    <p class="muted">${carte.detail}</p>
    <div class="actions">
      <button class="bouton" onClick=${() => entrainerSurModule(module.id)}>S'entraîner en mode formation</button>
      <button class="bouton" onClick=${() => ouvrirEvaluation(module)}>Passer l'évaluation (/20)</button>
      ${carte.reussi && html`<button class="bouton principal" onClick=${() => ouvrirCertificat(module, carte.fiche)}>Certificat officiel</button>`}
    </div>
  </article>`;
}

function DialogueTitre({ titre }) {
  const nom = titre.typeTitre === 'diplome' ? 'Diplôme officiel TAVRIN' : 'Certificat de réussite TAVRIN';
  const fermer = () => changer({ titre: null });
  return html`<${Dialogue} titre=${nom} classe="carte dialogue large dialogue-titre" surFermeture=${fermer}>
    <div class="haut-dialogue"><h2>${nom}</h2><button class="bouton petit" onClick=${fermer}>Fermer</button></div>
    <${ApercuTitre} titre=${titre} />
    <div class="actions"><button class="bouton principal" onClick=${telecharger}>Télécharger en PDF officiel</button></div>
  </${Dialogue}>`;
}

export function EcranFormation() {
  useEtatPartage(partage);
  const { modules } = lireShell();
  // Read at each opening; declared after the subscription above, so its answer is always heard.
  useEffect(() => {
    changer({ charge: false, evaluation: null, titre: null, message: '' });
    charger();
  }, []);
  if (!etat.charge) return html`<section class="ecran-formation"><p class="muted">Chargement des données locales...</p></section>`;
  const vue = coeur.vueFormation({ apprenant: etat.apprenant, apprenant_id: etat.apprenantId, fiches: etat.fiches, nombres: etat.nombres });
  return html`<section class="ecran-formation">
    <h1 class="titre-ecran">${vue.titre}</h1>
    <p class="progression">${vue.progression}</p>
    ${etat.message && html`<div class="banniere-message carte" role="status"><span>${etat.message}</span>
      <button class="bouton petit" onClick=${() => changer({ message: '' })}>Fermer</button></div>`}
    ${etat.evaluation && html`<${Evaluation} evaluation=${etat.evaluation} />`}
    <div class="cartes-formation">
      ${vue.cartes.map((carte) => html`<${CarteModule} key=${carte.module} carte=${carte} module=${modules.find((m) => m.id === carte.module)} />`)}
    </div>
    ${vue.diplome && html`<article class="carte carte-diplome">
      <h3>Diplôme officiel TAVRIN de fin de formation acquis</h3>
      <p>Tous les 5 modules ont atteint le seuil de 14/20.</p>
      <div class="actions"><button class="bouton principal" onClick=${ouvrirDiplome}>Ouvrir le diplôme officiel TAVRIN</button></div>
    </article>`}
    ${etat.titre && html`<${DialogueTitre} titre=${etat.titre} />`}
  </section>`;
}
