// généré — ne pas modifier : tavrin-doc-operations --client-coeur, depuis la table des opérations du cœur
// Une fonction par opération du cœur WebAssembly, appelée de façon synchrone : elle rend le résultat
// et lève une erreur quand il porte `erreur`.

import { appeler } from './coeur.mjs';

/**
 * Les cinq définitions de modules, dans l'ordre du catalogue, sans les formules.
 * @returns {object} {ok, modules: [définition]}
 */
export function catalogue() {
  return appeler('catalogue', {});
}

/**
 * Une définition, cherchée par `id` ou par `table`.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @returns {object} {ok, module}
 */
export function definitionModule(args) {
  return appeler('definitionModule', args);
}

/**
 * Valeurs initiales d'une nouvelle fiche.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {string} args.aujourdhui date locale du jour, JJ/MM/AAAA
 * @param {string} [args.numero] code de référence attribué par l'appareil (vide : donné à l'enregistrement)
 * @returns {object} {ok, valeurs}
 */
export function valeursInitiales(args) {
  return appeler('valeursInitiales', args);
}

/**
 * Prochain code de référence d'un appareil qui numérote seul (un téléphone) et ses compteurs mis à jour.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {string} args.aujourdhui date locale du jour, JJ/MM/AAAA
 * @param {string} args.appareil code de l'appareil ("B", …)
 * @param {object} [args.derniers] dernier compteur par préfixe et année ({"DEP-26": 41})
 * @returns {object} {ok, numero, derniers}
 */
export function numeroSuivant(args) {
  return appeler('numeroSuivant', args);
}

/**
 * Copie des valeurs avec chaque champ calculé mis à jour, dans l'ordre des champs.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {object} args.valeurs valeurs de la fiche
 * @returns {object} {ok, valeurs}
 */
export function calculerChamps(args) {
  return appeler('calculerChamps', args);
}

/**
 * Chiffres clés sur les fiches affichées (les exemples ne comptent que s'ils sont seuls).
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {Array} args.fiches fiches affichées (objets)
 * @param {string} [args.devise] libellé de devise des montants, "FCFA" par défaut
 * @returns {object} {ok, indicateurs: [{libelle, valeur, estMontant, texte}]}
 */
export function evaluerIndicateurs(args) {
  return appeler('evaluerIndicateurs', args);
}

/**
 * Classe de couleur d'un statut.
 * @param {object} args
 * @param {string} args.statut texte du statut
 * @returns {object} {ok, couleur: "vert"|"orange"|"rouge"|"gris"|"neutre"}
 */
export function couleurStatut(args) {
  return appeler('couleurStatut', args);
}

/**
 * Texte qui désigne une fiche.
 * @param {object} args
 * @param {object} args.fiche la fiche
 * @returns {object} {ok, cle}
 */
export function cleAffichage(args) {
  return appeler('cleAffichage', args);
}

/**
 * Le champ s'affiche-t-il et se totalise-t-il comme un montant ?
 * @param {object} args
 * @param {string} args.cle clé du champ
 * @param {string} args.type genre du champ
 * @returns {object} {ok, montant}
 */
export function estChampMontant(args) {
  return appeler('estChampMontant', args);
}

/**
 * Vérification complète d'une date JJ/MM/AAAA.
 * @param {object} args
 * @param {string} args.texte texte saisi
 * @returns {object} {ok, valide, iso?, message?}
 */
export function validerDateFr(args) {
  return appeler('validerDateFr', args);
}

/**
 * Vérification pendant la saisie d'une date.
 * @param {object} args
 * @param {string} args.texte texte saisi
 * @param {boolean} args.obligatoire la date est-elle exigée
 * @returns {object} {ok, valide, iso?, message?}
 */
export function validerDateEnCours(args) {
  return appeler('validerDateEnCours', args);
}

/**
 * Masque de saisie d'une case date.
 * @param {object} args
 * @param {string} args.texte contenu brut de la case
 * @returns {object} {ok, texte}
 */
export function masquerDateFr(args) {
  return appeler('masquerDateFr', args);
}

/**
 * Segment jour, mois ou année sous le curseur.
 * @param {object} args
 * @param {number} args.position position du curseur
 * @returns {object} {ok, debut, fin}
 */
