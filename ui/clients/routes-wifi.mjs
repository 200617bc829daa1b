// généré — ne pas modifier : tavrin-doc-operations --client-wifi, depuis la table des routes du serveur Wi-Fi
// Une constante par route que les téléphones appellent : méthode, chemin, session attendue, corps JSON ou
// non, paramètres de l'adresse. Le transport (jeton, erreurs passagères, file hors ligne) est dans lan.mjs.

/**
 * La carte du serveur : qu'il est l'appareil maître, son nom et sa version.
 * Session : aucune. Réponse : {mode_principal, app_nom, app_version, structure_nom, revision}
 */
export const info = Object.freeze({ methode: 'GET', chemin: '/api/wifi/info', session: 'aucune', corps: false, parametres: Object.freeze([]) });

/**
 * Le sel d'un compte collaborateur, pour hacher son PIN sur le téléphone.
 * Session : aucune. Réponse : {ok, sel_hex, a_mot_de_passe, premier_acces}
 */
export const sel = Object.freeze({ methode: 'GET', chemin: '/api/wifi/salt', session: 'aucune', corps: false, parametres: Object.freeze(['identifiant']) });

/**
 * Rejoindre l'équipe avec le code d'une invitation.
 * Session : aucune. Réponse : {ok, identifiant, nom_complet, role, premier_acces, a_mot_de_passe, sel_hex}
 */
export const rejoindre = Object.freeze({ methode: 'POST', chemin: '/api/wifi/rejoindre', session: 'aucune', corps: true, parametres: Object.freeze([]) });

/**
 * Connexion par empreintes (PIN, mot de passe) ; au premier accès, les nouvelles empreintes.
 * Session : aucune. Réponse : {ok, token, compte, …}
 */
export const connexion = Object.freeze({ methode: 'POST', chemin: '/api/wifi/login', session: 'aucune', corps: true, parametres: Object.freeze([]) });

/**
 * Ferme la session du jeton, s'il y en a une.
 * Session : facultative. Réponse : {ok}
 */
export const deconnexion = Object.freeze({ methode: 'POST', chemin: '/api/wifi/logout', session: 'facultative', corps: true, parametres: Object.freeze([]) });

/**
 * Le téléphone verrouille sa session : plus rien jusqu'au PIN.
 * Session : verrouillee. Réponse : {ok, verrouillee}
 */
export const verrouiller = Object.freeze({ methode: 'POST', chemin: '/api/wifi/verrouiller', session: 'verrouillee', corps: true, parametres: Object.freeze([]) });

/**
 * Rouvre une session verrouillée avec le PIN haché.
 * Session : verrouillee. Réponse : {ok, compte}
 */
export const deverrouiller = Object.freeze({ methode: 'POST', chemin: '/api/wifi/deverrouiller', session: 'verrouillee', corps: true, parametres: Object.freeze([]) });

/**
 * La copie des tables, ou ce qui a changé depuis la révision que le téléphone tient.
 * Session : ouverte. Réponse : {ok, revision, epoque, …} : copie entière, `inchange` ou `delta`
 */
export const instantane = Object.freeze({ methode: 'GET', chemin: '/api/wifi/snapshot', session: 'ouverte', corps: false, parametres: Object.freeze(['depuis', 'epoque']) });

/**
 * Le code de l'appareil et ses derniers numéros, pour numéroter hors ligne.
 * Session : ouverte. Réponse : {ok, appareil, derniers}
 */
export const numerotation = Object.freeze({ methode: 'GET', chemin: '/api/wifi/numerotation', session: 'ouverte', corps: false, parametres: Object.freeze(['appareil']) });

/**
 * Un changement d'une fiche (création, modification, suppression).
 * Session : ouverte. Réponse : {ok, revision, record?} ; 409 {conflit, current}
 */
export const modifier = Object.freeze({ methode: 'POST', chemin: '/api/wifi/mutate', session: 'ouverte', corps: true, parametres: Object.freeze([]) });

/**
 * Le PDF d'une description de document, produit par l'appareil maître.
 * Session : ouverte. Réponse : les octets du PDF
 */
export const pdf = Object.freeze({ methode: 'POST', chemin: '/api/wifi/pdf', session: 'ouverte', corps: true, parametres: Object.freeze([]) });

/** L'adresse d'une route avec les paramètres donnés ; un paramètre qu'elle ne déclare pas est une erreur. */
export function adresse(route, parametres = {}) {
  const requete = new URLSearchParams();
  for (const [nom, valeur] of Object.entries(parametres)) {
    if (!route.parametres.includes(nom)) throw new Error(`Paramètre inconnu de ${route.chemin} : ${nom}`);
    if (valeur !== undefined && valeur !== null && valeur !== '') requete.set(nom, String(valeur));
  }
  const texte = requete.toString();
  return texte ? `${route.chemin}?${texte}` : route.chemin;
}
