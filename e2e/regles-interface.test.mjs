// The rules the views used to write themselves, now operations of the WebAssembly core: the
// first-start form, the computed boxes, the telephone field, the calendar, the date box left, and
// the "Alignement" tool's settings. Each row is a case that would catch the rule going astray.

import { test } from 'node:test';
import assert from 'node:assert/strict';

import { difference } from './commun/cas-coeur.mjs';
import { appelerCoeur, chargerCoeurNode } from './commun/coeur-node.mjs';

const coeur = await chargerCoeurNode();
const appeler = (nom, args) => appelerCoeur(coeur, nom, args);

/** Plays rows {nom, operation, arguments, attendu}: `attendu` must be contained in the result. */
function jouer(cas) {
  const ecarts = cas.map((c) => ({ nom: c.nom, ecart: difference(c.attendu, appeler(c.operation, c.arguments)) }));
  assert.deepEqual(ecarts.filter((e) => e.ecart), []);
}

const DEFAUTS = { etape: 1, identifiant: 'proprietaire', nomOrganisme: '', paysCode: 'CG', villeSignature: 'Brazzaville', signataireNom: '', signataireFonction: 'Le Directeur' };

test('premier démarrage : valeurs initiales, progression reprise, identité construite', () => {
  jouer([
    { nom: 'sans progression', operation: 'brouillonPremierDemarrage', arguments: {}, attendu: { brouillon: DEFAUTS } },
    { nom: 'progression qui n\'est pas un objet', operation: 'brouillonPremierDemarrage', arguments: { sauvegarde: [2] }, attendu: { brouillon: DEFAUTS } },
    { nom: 'étape 2 et textes repris', operation: 'brouillonPremierDemarrage',
      arguments: { sauvegarde: { etape: 2, nomOrganisme: 'Pressing Étoile', signataireFonction: '' } },
      attendu: { brouillon: { ...DEFAUTS, etape: 2, nomOrganisme: 'Pressing Étoile', signataireFonction: '' } } },
    { nom: 'membres d\'un autre type ou hors des deux étapes ignorés', operation: 'brouillonPremierDemarrage',
      arguments: { sauvegarde: { etape: 3, paysCode: 242, identifiant: null } }, attendu: { brouillon: DEFAUTS } },
    { nom: 'étape en texte ignorée', operation: 'brouillonPremierDemarrage', arguments: { sauvegarde: { etape: '2' } }, attendu: { brouillon: { etape: 1 } } },
    { nom: 'seulement l\'étape 1 : nom et fonction par défaut, devise et mentions du Congo', operation: 'structurePremierDemarrage',
      arguments: { reponses: DEFAUTS },
      attendu: { structure: { nomOrganisme: 'Mon Entreprise', niveaux: [], paysCode: 'CG', devise: 'FCFA',
        mentionsDroite: 'République du Congo\nDevise : FCFA (XAF)', villeSignature: 'Brazzaville', signataireTitre: '',
        signataireNom: '', signataireFonction: 'Le Directeur', afficherLogo: false, apposerSignature: false, apposerCachet: false } } },
    { nom: 'fonction vidée, ville vidée, textes rognés', operation: 'structurePremierDemarrage',
      arguments: { reponses: { ...DEFAUTS, nomOrganisme: '  Pressing Étoile ', signataireNom: ' Awa N. ', signataireFonction: '  ', villeSignature: '' } },
      attendu: { structure: { nomOrganisme: 'Pressing Étoile', signataireNom: 'Awa N.', signataireFonction: 'Le Responsable', villeSignature: 'Brazzaville' } } },
    { nom: 'la RDC donne sa devise et sa mention', operation: 'structurePremierDemarrage', arguments: { reponses: { ...DEFAUTS, paysCode: 'CD' } },
      attendu: { structure: { paysCode: 'CD', devise: 'CDF', mentionsDroite: 'République démocratique du Congo\nDevise : CDF (CDF)', villeSignature: 'Kinshasa' } } },
    { nom: 'un code inconnu vaut le Congo', operation: 'structurePremierDemarrage', arguments: { reponses: { paysCode: 'XX' } },
      attendu: { structure: { paysCode: 'CG', devise: 'FCFA', nomOrganisme: 'Mon Entreprise' } } },
  ]);
  // The PIN is never part of what the form keeps.
  assert.equal('pin' in appeler('brouillonPremierDemarrage', { sauvegarde: { pin: '123456' } }).brouillon, false);
});

