// généré — ne pas modifier : tavrin-doc-operations --client-hote, depuis la table des commandes de l'hôte
// Une fonction par commande du pont de l'hôte : elle rend une promesse de {data, error, code} et ne
// lève jamais d'erreur, pour qu'un écran montre le message sans try/catch.

import { commandeSansRejet } from './hote.mjs';

/**
 * Ce que la séquence de démarrage lit : comptes sans secrets, identité, invitations, compte connecté, identifiant court de l'appareil.
 * Accès : libre.
 * @returns {Promise<object>} {data: {ok, comptes, structure, invitations, connecte, idCourt}, error, code}
 */
export function etat_demarrage() {
  return commandeSansRejet('etat_demarrage', {});
}

/**
 * Crée le compte Propriétaire au premier démarrage et le connecte.
 * Accès : libre.
 * @param {object} args
 * @param {string} args.identifiant identifiant saisi
 * @param {string} args.pin code PIN de 6 chiffres
 * @param {object} args.structure identité de l'entreprise
 * @returns {Promise<object>} {data: {ok, compte, structure}, error, code}
 */
export function creer_proprietaire(args) {
  return commandeSansRejet('creer_proprietaire', args);
}

/**
 * Vérifie le code PIN d'un compte actif et le connecte.
 * Accès : libre.
 * @param {object} args
 * @param {string} args.identifiant identifiant saisi ou choisi
 * @param {string} args.pin code PIN
 * @returns {Promise<object>} {data: {ok, compte}, error, code}
 */
export function deverrouiller(args) {
  return commandeSansRejet('deverrouiller', args);
}

/**
 * Verrouille l'application : plus aucun compte connecté.
 * Accès : libre.
 * @returns {Promise<object>} {data: {ok}, error, code}
 */
export function verrouiller() {
  return commandeSansRejet('verrouiller', {});
}

/**
 * Préférences de l'appareil (clés « tavrin-… »).
 * Accès : libre.
 * @returns {Promise<object>} {data: {ok, preferences}, error, code}
 */
export function lire_preferences() {
  return commandeSansRejet('lire_preferences', {});
}

/**
 * Écrit ou retire (valeur absente ou null) une préférence de l'appareil.
 * Accès : libre.
 * @param {object} args
 * @param {string} args.cle clé « tavrin-… »
 * @param {*} [args.valeur] valeur JSON
 * @returns {Promise<object>} {data: {ok}, error, code}
 */
export function ecrire_preference(args) {
  return commandeSansRejet('ecrire_preference', args);
}

/**
 * Enregistre un fichier dans les Documents de l'utilisateur.
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.dossierApp sous-dossier
 * @param {string} args.nomFichier nom du fichier
 * @param {string} args.contenuBase64 contenu en Base64
 * @param {boolean} args.ouvrirApres ouvrir le fichier ensuite
 * @returns {Promise<object>} {data: {ok, chemin}, error, code}
 */
export function enregistrer_fichier_local(args) {
  return commandeSansRejet('enregistrer_fichier_local', args);
}

/**
 * Ouvre un lien WhatsApp dans le navigateur.
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.url lien
 * @returns {Promise<object>} {data: {ok}, error, code}
 */
export function ouvrir_url_externe(args) {
  return commandeSansRejet('ouvrir_url_externe', args);
}

/**
 * Ouvre dans l'explorateur de fichiers le dossier des Documents où les fichiers de `dossierApp` sont enregistrés.
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.dossierApp sous-dossier, comme pour enregistrer_fichier_local
 * @returns {Promise<object>} {data: {ok}, error, code}
 */
export function ouvrir_dossier_documents(args) {
  return commandeSansRejet('ouvrir_dossier_documents', args);
}

/**
 * Identifiant de la machine, ou « POSTE-LOCAL-FALLBACK ».
 * Accès : connecte.
 * @returns {Promise<object>} {data: {ok, source}, error, code}
 */
export function lire_source_appareil() {
  return commandeSansRejet('lire_source_appareil', {});
}

/**
 * Les fiches d'un module (de l'espace de formation avec `formation`).
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.table table d'un module ("depots_tickets_linge", …)
 * @param {boolean} [args.formation] fiches de formation
 * @returns {Promise<object>} {data: {ok, fiches}, error, code}
 */
export function lire_fiches(args) {
  return commandeSansRejet('lire_fiches', args);
}

