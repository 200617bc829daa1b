// Where the workspace's records come from and go to. On the principal PC (and in training) that
// is the host's store: pages of the list engine, one write path and one delete path. On a
// collaborator's phone, the tables received from the principal and the changes sent to it.

import * as hote from '../clients/commandes-hote.mjs';
import * as coeur from '../clients/operations-coeur.mjs';
import * as lan from '../clients/lan.mjs';
import { envoyerChangement, fichesRecues } from '../shell/session-wifi.mjs';
import { lireEtat } from '../shell/shell.mjs';

const surTelephone = () => lireEtat().secondaire;

/** The same page as the host's engine gives, computed by the core over the tables it keeps. */
function pageRecue({ module, recherche, filtre, tri, formation, debut = 0, nombre = 50, identifiants }) {
  const shell = lireEtat();
  const args = {
    module, recherche: recherche ?? '', filtre: filtre ?? 'TOUS', debut, nombre, identifiants: Boolean(identifiants),
    // " · Lecture seule" as the PC says it: the price list reads only for an operator.
    peutEcrire: Boolean(coeur.permissionsDuRole({ role: String(shell.compte?.role ?? ''), module }).peutEcrire),
    devise: shell.structure?.devise ?? 'FCFA',
  };
  if (tri?.colonne) args.tri = tri;
  // Practice records never reach a phone: its training space is empty.
  if (formation) return { data: { ok: true, total: 0, lignes: [], entete: '', indicateurs: [], totalTelephone: [], ids: [] }, error: null };
  return { data: coeur.listeGardee(args), error: null };
}

/** One page of a module's shown rows, with the header, the key figures and the phone total. */
export async function pageListe({ module, recherche, filtre, tri, formation, debut, nombre, identifiants = false }) {
  if (surTelephone()) return pageRecue({ module, recherche, filtre, tri, formation, debut, nombre, identifiants });
  const args = { module, recherche, filtre, formation, debut, nombre, identifiants };
  if (tri?.colonne) args.tri = tri;
  return hote.vue_liste(args);
}

/** Every record of a table (the price list at the counter): the host's store, or the phone's copy. */
export async function toutesLesFiches(table) {
  if (surTelephone()) return fichesRecues(table);
  const { data } = await hote.lire_fiches({ table });
  return data?.fiches ?? [];
}

/** The price list kept in the core, read again from where the records are: suggestions and delays follow it. */
export async function chargerTarifs() {
  coeur.garderTarifs({ fiches: await toutesLesFiches('tarifs_articles') });
}

/**
 * The one write path of a record (form, quick creation, import): `{ok, message, fiche, conflit}`.
 * `versionDepart`, the version a form started from: when the store holds a newer one (a
 * collaborator saved meanwhile), nothing is written and `conflit` carries both versions.
 */
export async function ecrireFiche(table, valeurs, { formation = false, versionDepart = null } = {}) {
  if (surTelephone()) {
    const r = await envoyerChangement({ type: 'upsert', table, record: valeurs, base_version: versionDepart });
    return { ok: r.ok, message: r.message, fiche: r.record, conflit: r.conflit ?? null };
  }
  const args = { table, valeurs, formation };
  if (versionDepart !== null && versionDepart !== undefined) args.version_base = versionDepart;
  const { data, error, code } = await hote.enregistrer_fiche(args);
  if (code === 'conflit') {
    const lue = await hote.lire_fiche({ table, id: valeurs.id });
    // Deleted meanwhile: the deletion is the other side, and keeping the form's version brings the record back.
    const distant = lue.data?.fiche ?? { table, id: valeurs.id, deleted_at: '' };
    return { ok: false, message: error, conflit: { table, id: valeurs.id, local: { ...valeurs, version_enregistrement: versionDepart }, distant } };
  }
  if (error) return { ok: false, message: error, conflit: null };
  return { ok: true, fiche: data.fiche };
}

/**
 * The reference code of a new record of `module` for the local date `aujourdhui`: the principal's
 * next one, kept there before it comes back; on a phone, this phone's next one under its own device
 * code, offline included. Empty when none can be had: the principal then gives one at the save.
 */
export async function reserverNumero(module, aujourdhui) {
  if (surTelephone()) {
    const gardee = lan.numerotationGardee();
    if (!gardee) return '';
    const r = coeur.numeroSuivant({ module: module.id, aujourdhui, appareil: gardee.appareil, derniers: gardee.derniers });
    if (!r.ok) return '';
    lan.garderNumerotation({ appareil: gardee.appareil, derniers: r.derniers });
    return r.numero;
  }
  const { data } = await hote.reserver_numero({ table: module.table, aujourdhui });
  return data?.numero ?? '';
}

/** In training (`formation`), only practice records go, with neither tombstone nor journal entry. */
export async function supprimerFiches(table, ids, { formation = false } = {}) {
  if (surTelephone()) {
    // One change per record, in order: the first refusal stops the rest and is shown.
    let nb = 0;
    for (const id of ids) {
      const r = await envoyerChangement({ type: 'delete', table, id });
      if (!r.ok) return { ok: false, message: r.message };
      nb += 1;
    }
    return { ok: true, nb };
  }
  const { data, error } = await hote.supprimer_fiches({ table, ids, formation });
  return error ? { ok: false, message: error } : { ok: true, nb: data.nb };
}