export function segmentDate(args) {
  return appeler('segmentDate', args);
}

/**
 * Forme JJ/MM/AAAA d'une date ISO ; autre texte inchangé.
 * @param {object} args
 * @param {string} args.texte texte
 * @returns {object} {ok, texte}
 */
export function isoVersFr(args) {
  return appeler('isoVersFr', args);
}

/**
 * Date locale en JJ/MM/AAAA.
 * @param {object} args
 * @param {number} args.annee année locale
 * @param {number} args.mois mois, 1 à 12
 * @param {number} args.jour jour du mois
 * @returns {object} {ok, texte}
 */
export function aujourdhuiFr(args) {
  return appeler('aujourdhuiFr', args);
}

/**
 * Texte d'un montant arrondi à l'unité, groupé par trois, suivi de la devise.
 * @param {object} args
 * @param {*} args.valeur valeur lue comme nombre (0 sinon)
 * @param {string} [args.devise] libellé de devise, "FCFA" par défaut
 * @returns {object} {ok, texte}
 */
export function formaterMontant(args) {
  return appeler('formaterMontant', args);
}

/**
 * Texte montré dans une case nombre.
 * @param {object} args
 * @param {*} args.valeur valeur stockée
 * @param {boolean} args.focus la case a-t-elle le focus
 * @returns {object} {ok, texte}
 */
export function afficherNombreSaisi(args) {
  return appeler('afficherNombreSaisi', args);
}

/**
 * Valeur d'une case nombre après une frappe : entier ou texte vide.
 * @param {object} args
 * @param {string} args.texte contenu brut de la case
 * @returns {object} {ok, valeur}
 */
export function lireNombreSaisi(args) {
  return appeler('lireNombreSaisi', args);
}

/**
 * Libellé et droits d'un rôle, dans un registre quand `module` le nomme (refus : pourquoi il ne s'y modifie pas).
 * @param {object} args
 * @param {string} args.role texte du rôle
 * @param {string} [args.module] `id` ou `table` d'un registre
 * @returns {object} {ok, libelle, peutEcrire, peutSupprimer, peutGererEquipe, peutGererParametres, peutVoirAudit, refus?}
 */
export function permissionsDuRole(args) {
  return appeler('permissionsDuRole', args);
}

/**
 * Libellé d'un rôle.
 * @param {object} args
 * @param {string} args.role texte du rôle
 * @returns {object} {ok, libelle}
 */
export function libelleDuRole(args) {
  return appeler('libelleDuRole', args);
}

/**
 * Six chiffres exactement, rien autour : un code PIN, le code d'une invitation.
 * @param {object} args
 * @param {string} args.texte texte saisi
 * @returns {object} {ok, valide}
 */
export function estCodeSixChiffres(args) {
  return appeler('estCodeSixChiffres', args);
}

/**
 * Message d'invitation d'un collaborateur (dix-huit lignes), heure d'expiration locale.
 * @param {object} args
 * @param {string} args.nomApplication nom de l'application
 * @param {object} args.invitation invitation
 * @param {string} args.nomWifi nom du Wi-Fi (vide : « le réseau Wi-Fi de l'équipe »)
 * @param {string} args.nomEmetteur nom complet du compte connecté
 * @param {number} args.fuseau décalage local en minutes par rapport à UTC (est positif)
 * @returns {object} {ok, message}
 */
export function messageInvitation(args) {
  return appeler('messageInvitation', args);
}

/**
 * Lien d'une invitation : « {base}/rejoindre-equipe?invite={code} », barres finales de la base retirées.
 * @param {object} args
 * @param {string} args.base adresse de base
 * @param {string} args.code code à 6 chiffres
 * @returns {object} {ok, lien}
 */
export function lienInvitation(args) {
  return appeler('lienInvitation', args);
}

/**
 * Ligne de la table des pays ("CG" pour un code inconnu).
 * @param {object} args
 * @param {string} args.code code pays
 * @returns {object} {ok, pays: {nom, code, indicatif, devise, deviseAffichee, libelle}}
 */
export function paysDuCode(args) {
  return appeler('paysDuCode', args);
}

/**
 * La table des pays dans son ordre.
 * @returns {object} {ok, pays: [pays]}
 */