/**
 * Une fiche par son identifiant (null quand aucune ne le porte).
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.table table d'un module ("depots_tickets_linge", …)
 * @param {string} args.id identifiant de la fiche
 * @returns {Promise<object>} {data: {ok, fiche}, error, code}
 */
export function lire_fiche(args) {
  return commandeSansRejet('lire_fiche', args);
}

/**
 * Enregistre une fiche au nom du compte connecté.
 * Accès : peutEcrire.
 * @param {object} args
 * @param {string} args.table table d'un module ("depots_tickets_linge", …)
 * @param {object} args.valeurs valeurs de la fiche
 * @param {boolean} [args.formation] espace de formation
 * @param {*} [args.version_base] version dont la saisie est partie : refus de code « conflit » quand la fiche stockée est plus récente
 * @returns {Promise<object>} {data: {ok, fiche}, error, code}
 */
export function enregistrer_fiche(args) {
  return commandeSansRejet('enregistrer_fiche', args);
}

/**
 * Prochain code de référence de ce PC pour un registre ("DEP-26-A0042"), retenu avant d'être rendu : aucun autre appareil ni aucune fiche enregistrée ne le porte.
 * Accès : peutEcrire.
 * @param {object} args
 * @param {string} args.table table d'un module ("depots_tickets_linge", …)
 * @param {string} args.aujourdhui date locale du jour, JJ/MM/AAAA
 * @returns {Promise<object>} {data: {ok, numero}, error, code}
 */
export function reserver_numero(args) {
  return commandeSansRejet('reserver_numero', args);
}

/**
 * Enregistre un lot de fiches nouvelles (import CSV) en une transaction, une entrée de journal par fiche.
 * Accès : peutEcrire.
 * @param {object} args
 * @param {string} args.table table d'un module ("depots_tickets_linge", …)
 * @param {Array} args.fiches fiches nouvelles
 * @param {boolean} [args.formation] espace de formation
 * @returns {Promise<object>} {data: {ok, enregistrees, echecs}, error, code}
 */
export function importer_fiches(args) {
  return commandeSansRejet('importer_fiches', args);
}

/**
 * Écrit la version choisie d'une fiche en conflit, au-dessus des deux versions, et journalise le choix.
 * Accès : peutEcrire.
 * @param {object} args
 * @param {string} args.table table d'un module ("depots_tickets_linge", …)
 * @param {string} args.choix « local » ou « distant »
 * @param {object} args.local version de cet appareil
 * @param {object} args.distant version distante (ou celle du magasin)
 * @returns {Promise<object>} {data: {ok, fiche, message}, error, code}
 */
export function resoudre_conflit(args) {
  return commandeSansRejet('resoudre_conflit', args);
}

/**
 * Supprime des fiches et laisse leurs traces de suppression.
 * Accès : peutSupprimer.
 * @param {object} args
 * @param {string} args.table table d'un module ("depots_tickets_linge", …)
 * @param {Array} args.ids identifiants (textes)
 * @param {boolean} [args.formation] espace de formation : seules ses fiches se suppriment
 * @returns {Promise<object>} {data: {ok, nb}, error, code}
 */
export function supprimer_fiches(args) {
  return commandeSansRejet('supprimer_fiches', args);
}

/**
 * Une page des lignes affichées d'un module (recherche, filtre de statut, tri), avec l'en-tête, les chiffres clés et la ligne de total sur téléphone.
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.module `id` ou `table` du module
 * @param {string} [args.recherche] texte de recherche
 * @param {string} [args.filtre] statut, ou "TOUS"
 * @param {object} [args.tri] {colonne, sens: "asc"|"desc"}
 * @param {boolean} [args.formation] espace de formation
 * @param {number} [args.debut] première ligne de la page (0)
 * @param {number} [args.nombre] lignes de la page (50)
 * @param {boolean} [args.identifiants] rendre aussi les id de toutes les lignes affichées
 * @returns {Promise<object>} {data: {ok, total, lignes, entete, indicateurs, totalTelephone, ids?}, error, code}
 */
export function vue_liste(args) {
  return commandeSansRejet('vue_liste', args);
}

/**
 * Nombre de fiches de chaque module, fiches de formation exclues.
 * Accès : connecte.
 * @returns {Promise<object>} {data: {ok, nombres: {module1: n, …}}, error, code}
 */
export function compter_fiches() {
  return commandeSansRejet('compter_fiches', {});
}

