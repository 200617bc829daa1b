// Plays the core's reference cases (tests/cas/coeur.json) through a core instance's appeler, in
// node or in a page: the same cases as the native runner, on the WebAssembly build.

//! Empty when `attendu` is contained in `obtenu`; else where the two differ.
export function difference(attendu, obtenu, chemin = '$') {
  if (attendu !== null && typeof attendu === 'object' && !Array.isArray(attendu)) {
    if (obtenu === null || typeof obtenu !== 'object' || Array.isArray(obtenu)) {
      return `${chemin} : objet attendu, obtenu ${JSON.stringify(obtenu)}`;
    }
    for (const [cle, valeur] of Object.entries(attendu)) {
      if (!(cle in obtenu)) return `${chemin}.${cle} : absent`;
      const d = difference(valeur, obtenu[cle], `${chemin}.${cle}`);
      if (d) return d;
    }
    return '';
  }
  if (Array.isArray(attendu)) {
    if (!Array.isArray(obtenu) || obtenu.length !== attendu.length) {
      return `${chemin} : liste de ${attendu.length} attendue, obtenu ${JSON.stringify(obtenu)}`;
    }
    for (let i = 0; i < attendu.length; i++) {
      const d = difference(attendu[i], obtenu[i], `${chemin}[${i}]`);
      if (d) return d;
    }
    return '';
  }
  return attendu === obtenu ? '' : `${chemin} : ${JSON.stringify(attendu)} attendu, obtenu ${JSON.stringify(obtenu)}`;
}

function appelerJson(coeur, nom, args) {
  return JSON.parse(coeur.appeler(nom, typeof args === 'string' ? args : JSON.stringify(args)));
}

//! Each reference case: {nom, ecart} where ecart is empty when the core answered as expected.
export function jouerCas(coeur, fichier) {
  return fichier.cas.map((cas) => {
    const args = 'argumentsTexte' in cas ? cas.argumentsTexte : cas.arguments;
    return { nom: cas.nom, ecart: difference(cas.attendu, appelerJson(coeur, cas.operation, args)) };
  });
}

//! The key figures of the fifteen samples, computed as a page computes them.
export function chiffresDesExemples(coeur) {
  const chiffres = {};
  for (const definition of appelerJson(coeur, 'catalogue', {}).modules) {
    const fiches = definition.exemples.map((exemple) => ({
      ...appelerJson(coeur, 'calculerChamps', { module: definition.id, valeurs: exemple }).valeurs,
      est_exemple: true,
    }));
    const { indicateurs } = appelerJson(coeur, 'evaluerIndicateurs', { module: definition.id, fiches });
    chiffres[definition.id] = indicateurs.map((i) => [i.libelle, i.texte]);
  }
  return chiffres;
}