export function listePays() {
  return appeler('listePays', {});
}

/**
 * Identité stockée fusionnée sur les valeurs par défaut.
 * @param {object} args
 * @param {*} [args.stockee] objet stocké, s'il y en a un
 * @returns {object} {ok, structure}
 */
export function fusionnerStructure(args) {
  return appeler('fusionnerStructure', args);
}

/**
 * Identité après le choix d'un pays dans la liste : code, devise affichée et mentions du pays, qui remplacent les mentions saisies.
 * @param {object} args
 * @param {object} args.structure identité en cours
 * @param {string} args.code code pays choisi
 * @returns {object} {ok, structure}
 */
export function choisirPays(args) {
  return appeler('choisirPays', args);
}

/**
 * Hauteur des champs et écart libellé en vigueur, lus dans l'objet du compte, sinon dans celui de l'appareil (valeur absente, non numérique ou 0 : celle par défaut ; bornes 40–56 et 2–16) ; sur téléphone, 44/8 non choisis par l'utilisateur deviennent 40/2, à réécrire.
 * @param {object} args
 * @param {boolean} args.telephone disposition téléphone
 * @param {*} [args.compte] objet stocké sous la clé du compte
 * @param {*} [args.appareil] objet stocké sous la clé de l'appareil
 * @returns {object} {ok, hauteurChampPx, espacementLibellePx, aReecrire?}
 */
export function lirePreferencesAffichage(args) {
  return appeler('lirePreferencesAffichage', args);
}

/**
 * Valeurs bornées et objet à stocker sous la clé de l'appareil et celle du compte.
 * @param {object} args
 * @param {boolean} args.telephone disposition téléphone
 * @param {*} args.hauteurChampPx hauteur des champs
 * @param {*} args.espacementLibellePx écart entre libellé et champ
 * @param {*} [args.compte] objet stocké sous la clé du compte
 * @param {*} [args.appareil] objet stocké sous la clé de l'appareil
 * @param {boolean} [args.choixUtilisateur] vrai quand l'utilisateur règle les curseurs, faux quand il rétablit les valeurs par défaut ; absent, le drapeau stocké est gardé
 * @returns {object} {ok, hauteurChampPx, espacementLibellePx, stocke}
 */
export function appliquerPreferencesAffichage(args) {
  return appeler('appliquerPreferencesAffichage', args);
}

/**
 * Valeurs du formulaire de premier démarrage, reprises de la progression enregistrée quand elle en a.
 * @param {object} args
 * @param {*} [args.sauvegarde] objet « tavrin-assistant-draft-v1 », s'il y en a un
 * @returns {object} {ok, brouillon: {etape, identifiant, nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction}}
 */
export function brouillonPremierDemarrage(args) {
  return appeler('brouillonPremierDemarrage', args);
}

/**
 * Identité de l'entreprise faite des réponses du premier démarrage (textes rognés, valeurs par défaut, devise et mentions du pays).
 * @param {object} args
 * @param {object} args.reponses nomOrganisme, paysCode, villeSignature, signataireNom, signataireFonction
 * @returns {object} {ok, structure}
 */
export function structurePremierDemarrage(args) {
  return appeler('structurePremierDemarrage', args);
}

/**
 * Libellé court, aide, exemple, infobulle et largeur d'un champ.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {string} args.cle clé du champ
 * @param {string} [args.devise] libellé de devise, "FCFA" par défaut
 * @param {string} [args.indicatif] indicatif du pays pour l'exemple d'un téléphone, "+242" par défaut
 * @returns {object} {ok, libelleCourt, libelleAffiche, libelleComplet, aide, exemple, infobulle, largeurLibelle, demiLargeur, telephone}
 */
export function presentationChamp(args) {
  return appeler('presentationChamp', args);
}

/**
 * Rangs pondérés d'un formulaire (fenêtres d'au moins 768 pixels).
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {Array} [args.cles] champs montrés, dans l'ordre (tous sinon)
 * @returns {object} {ok, champs: [{cle, profil, poids, ligne, pourcentage}]}
 */
export function agencementFormulaire(args) {
  return appeler('agencementFormulaire', args);
}