/**
 * Charge les fiches d'exemple de chaque registre.
 * Accès : peutEcrire.
 * @returns {Promise<object>} {data: {ok, nb}, error, code}
 */
export function generer_exemples() {
  return commandeSansRejet('generer_exemples', {});
}

/**
 * Retire les fiches d'exemple.
 * Accès : peutGererParametres.
 * @returns {Promise<object>} {data: {ok, nb}, error, code}
 */
export function effacer_exemples() {
  return commandeSansRejet('effacer_exemples', {});
}

/**
 * Vérifie la chaîne du journal d'audit.
 * Accès : peutVoirAudit.
 * @returns {Promise<object>} {data: {ok, intact, total, anomalieIndex?}, error, code}
 */
export function verifier_journal() {
  return commandeSansRejet('verifier_journal', {});
}

/**
 * Les dernières entrées du journal, les plus récentes d'abord, telles qu'enregistrées, avec `phrase` (l'action en français), `cible_lisible` (la fiche par son registre et son numéro) et `auteur` (nom complet).
 * Accès : peutVoirAudit.
 * @param {object} args
 * @param {number} args.limite nombre d'entrées
 * @returns {Promise<object>} {data: {ok, entrees}, error, code}
 */
export function lire_journal(args) {
  return commandeSansRejet('lire_journal', args);
}

/**
 * Identité de l'entreprise.
 * Accès : connecte.
 * @returns {Promise<object>} {data: {ok, structure}, error, code}
 */
export function lire_structure() {
  return commandeSansRejet('lire_structure', {});
}

/**
 * Enregistre l'identité de l'entreprise.
 * Accès : peutGererParametres.
 * @param {object} args
 * @param {object} args.structure identité
 * @returns {Promise<object>} {data: {ok, structure}, error, code}
 */
export function enregistrer_structure(args) {
  return commandeSansRejet('enregistrer_structure', args);
}

/**
 * Le PDF d'un document A4, en Base64.
 * Accès : connecte.
 * @param {object} args
 * @param {object} args.document document A4
 * @returns {Promise<object>} {data: {ok, base64, definition}, error, code}
 */
export function generer_pdf(args) {
  return commandeSansRejet('generer_pdf', args);
}

/**
 * Enregistre le PDF d'un document A4 dans les Documents de l'utilisateur.
 * Accès : connecte.
 * @param {object} args
 * @param {object} args.document document A4
 * @param {string} args.nomFichier nom du fichier (« .pdf » ajouté au besoin)
 * @param {boolean} [args.ouvrirApres] ouvrir le fichier ensuite
 * @returns {Promise<object>} {data: {ok, chemin, message, definition}, error, code}
 */
export function exporter_pdf(args) {
  return commandeSansRejet('exporter_pdf', args);
}

/**
 * Enregistre le fichier CSV de la liste affichée d'un module (recherche, filtre et tri appliqués).
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.module `id` du module ("module1")
 * @param {string} [args.recherche] texte recherché
 * @param {string} [args.filtre] statut filtré ou TOUS
 * @param {*} [args.tri] {colonne, sens}
 * @param {boolean} [args.formation] espace de formation
 * @param {string} args.dossierApp sous-dossier
 * @param {string} args.nomFichier nom du fichier
 * @returns {Promise<object>} {data: {ok, nombre, chemin}, error, code}
 */
export function exporter_csv(args) {
  return commandeSansRejet('exporter_csv', args);
}

/**
 * Démarre le serveur Wi-Fi local sur une copie des données lue dans le magasin, qui suit ensuite chaque écriture ; journalise « DEMARRAGE_WIFI_LOCAL ».
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {number} args.port premier port essayé (0 : 47820)
 * @param {string} [args.snapshotJson] sans effet : la copie vient du magasin
 * @returns {Promise<object>} {data: {ok, actif, ip, port, url_base, sessions, revision, message}, error, code}
 */
export function demarrer_serveur_wifi(args) {
  return commandeSansRejet('demarrer_serveur_wifi', args);
}

/**
 * Arrête le serveur Wi-Fi local ; journalise « ARRET_WIFI_LOCAL ».
 * Accès : peutGererEquipe.
 * @returns {Promise<object>} {data: {ok, message}, error, code}
 */
export function arreter_serveur_wifi() {
  return commandeSansRejet('arreter_serveur_wifi', {});
}

/**
 * État du serveur Wi-Fi local et sessions actives, désignées par leur identifiant `session`, jamais par leur jeton.
 * Accès : peutGererEquipe.
 * @returns {Promise<object>} {data: {ok, actif, ip, port, url_base, sessions, revision}, error, code}
 */
