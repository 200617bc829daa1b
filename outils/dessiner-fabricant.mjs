// Rasterises the maker's drawings (assets/medias/fabricant/*.svg) to the PNG files the PDF engine
// embeds: the engine reads PNG, JPEG and WebP only. Run again after changing a drawing:
//   node outils/dessiner-fabricant.mjs

import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { lancerChromium } from '../e2e/commun/navigateur.mjs';

const dossier = new URL('../assets/medias/fabricant/', import.meta.url).pathname;
const navigateur = await lancerChromium();
const page = await navigateur.newPage();
for (const nom of readdirSync(dossier).filter((f) => f.endsWith('.svg'))) {
  const svg = readFileSync(join(dossier, nom), 'utf8');
  const [, largeur, hauteur] = svg.match(/width="(\d+)" height="(\d+)"/);
  await page.setViewportSize({ width: Number(largeur), height: Number(hauteur) });
  await page.setContent(`<style>html,body{margin:0;background:transparent}</style>${svg}`);
  await page.locator('svg').screenshot({ path: join(dossier, nom.replace(/\.svg$/, '.png')), omitBackground: true });
}
await navigateur.close();