/**
 * Demi-largeur ou pleine largeur de chaque champ sur téléphone.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {Array} [args.cles] champs montrés, dans l'ordre (tous sinon)
 * @param {string} [args.devise] libellé de devise
 * @returns {object} {ok, champs: [{cle, largeur: "demi"|"pleine"}]}
 */
export function agencementTelephone(args) {
  return appeler('agencementTelephone', args);
}

/**
 * Part de la largeur de chaque champ selon la fenêtre : rangs pondérés dès 768 pixels, pleine largeur de 640 à 767, paires de demi-largeurs jusqu'à 639.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {Array} [args.cles] champs montrés, dans l'ordre (tous sinon)
 * @param {string} [args.devise] libellé de devise
 * @param {number} args.largeurFenetre largeur de la fenêtre en pixels
 * @returns {object} {ok, champs: [{cle, pourcentage}]}
 */
export function placesFormulaire(args) {
  return appeler('placesFormulaire', args);
}

/**
 * Grille d'un mois du calendrier (semaines du lundi, années 1920 à 2050), le texte de chaque jour et le jour de la date du champ.
 * @param {object} args
 * @param {number} args.annee année
 * @param {number} args.mois mois, 1 à 12
 * @param {string} [args.valeur] texte du champ date
 * @returns {object} {ok, annee, mois, nomMois, vides, jours, entetes, nomsMois, premiereAnnee, derniereAnnee, dates, jourChoisi}
 */
export function grilleCalendrier(args) {
  return appeler('grilleCalendrier', args);
}

/**
 * Mois montré à l'ouverture du calendrier : celui de la date du champ quand elle est valide, sinon le mois donné.
 * @param {object} args
 * @param {string} args.valeur texte du champ date
 * @param {number} args.annee année courante
 * @param {number} args.mois mois courant, 1 à 12
 * @returns {object} {ok, annee, mois}
 */
export function moisCalendrier(args) {
  return appeler('moisCalendrier', args);
}

/**
 * Vérification d'une case date qu'on quitte : vide, refusée seulement si la date est exigée ; remplie, vérification complète.
 * @param {object} args
 * @param {string} args.texte texte de la case
 * @param {boolean} args.obligatoire la date est-elle exigée
 * @returns {object} {ok, valide, iso?, message?}
 */
export function validerDateQuittee(args) {
  return appeler('validerDateQuittee', args);
}

/**
 * Année après « -10a » ou « +10a », bornée à 1920–2050.
 * @param {object} args
 * @param {number} args.annee année montrée
 * @param {number} args.pas -10 ou +10
 * @returns {object} {ok, annee}
 */
export function anneeDecalee(args) {
  return appeler('anneeDecalee', args);
}

/**
 * Alignement horizontal d'une colonne sans réglage.
 * @param {object} args
 * @param {string} args.cle clé du champ
 * @param {string} args.type genre du champ
 * @returns {object} {ok, h: "left"|"center"|"right"}
 */
export function alignementParDefaut(args) {
  return appeler('alignementParDefaut', args);
}

/**
 * Disposition d'un module lue dans l'objet stocké (valeurs inconnues écartées).
 * @param {object} args
 * @param {string} args.module `id` du module
 * @param {*} [args.stocke] objet « tavrin-table-align-v1 »
 * @returns {object} {ok, disposition: {densiteGlobale, colonnes, cellules}, nombreReglages}
 */
export function dispositionTable(args) {
  return appeler('dispositionTable', args);
}

/**
 * Disposition effective d'une cellule.
 * @param {object} args
 * @param {object} args.disposition disposition du module
 * @param {string} args.fiche id de la fiche, « __header__ » pour l'en-tête
 * @param {string} args.cle clé du champ
 * @param {string} args.type genre du champ
 * @returns {object} {ok, h, v, pad, marge}
 */
export function dispositionCellule(args) {
  return appeler('dispositionCellule', args);
}

/**
 * Objet stocké après un réglage de l'outil « Alignement » sur une cellule, une colonne ou, sans cible, les marges du tableau.
 * @param {object} args
 * @param {string} args.module `id` du module
 * @param {*} [args.stocke] objet « tavrin-table-align-v1 »
 * @param {object} [args.cible] {fiche, cle} ; fiche « __header__ » pour l'en-tête
 * @param {string} [args.portee] cellule (par défaut) ou colonne
 * @param {string} args.propriete h, v ou pad
 * @param {string} args.valeur left, center, right ; top, middle, bottom ; compact, normal, confort
 * @returns {object} {ok, stocke}
 */