export function etat_serveur_wifi() {
  return commandeSansRejet('etat_serveur_wifi', {});
}

/**
 * Révoque la session d'un appareil collaborateur ; journalise « REVOCATION_APPAREIL_WIFI ».
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {string} args.token identifiant `session` de la session, tel que l'état du serveur le montre
 * @returns {Promise<object>} {data: {ok, message}, error, code}
 */
export function revoquer_session_wifi(args) {
  return commandeSansRejet('revoquer_session_wifi', args);
}

/**
 * Comptes (sans sels ni empreintes) et invitations de l'équipe.
 * Accès : peutGererEquipe.
 * @returns {Promise<object>} {data: {ok, comptes, invitations}, error, code}
 */
export function lire_equipe() {
  return commandeSansRejet('lire_equipe', {});
}

/**
 * Crée un collaborateur (premier accès à personnaliser) et son invitation de 15 minutes.
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {string} args.nom_complet nom complet
 * @param {string} args.identifiant identifiant (rangé rogné, en minuscules)
 * @param {string} args.mot_de_passe mot de passe initial (6 caractères min.)
 * @param {string} args.pin PIN initial de 6 chiffres
 * @param {string} args.role "gestionnaire", "operateur" ou "lecteur"
 * @param {string} [args.telephone_whatsapp] numéro WhatsApp
 * @param {string} args.base adresse de la page, base du lien quand le partage Wi-Fi est arrêté
 * @returns {Promise<object>} {data: {ok, compte, invitation, invitations, message}, error, code}
 */
export function creer_collaborateur(args) {
  return commandeSansRejet('creer_collaborateur', args);
}

/**
 * Nouvelle invitation de 15 minutes pour un collaborateur actif ; les précédentes restent valables.
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {string} args.id `id` du compte
 * @param {string} args.base adresse de la page, base du lien quand le partage Wi-Fi est arrêté
 * @returns {Promise<object>} {data: {ok, invitation, invitations, message}, error, code}
 */
export function renouveler_invitation(args) {
  return commandeSansRejet('renouveler_invitation', args);
}

/**
 * Vérifie un code d'invitation sur l'appareil maître et le marque utilisé.
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {string} args.code code à 6 chiffres
 * @returns {Promise<object>} {data: {ok, invitations, message}, error, code}
 */
export function verifier_invitation(args) {
  return commandeSansRejet('verifier_invitation', args);
}

/**
 * Révoque un collaborateur actif ou réactive un collaborateur révoqué (jamais le Propriétaire).
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {string} args.id `id` du compte
 * @returns {Promise<object>} {data: {ok, compte, message}, error, code}
 */
export function basculer_collaborateur(args) {
  return commandeSansRejet('basculer_collaborateur', args);
}

/**
 * QR Code d'un lien d'invitation, en SVG.
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {string} args.texte lien (192 premiers octets)
 * @returns {Promise<object>} {data: {ok, svg}, error, code}
 */
export function qr_code_invitation(args) {
  return commandeSansRejet('qr_code_invitation', args);
}

/**
 * Les fiches de formation du compte connecté (rangées sous l'id du compte) et le nombre de fiches d'entraînement de chaque module.
 * Accès : connecte.
 * @returns {Promise<object>} {data: {ok, apprenant, apprenant_id, fiches, nombres: {module1: n, …}}, error, code}
 */
export function lire_formation() {
  return commandeSansRejet('lire_formation', {});
}

/**
 * Note l'évaluation d'un module à partir des réponses et écrit la fiche de formation du compte connecté (corrigerEvaluation), sans journal.
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.module id du module ("module1")
 * @param {Array} args.reponses index de l'option choisie par question (null : sans réponse)
 * @param {string} args.aujourdhui date du jour JJ/MM/AAAA
 * @returns {Promise<object>} {data: {ok, complete, message, bonnes?, note?, fiche?}, error, code}
 */
export function corriger_evaluation(args) {
  return commandeSansRejet('corriger_evaluation', args);
}