test('formulaire : texte des cases calculées et clavier des champs téléphone', () => {
  const vue = appeler('calculerChamps', { module: 'module1', valeurs: { quantite: 6, prix_unitaire: 2500, montant_verse: 5000 } }).valeurs;
  jouer([
    { nom: 'montants calculés', operation: 'textesCalcules', arguments: { module: 'module1', valeurs: vue },
      attendu: { textes: { montant_total: '15 000 FCFA', reste_a_payer: '10 000 FCFA' } } },
    { nom: 'avec la devise de l\'identité', operation: 'textesCalcules', arguments: { module: 'module1', valeurs: vue, devise: 'CDF' },
      attendu: { textes: { montant_total: '15 000 CDF' } } },
    { nom: 'une valeur qui n\'est pas un nombre reste un texte, une absente est vide', operation: 'textesCalcules',
      arguments: { module: 'module1', valeurs: { montant_total: 'à calculer' } }, attendu: { textes: { montant_total: 'à calculer', reste_a_payer: '' } } },
    { nom: 'téléphone du ticket', operation: 'presentationChamp', arguments: { module: 'module1', cle: 'telephone_client' }, attendu: { telephone: true } },
    { nom: 'téléphone du client pro', operation: 'presentationChamp', arguments: { module: 'module3', cle: 'telephone' }, attendu: { telephone: true } },
    { nom: 'nom du client', operation: 'presentationChamp', arguments: { module: 'module1', cle: 'client_nom' }, attendu: { telephone: false } },
  ]);
  // Only computed fields have a text: a typed amount is shown by its own box.
  assert.deepEqual(Object.keys(appeler('textesCalcules', { module: 'module1', valeurs: vue }).textes), ['montant_total', 'reste_a_payer']);
});

test('formulaire : la largeur de la fenêtre choisit les rangs pondérés, la pleine largeur ou les paires', () => {
  const parts = (largeurFenetre) => Object.fromEntries(appeler('placesFormulaire', { module: 'module1', largeurFenetre }).champs
    .map((c) => [c.cle, c.pourcentage]));
  for (const [largeur, attendu] of [
    [1280, { numero_ticket: 20, date_depot: 20, client_nom: 40, observations: 100 }],
    [768, { numero_ticket: 20, date_depot: 20, client_nom: 40 }],
    [767, { numero_ticket: 100, date_depot: 100, client_nom: 100 }],
    [640, { date_depot: 100, date_retrait_prevue: 100 }],
    [639, { date_depot: 50, date_retrait_prevue: 50, client_nom: 100, observations: 100 }],
    [390, { date_depot: 50, date_retrait_prevue: 50 }],
  ]) {
    const obtenu = parts(largeur);
    for (const [cle, pourcentage] of Object.entries(attendu)) assert.equal(obtenu[cle], pourcentage, `${largeur} px, ${cle}`);
  }
  // The quick creation asks for its own fields only, in its order.
  const six = appeler('placesFormulaire', { module: 'module1', cles: ['date_depot', 'client_nom'], largeurFenetre: 1280 }).champs;
  assert.deepEqual(six.map((c) => c.cle), ['date_depot', 'client_nom']);
  assert.equal(appeler('placesFormulaire', { module: 'module1', cles: ['inconnu'], largeurFenetre: 1280 }).ok, false);
});