export function reglerDispositionTable(args) {
  return appeler('reglerDispositionTable', args);
}

/**
 * Objet stocké sans la disposition du module (« Réinitialiser »).
 * @param {object} args
 * @param {string} args.module `id` du module
 * @param {*} [args.stocke] objet « tavrin-table-align-v1 »
 * @returns {object} {ok, stocke}
 */
export function retablirDispositionTable(args) {
  return appeler('retablirDispositionTable', args);
}

/**
 * Géométrie d'une page A4 dans une orientation.
 * @param {object} args
 * @param {string} args.orientation portrait ou landscape
 * @returns {object} {ok, largeurPt, hauteurPt, largeurUtilePt, margePt, margeCssMm, maxColonnes, maxChampsVierge, taillePolicePt, lignesVierge}
 */
export function metriquesPage(args) {
  return appeler('metriquesPage', args);
}

/**
 * Préférences d'orientation lues avec leurs valeurs par défaut (et celle d'un genre de document).
 * @param {object} args
 * @param {*} [args.stocke] objet « tavrin-doc-orientation-v1 »
 * @param {string} [args.typeDocument] fiche, liste, vierge ou contrat
 * @returns {object} {ok, orientations, orientation?, recommandee?}
 */
export function lireOrientations(args) {
  return appeler('lireOrientations', args);
}

/**
 * Préférences à enregistrer après le choix d'une orientation.
 * @param {object} args
 * @param {*} [args.stocke] objet stocké
 * @param {string} args.typeDocument genre de document
 * @param {string} args.orientation portrait ou landscape
 * @returns {object} {ok, orientations}
 */
export function memoriserOrientation(args) {
  return appeler('memoriserOrientation', args);
}

/**
 * Préférences d'orientation par défaut.
 * @returns {object} {ok, orientations}
 */
export function retablirOrientations() {
  return appeler('retablirOrientations', {});
}

/**
 * Document A4 d'une fiche ou d'un état de plusieurs fiches.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {Array} args.fiches fiches (objets)
 * @param {string} args.titre titre du document
 * @param {string} args.orientation portrait ou landscape
 * @param {string} args.typeDocument fiche ou liste
 * @param {*} [args.structure] identité de l'entreprise
 * @param {*} [args.disposition] disposition du tableau du module
 * @param {string} args.aujourdhui date du jour JJ/MM/AAAA
 * @returns {object} {ok, document}
 */
export function decrireDocument(args) {
  return appeler('decrireDocument', args);
}

/**
 * Fiche de saisie vierge d'un module.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {*} [args.structure] identité de l'entreprise
 * @param {string} args.orientation portrait ou landscape
 * @param {string} args.aujourdhui date du jour JJ/MM/AAAA
 * @returns {object} {ok, document, nomFichier}
 */
export function decrireFicheVierge(args) {
  return appeler('decrireFicheVierge', args);
}

/**
 * Nom d'un fichier exporté, en français et daté : une fiche par son numéro, une liste par son registre.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {*} [args.fiche] la fiche exportée seule (son numéro nomme le fichier)
 * @param {string} args.aujourdhui date du jour JJ/MM/AAAA
 * @param {string} [args.extension] "pdf" par défaut, ou "csv"
 * @returns {object} {ok, texte}
 */
export function nomFichierExport(args) {
  return appeler('nomFichierExport', args);
}

/**
 * Texte du fichier CSV de fiches d'un module (BOM, « ; », CR LF, formules neutralisées).
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {Array} args.fiches fiches (objets), dans l'ordre affiché
 * @returns {object} {ok, texte, nombre}
 */
export function ecrireCsv(args) {
  return appeler('ecrireCsv', args);
}

/**
 * Fiches nouvelles lues d'un fichier CSV pour un module, champs calculés et automatiques remplis.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {string} args.texte contenu du fichier
 * @param {string} args.aujourdhui date du jour JJ/MM/AAAA
 * @returns {object} {ok, fiches, message?}
 */
export function lireCsv(args) {
  return appeler('lireCsv', args);
}