/**
 * Enregistre en PDF dans les Documents de l'utilisateur, sans l'ouvrir, le certificat d'un module réussi ou le diplôme du compte connecté, tirés de ses fiches de formation.
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.typeTitre « certificat » ou « diplome »
 * @param {string} [args.module] id du module du certificat
 * @param {string} [args.aujourdhui] date du jour JJ/MM/AAAA (diplôme)
 * @param {string} [args.reference] référence DIPL-BLV-NNNN de l'aperçu (diplôme)
 * @returns {Promise<object>} {data: {ok, chemin, message, nomFichier, definition}; refus de code "rendu" quand le PDF ne se dessine pas, error, code}
 */
export function generer_titre_formation(args) {
  return commandeSansRejet('generer_titre_formation', args);
}

/**
 * Chiffre les fiches des modules et l'identité (AES-256-GCM, clé PBKDF2 de la phrase secrète) et enregistre le fichier dans les Documents de l'utilisateur. La phrase n'est ni gardée ni notée.
 * Accès : peutGererParametres.
 * @param {object} args
 * @param {string} args.phrase phrase secrète (6 caractères au moins)
 * @returns {Promise<object>} {data: {ok, enregistre, chemin, nomFichier, message}, error, code}
 */
export function exporter_sauvegarde(args) {
  return commandeSansRejet('exporter_sauvegarde', args);
}

/**
 * Déchiffre un fichier de sauvegarde, son texte ou le fichier reçu par POST /hote/fichier_recu (pris une seule fois), et remplace, en une seule transaction, les tables des modules qu'il contient et l'identité.
 * Accès : peutGererParametres.
 * @param {object} args
 * @param {string} [args.texte] texte du fichier de sauvegarde
 * @param {string} [args.reference] référence rendue par POST /hote/fichier_recu, à la place du texte
 * @param {string} args.phrase phrase secrète
 * @returns {Promise<object>} {data: {ok, tablesRestaurees, lignesRestaurees, structure, message}, error, code}
 */
export function restaurer_sauvegarde(args) {
  return commandeSansRejet('restaurer_sauvegarde', args);
}

/**
 * Enregistre un paquet de synchronisation : fiches hors formation et suppressions connues.
 * Accès : peutGererEquipe.
 * @returns {Promise<object>} {data: {ok, enregistre, chemin, nomFichier, message}, error, code}
 */
export function exporter_paquet() {
  return commandeSansRejet('exporter_paquet', {});
}

/**
 * Applique un paquet de synchronisation, son texte ou le fichier reçu par POST /hote/fichier_recu (pris une seule fois) : suppressions, puis fiches nouvelles ou plus récentes ; rend les conflits à arbitrer.
 * Accès : peutGererEquipe.
 * @param {object} args
 * @param {string} [args.texte] texte du paquet
 * @param {string} [args.reference] référence rendue par POST /hote/fichier_recu, à la place du texte
 * @returns {Promise<object>} {data: {ok, ajoutes, misAJour, supprimes, conflits, message}, error, code}
 */
export function importer_paquet(args) {
  return commandeSansRejet('importer_paquet', args);
}

/**
 * Ce que la caisse et les tickets disent d'une journée avant le comptage : attendu par mode de règlement, dépôts, retraits, annulations, reste dû, et la clôture en vigueur s'il y en a une.
 * Accès : connecte.
 * @param {object} args
 * @param {string} [args.jour] journée JJ/MM/AAAA (aujourd'hui si vide)
 * @returns {Promise<object>} {data: {ok, journee, cloture}, error, code}
 */
export function preparer_cloture(args) {
  return commandeSansRejet('preparer_cloture', args);
}

/**
 * Clôture une journée : enregistre la clôture (comptage, écarts), l'inscrit au journal (CLOTURE_CAISSE) ; les mouvements de ce jour ne changent plus.
 * Accès : connecte.
 * @param {object} args
 * @param {string} [args.jour] journée JJ/MM/AAAA (aujourd'hui si vide)
 * @param {object} args.saisie {comptes: {mode: montant}, billetage: {coupure: nombre}, observations}
 * @returns {Promise<object>} {data: {ok, cloture}, error, code}
 */
export function cloturer_journee(args) {
  return commandeSansRejet('cloturer_journee', args);
}

/**
 * Rouvre une journée clôturée, motif obligatoire (REOUVERTURE_CAISSE) ; réservé au Propriétaire.
 * Accès : connecte.
 * @param {object} args
 * @param {string} args.jour journée JJ/MM/AAAA
 * @param {string} args.motif motif de la réouverture
 * @returns {Promise<object>} {data: {ok, cloture}, error, code}
 */
export function rouvrir_journee(args) {
  return commandeSansRejet('rouvrir_journee', args);
}