test('calendrier : mois et années, texte de chaque jour, jour choisi, mois d\'ouverture, case quittée', () => {
  const fevrier = appeler('grilleCalendrier', { annee: 2028, mois: 2, valeur: '29/02/2028' });
  assert.equal(fevrier.dates.length, 29);
  assert.deepEqual([fevrier.dates[0], fevrier.dates[28]], ['01/02/2028', '29/02/2028']);
  assert.equal(fevrier.nomsMois.length, 12);
  assert.deepEqual([fevrier.nomsMois[0], fevrier.nomsMois[1], fevrier.nomsMois[7], fevrier.nomsMois[11]], ['Janvier', 'Février', 'Août', 'Décembre']);
  jouer([
    { nom: 'années proposées', operation: 'grilleCalendrier', arguments: { annee: 2028, mois: 2 }, attendu: { premiereAnnee: 1920, derniereAnnee: 2050, jourChoisi: 0 } },
    { nom: 'jour de la date du champ', operation: 'grilleCalendrier', arguments: { annee: 2028, mois: 2, valeur: '29/02/2028' }, attendu: { jourChoisi: 29 } },
    { nom: 'date d\'un autre mois', operation: 'grilleCalendrier', arguments: { annee: 2028, mois: 2, valeur: '29/03/2028' }, attendu: { jourChoisi: 0 } },
    { nom: 'date qui n\'existe pas', operation: 'grilleCalendrier', arguments: { annee: 2026, mois: 2, valeur: '31/02/2026' }, attendu: { jourChoisi: 0 } },
    { nom: 'ouvert sur la date du champ', operation: 'moisCalendrier', arguments: { valeur: '10/02/1925', annee: 2026, mois: 12 }, attendu: { annee: 1925, mois: 2 } },
    { nom: 'ouvert sur le mois courant sans date valide', operation: 'moisCalendrier', arguments: { valeur: '31/13', annee: 2026, mois: 12 }, attendu: { annee: 2026, mois: 12 } },
    { nom: 'une date avant 1920 ouvre sur 1920', operation: 'moisCalendrier', arguments: { valeur: '10/02/1910', annee: 2026, mois: 12 }, attendu: { annee: 1920, mois: 2 } },
    { nom: 'case obligatoire quittée vide', operation: 'validerDateQuittee', arguments: { texte: '  ', obligatoire: true },
      attendu: { valide: false, message: 'La date est obligatoire (format JJ/MM/AAAA).' } },
    { nom: 'case facultative quittée vide', operation: 'validerDateQuittee', arguments: { texte: '', obligatoire: false }, attendu: { valide: true } },
    { nom: 'case quittée sur une date impossible', operation: 'validerDateQuittee', arguments: { texte: '31/02/2026 ', obligatoire: false },
      attendu: { valide: false, message: "La date 31/02/2026 n'existe pas dans le calendrier." } },
    { nom: 'case quittée sur une date valide', operation: 'validerDateQuittee', arguments: { texte: '02/12/2026', obligatoire: true }, attendu: { valide: true, iso: '2026-12-02' } },
  ]);
  // A date typed halfway passes while typing but not once the box is left.
  assert.equal(appeler('validerDateEnCours', { texte: '12/03', obligatoire: true }).valide, true);
  assert.equal(appeler('validerDateQuittee', { texte: '12/03', obligatoire: true }).valide, false);
  assert.equal(appeler('validerDateQuittee', { texte: '', obligatoire: false }).message, undefined);
});