/**
 * Récapitulatif WhatsApp d'une fiche et le numéro de la fiche (vide sans téléphone).
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {object} args.fiche fiche
 * @param {*} [args.structure] identité de l'entreprise
 * @returns {object} {ok, texte, numero}
 */
export function recapitulatifWhatsApp(args) {
  return appeler('recapitulatifWhatsApp', args);
}

/**
 * Description déclarative du PDF d'un document A4.
 * @param {object} args
 * @param {object} args.document document A4
 * @returns {object} {ok, definition}
 */
export function construireDescriptionPdf(args) {
  return appeler('construireDescriptionPdf', args);
}

/**
 * Page HTML d'impression d'un document A4.
 * @param {object} args
 * @param {object} args.document document A4
 * @returns {object} {ok, html}
 */
export function construirePageImpression(args) {
  return appeler('construirePageImpression', args);
}

/**
 * PBKDF2-HMAC-SHA-256 (32 octets) d'un secret, par tranches d'itérations pour montrer l'avancement.
 * @param {object} args
 * @param {string} args.secret secret (UTF-8)
 * @param {string} args.sel_hex sel en hexadécimal
 * @param {number} args.iterations nombre total d'itérations
 * @param {number} [args.tranche] itérations de cet appel (200 000 au plus, et par défaut)
 * @param {object} [args.etape] {u_hex, t_hex, faites} rendu par l'appel précédent
 * @returns {object} {ok, termine, etape, hex?}
 */
export function deriverSecret(args) {
  return appeler('deriverSecret', args);
}

/**
 * Texte de recherche normalisé (accents retirés, minuscules, rogné).
 * @param {object} args
 * @param {string} args.texte texte saisi
 * @returns {object} {ok, texte}
 */
export function normaliserRecherche(args) {
  return appeler('normaliserRecherche', args);
}

/**
 * Lignes affichées d'un module (filtre, recherche, tri), en-tête, indicateurs et ligne de total.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {Array} args.fiches fiches chargées (objets)
 * @param {string} [args.recherche] texte de recherche
 * @param {string} [args.filtre] statut, ou "TOUS"
 * @param {object} [args.tri] {colonne, sens: "asc"|"desc"}
 * @param {boolean} [args.peutEcrire] le rôle peut-il écrire (" · Lecture seule" sinon)
 * @param {string} [args.devise] libellé de devise
 * @returns {object} {ok, ids, entete, indicateurs, totalTelephone}
 */
export function calculerListe(args) {
  return appeler('calculerListe', args);
}

/**
 * Garde dans le cœur les fiches reçues d'une table (téléphone) : les listes les lisent sans les recopier.
 * @param {object} args
 * @param {string} args.table table d'un module
 * @param {Array} args.fiches fiches reçues (objets)
 * @returns {object} {ok, nombre}
 */
export function garderTable(args) {
  return appeler('garderTable', args);
}

/**
 * Une page des lignes affichées d'un module sur les fiches gardées par garderTable, avec l'en-tête, les indicateurs et la ligne de total.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {string} [args.recherche] texte de recherche
 * @param {string} [args.filtre] statut, ou "TOUS"
 * @param {object} [args.tri] {colonne, sens: "asc"|"desc"}
 * @param {boolean} [args.peutEcrire] le rôle peut-il écrire (" · Lecture seule" sinon)
 * @param {string} [args.devise] libellé de devise
 * @param {number} [args.debut] première ligne de la page (0)
 * @param {number} [args.nombre] lignes de la page (50)
 * @param {boolean} [args.identifiants] rendre aussi les id de toutes les lignes affichées
 * @returns {object} {ok, total, lignes, entete, indicateurs, totalTelephone, ids?}
 */
export function listeGardee(args) {
  return appeler('listeGardee', args);
}

/**
 * Les trois colonnes de la liste sur téléphone et leurs en-têtes courts.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @returns {object} {ok, colonnes: [{cle, entete, alignement, montant}]}
 */
export function colonnesTelephone(args) {
  return appeler('colonnesTelephone', args);
}

/**
 * Titre, version, statut et champs de la fiche détaillée.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {object} args.fiche la fiche
 * @param {string} [args.devise] libellé de devise
 * @returns {object} {ok, titre, version, statut, champs: [{cle, libelle, valeur, pleineLargeur}]}
 */
