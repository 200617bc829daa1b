// Where the workspace's records come from and go to. On the principal PC (and in training) that
// is the host's store: pages of the list engine, one write path and one delete path.

import * as hote from '../clients/commandes-hote.mjs';

/** One page of a module's shown rows, with the header, the key figures and the phone total. */
export async function pageListe({ module, recherche, filtre, tri, formation, debut, nombre, identifiants = false }) {
  const args = { module, recherche, filtre, formation, debut, nombre, identifiants };
  if (tri?.colonne) args.tri = tri;
  return hote.vue_liste(args);
}

/**
 * The one write path of a record (form, quick creation, import): `{ok, message, fiche, conflit}`.
 * `versionDepart`, the version a form started from: when the store holds a newer one (a
 * collaborator saved meanwhile), nothing is written and `conflit` carries both versions.
 */
export async function ecrireFiche(table, valeurs, { formation = false, versionDepart = null } = {}) {
  const args = { table, valeurs, formation };
  if (versionDepart !== null && versionDepart !== undefined) args.version_base = versionDepart;
  const { data, error, code } = await hote.enregistrer_fiche(args);
  if (code === 'conflit') {
    const lue = await hote.lire_fiche({ table, id: valeurs.id });
    const distant = lue.data?.fiche ?? null;
    return { ok: false, message: error, conflit: distant && { table, id: valeurs.id, local: { ...valeurs, version_enregistrement: versionDepart }, distant } };
  }
  if (error) return { ok: false, message: error, conflit: null };
  return { ok: true, fiche: data.fiche };
}

/** In training (`formation`), only practice records go, with neither tombstone nor journal entry. */
export async function supprimerFiches(table, ids, { formation = false } = {}) {
  const { data, error } = await hote.supprimer_fiches({ table, ids, formation });
  return error ? { ok: false, message: error } : { ok: true, nb: data.nb };
}
