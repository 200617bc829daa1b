// The owner's window as the tests drive it: the bridge's commands called from its page through the
// generated client, a register's stored records, and a register opened from the dashboard.

/** A bridge command from the owner's page, through the generated client. */
export const commande = (page, nom, args = {}) => page.evaluate(async ([n, a]) => {
  const hote = await import('/ui/clients/commandes-hote.mjs');
  return hote[n](a);
}, [nom, args]);

/** The records of a table as the store holds them. */
export const fiches = async (page, table) => (await commande(page, 'lire_fiches', { table })).data.fiches;

/** Opens the deposits (module1) or the workshop (module2) and waits for its list. */
export async function ouvrirModule(page, id) {
  await page.click(`.acces-rapide [data-module=${id}], .barre-laterale .entree:has-text("${{ module1: 'Dépôts', module2: 'Atelier' }[id]}")`);
  await page.waitForSelector(`.espace-module[data-module=${id}] .compte-lignes:not(:empty)`);
}