export function vueFiche(args) {
  return appeler('vueFiche', args);
}

/**
 * Erreurs d'une tentative d'enregistrement, champ par champ.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {object} args.valeurs valeurs du formulaire
 * @param {string} [args.devise] libellé de devise des messages
 * @returns {object} {ok, valide, erreurs: {cle: message}}
 */
export function validerFormulaire(args) {
  return appeler('validerFormulaire', args);
}

/**
 * La fiche que le formulaire écrit : vue calculée, est_exemple faux, id modifié.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {object} args.valeurs valeurs du formulaire
 * @param {string} [args.id] id de la fiche modifiée
 * @returns {object} {ok, fiche}
 */
export function ficheAEcrire(args) {
  return appeler('ficheAEcrire', args);
}

/**
 * Copie le prix unitaire de la fiche liée choisie.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {string} args.cle champ de référence modifié
 * @param {object} args.valeurs valeurs du formulaire
 * @param {Array} args.fiches fiches du module lié
 * @returns {object} {ok, valeurs}
 */
export function copierPrixReference(args) {
  return appeler('copierPrixReference', args);
}

/**
 * Texte de la case de chaque champ calculé : un nombre en montant avec la devise, autre chose tel quel.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {object} args.valeurs vue calculée du formulaire
 * @param {string} [args.devise] libellé de devise, "FCFA" par défaut
 * @returns {object} {ok, textes: {cle: texte}}
 */
export function textesCalcules(args) {
  return appeler('textesCalcules', args);
}

/**
 * Les six champs montrés par la création rapide.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @returns {object} {ok, cles}
 */
export function champsCreationRapide(args) {
  return appeler('champsCreationRapide', args);
}

/**
 * Contrôle de la création rapide sur tous les champs du module.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {object} args.valeurs valeurs saisies
 * @returns {object} {ok, valide, message?}
 */
export function verifierCreationRapide(args) {
  return appeler('verifierCreationRapide', args);
}

/**
 * La table des opérations elle-même.
 * @returns {object} {ok, operations: [{nom, arguments, resultat}]}
 */
export function operations() {
  return appeler('operations', {});
}

/**
 * Les cinq questions de l'évaluation d'un module, options dans leur ordre fixe.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @returns {object} {ok, questions: [{id, enonce, options, bonneIndex}]}
 */
export function questionsEvaluation(args) {
  return appeler('questionsEvaluation', args);
}

/**
 * Note d'une évaluation (4 points par bonne réponse) et fiche de formation à écrire : meilleure note gardée, référence fixée à la première tentative, dates à la première réussite.
 * @param {object} args
 * @param {string} args.module `id` ("module1") ou `table` du module
 * @param {string} args.apprenant clé de l'apprenant (id de son compte)
 * @param {Array} args.reponses index de l'option choisie par question (null : sans réponse)
 * @param {*} [args.stocke] fiche de formation déjà enregistrée
 * @param {string} args.aujourdhui date du jour JJ/MM/AAAA
 * @param {number} args.maintenant_ms instant courant en ms (chiffres de la référence)
 * @returns {object} {ok, complete, message, bonnes?, note?, fiche?}
 */
export function corrigerEvaluation(args) {
  return appeler('corrigerEvaluation', args);
}

/**
 * Référence d'une ouverture du diplôme : DIPL-BLV-{4 derniers chiffres de l'instant}.
 * @param {object} args
 * @param {number} args.maintenant_ms instant courant en ms
 * @returns {object} {ok, reference}
 */
export function referenceDiplome(args) {
  return appeler('referenceDiplome', args);
}

/**
 * Écran de formation : titre, progression, une carte par module, diplôme ouvert ou non.
 * @param {object} args
 * @param {string} args.apprenant nom complet de l'apprenant
 * @param {Array} args.fiches fiches de formation
 * @param {object} args.nombres fiches d'entraînement par id de module
 * @param {string} [args.apprenant_id] id du compte de l'apprenant, clé de ses fiches
 * @returns {object} {ok, titre, progression, cartes: [{module, nom, detail, badge, reussi, fiche?}], diplome}
 */
