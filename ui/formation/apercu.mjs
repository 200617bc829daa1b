// The on-screen preview of a certificate or of the diploma: the PDF's header, title, learner and
// signature block, with a shorter sentence. The maker's constants come from the core.

import * as coeur from '../clients/operations-coeur.mjs';
import { html } from '../commun/html.mjs';

/** The maker's signature block, shared by the preview and the About screen. */
export function BlocSignature({ fabricant }) {
  return html`<div class="bloc-signature">
    <p class="pour">POUR ${fabricant.marque}</p>
    <p class="manager-titre">Le Manager</p>
    <div class="signature-cachet">
      <img class="signature" src=${fabricant.signature} alt="Signature du manager" />
      <img class="cachet" src=${fabricant.cachet} alt="Cachet TAVRIN" />
    </div>
    <div class="trait-degrade"></div>
    <p class="manager-nom">${fabricant.manager}</p>
  </div>`;
}

export function ApercuTitre({ titre }) {
  const f = coeur.fabricant();
  const diplome = titre.typeTitre === 'diplome';
  const phrase = diplome
    ? `${f.marque} certifie que ${titre.apprenant} a réussi l'intégralité des 5 modules de formation à l'utilisation de ${f.produit}.`
    : `${f.marque} certifie que ${titre.apprenant} a réussi le module « ${titre.moduleNom} » de ${f.produit} avec la note vérifiée de ${titre.note}/20.`;
  return html`<div class="apercu-titre" data-reference=${titre.reference}>
    <div class="bande"><span class="bleu"></span><span class="or"></span></div>
    <div class="entete-titre">
      <div><strong class="marque">${f.marque}</strong><em class="slogan">${f.slogan}</em>
        <span class="whatsapp">WhatsApp officiel : ${f.numeroSupport}</span></div>
      <img class="logo-fabricant" src=${f.logo} alt="Logo TAVRIN" />
      <div class="droite"><strong>Réf. : ${titre.reference}</strong><span>Réussite : ${titre.dateReussite}</span>
        <span>Délivré le : ${titre.dateDelivrance}</span></div>
    </div>
    <div class="double-trait"></div>
    <h3 class="titre-officiel">${diplome ? 'DIPLÔME OFFICIEL TAVRIN DE FIN DE FORMATION' : 'CERTIFICAT OFFICIEL DE RÉUSSITE DE MODULE'}</h3>
    <p class="decerne">Décerné à</p>
    <p class="apprenant">${titre.apprenant}</p>
    <p class="phrase">${phrase}</p>
    <${BlocSignature} fabricant=${f} />
  </div>`;
}