test('outil d\'alignement : chaque réglage se relit à sa place, les autres modules restent tels quels', () => {
  const regler = (args) => appeler('reglerDispositionTable', { module: 'module1', ...args });
  const cellule = (stocke, fiche, cle, type = 'texte') => {
    const { disposition } = appeler('dispositionTable', { module: 'module1', stocke });
    return appeler('dispositionCellule', { disposition, fiche, cle, type });
  };
  const autres = { module2: { densiteGlobale: 'confort', inconnu: 1 }, zz: 'illisible' };

  // One cell: only that row changes, read back through the one reader of layouts.
  const unCellule = regler({ stocke: autres, cible: { fiche: 'f1', cle: 'numero_ticket' }, propriete: 'h', valeur: 'right' });
  assert.deepEqual(Object.keys(unCellule.stocke), ['module2', 'zz', 'module1']);
  assert.deepEqual(unCellule.stocke.module2, autres.module2);
  assert.equal(cellule(unCellule.stocke, 'f1', 'numero_ticket').h, 'right');
  assert.equal(cellule(unCellule.stocke, 'f2', 'numero_ticket').h, 'center');

  // A second setting of the same cell keeps the first.
  const deux = regler({ stocke: unCellule.stocke, cible: { fiche: 'f1', cle: 'numero_ticket' }, propriete: 'pad', valeur: 'compact' });
  assert.deepEqual([cellule(deux.stocke, 'f1', 'numero_ticket').h, cellule(deux.stocke, 'f1', 'numero_ticket').pad], ['right', 'compact']);

  // A column from its header: every row and the header, unless the header has its own setting.
  const colonne = regler({ stocke: deux.stocke, cible: { fiche: '__header__', cle: 'client_nom' }, portee: 'colonne', propriete: 'h', valeur: 'center' });
  assert.deepEqual(['__header__', 'f1', 'f9'].map((f) => cellule(colonne.stocke, f, 'client_nom').h), ['center', 'center', 'center']);
  const entete = regler({ stocke: colonne.stocke, cible: { fiche: '__header__', cle: 'client_nom' }, propriete: 'h', valeur: 'right' });
  assert.deepEqual(['__header__', 'f1'].map((f) => cellule(entete.stocke, f, 'client_nom').h), ['right', 'center']);

  // Without a target the margins set the table's density, and the alignments do nothing.
  const marges = regler({ stocke: entete.stocke, propriete: 'pad', valeur: 'confort' });
  assert.equal(marges.stocke.module1.densiteGlobale, 'confort');
  assert.equal(cellule(marges.stocke, 'f5', 'statut', 'statut').marge, '14px 16px');
  assert.deepEqual(regler({ stocke: marges.stocke, propriete: 'h', valeur: 'left' }).stocke, marges.stocke);
  assert.equal(appeler('dispositionTable', { module: 'module1', stocke: marges.stocke }).nombreReglages, 4);

  // An unreadable stored object counts as empty; what the tool cannot set is refused.
  assert.deepEqual(Object.keys(regler({ stocke: 'pas un objet', propriete: 'pad', valeur: 'compact' }).stocke), ['module1']);
  for (const [cas, args, message] of [
    ['valeur inconnue', { cible: { fiche: 'f1', cle: 'statut' }, propriete: 'h', valeur: 'milieu' }, /Valeur inconnue pour « h » : « milieu »/],
    ['densité inconnue', { propriete: 'pad', valeur: 'large' }, /Valeur inconnue pour « pad »/],
    ['réglage inconnu', { cible: { fiche: 'f1', cle: 'statut' }, propriete: 'couleur', valeur: 'red' }, /Réglage inconnu : « couleur »/],
    ['portée inconnue', { cible: { fiche: 'f1', cle: 'statut' }, portee: 'ligne', propriete: 'h', valeur: 'left' }, /Portée inconnue/],
    ['cible sans clé', { cible: { fiche: 'f1' }, propriete: 'h', valeur: 'left' }, /« cible »/],
  ]) {
    const refus = regler(args);
    assert.equal(refus.ok, false, cas);
    assert.match(refus.erreur, message, cas);
  }

  // "Réinitialiser" removes the module's layout only, in place.
  const retabli = appeler('retablirDispositionTable', { module: 'module1', stocke: { ...autres, module1: {}, module3: {} } });
  assert.deepEqual(Object.keys(retabli.stocke), ['module2', 'zz', 'module3']);
  assert.deepEqual(appeler('retablirDispositionTable', { module: 'module1' }).stocke, {});
});