export function vueFormation(args) {
  return appeler('vueFormation', args);
}

/**
 * Description PDF d'un certificat ou du diplôme, et son nom de fichier.
 * @param {object} args
 * @param {object} args.titre {typeTitre, apprenant, moduleNom, note, dateReussite, dateDelivrance, reference}
 * @param {object} [args.images] {logo, signature, cachet} en data URL
 * @returns {object} {ok, definition, nomFichier}
 */
export function decrireTitreFormation(args) {
  return appeler('decrireTitreFormation', args);
}

/**
 * Les sujets de l'aide hors ligne, tirés du catalogue.
 * @returns {object} {ok, titre, sousTitre, sujets}
 */
export function sujetsAide() {
  return appeler('sujetsAide', {});
}

/**
 * Les constantes de l'éditeur : marque, produit, version, assistance, portail, slogan, manager, images.
 * @returns {object} {ok, marque, produit, version, numeroSupport, portail, slogan, manager, ville, logo, signature, cachet}
 */
export function fabricant() {
  return appeler('fabricant', {});
}

/**
 * Garde dans le cœur les fiches du registre des tarifs : les suggestions et les délais les lisent à chaque frappe.
 * @param {object} args
 * @param {Array} args.fiches fiches du registre des tarifs
 * @returns {object} {ok, nombre}
 */
export function garderTarifs(args) {
  return appeler('garderTarifs', args);
}

/**
 * Les tarifs actifs dont l'article répond au texte tapé (début, puis début d'un mot, puis contenu ; ni casse ni accents), en lignes de ticket prêtes à copier.
 * @param {object} args
 * @param {string} args.texte texte tapé
 * @param {number} [args.nombre] suggestions au plus (8, 50 au plus)
 * @returns {object} {ok, suggestions: [{article, traitement, quantite, unite, prix_unitaire, delai_jours}]}
 */
export function suggererArticles(args) {
  return appeler('suggererArticles', args);
}

/**
 * Le tarif actif qu'une ligne nomme (même article et traitement, sinon même article), en ligne à copier.
 * @param {object} args
 * @param {string} args.article article de la ligne
 * @param {string} [args.traitement] traitement de la ligne
 * @returns {object} {ok, ligne: {article, traitement, quantite, unite, prix_unitaire} | null}
 */
export function tarifDeLigne(args) {
  return appeler('tarifDeLigne', args);
}

/**
 * Date de dépôt plus le plus long délai standard des tarifs des lignes ; vide sans date lisible ni tarif.
 * @param {object} args
 * @param {string} args.date_depot JJ/MM/AAAA
 * @param {Array} args.lignes lignes du ticket
 * @returns {object} {ok, date}
 */
export function dateRetraitPromise(args) {
  return appeler('dateRetraitPromise', args);
}

/**
 * Au retrait : la part du reste à payer que couvre le montant remis, la monnaie à rendre et le solde encore dû, avec la phrase à afficher.
 * @param {object} args
 * @param {number} args.reste reste à payer (FCFA)
 * @param {number} args.remis montant remis par le client
 * @param {string} [args.devise] libellé de la devise (FCFA)
 * @returns {object} {ok, paye, monnaie, soldeDu, message}
 */
export function calculerRetrait(args) {
  return appeler('calculerRetrait', args);
}

/**
 * Dans la clôture de caisse : les écarts par mode de règlement à mesure que les montants comptés et le billetage sont saisis, ou le refus de la saisie.
 * @param {object} args
 * @param {object} args.journee la journée telle que preparer_cloture la décrit
 * @param {object} args.saisie {comptes: {mode: montant}, billetage: {coupure: nombre}, observations}
 * @returns {object} {ok, valide, cloture} ou {ok, valide: false, message}
 */
export function calculerCloture(args) {
  return appeler('calculerCloture', args);
}

/**
 * Ce que l'argent d'une fiche fige : les champs que le formulaire montre sans les laisser saisir, et pourquoi elle ne se supprime pas.
 * @param {object} args
 * @param {string} args.module `id` du module
 * @param {object} args.fiche la fiche
 * @returns {object} {ok, cles, suppressionRefusee: texte ou null}
 */
export function argentDeLaFiche(args) {
  return appeler('argentDeLaFiche', args);
}
