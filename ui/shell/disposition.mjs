// Layout class (phone, tablet, desktop), on-screen keyboard and title fitting.

export function classeDisposition(largeur = innerWidth, hauteur = innerHeight) {
  const pointeurGrossier = matchMedia('(pointer: coarse)').matches;
  if (largeur <= 639 || (pointeurGrossier && hauteur <= 500 && largeur <= 920)) return 'telephone';
  return largeur < 1024 ? 'tablette' : 'bureau';
}

function estControleDeSaisie(element) {
  if (!element) return false;
  if (element.tagName === 'TEXTAREA' || element.tagName === 'SELECT') return true;
  if (element.tagName !== 'INPUT') return false;
  return !['checkbox', 'radio', 'range', 'file', 'button', 'submit'].includes(element.type);
}

/** Keeps data-disposition and data-clavier current on the root element; calls back on class change. */
export function suivreDisposition(surChangement) {
  const racine = document.documentElement;
  let delai = null;
  const evaluer = () => {
    const classe = classeDisposition();
    if (racine.dataset.disposition !== classe) {
      racine.dataset.disposition = classe;
      surChangement?.(classe);
    }
    const vue = window.visualViewport;
    const clavier = innerWidth < 640 &&
      ((vue && vue.height < innerHeight * 0.78) || estControleDeSaisie(document.activeElement));
    racine.dataset.clavier = clavier ? 'ouvert' : 'ferme';
  };
  evaluer();
  addEventListener('resize', evaluer);
  addEventListener('orientationchange', evaluer);
  window.visualViewport?.addEventListener('resize', evaluer);
  document.addEventListener('focusin', evaluer);
  document.addEventListener('focusout', () => {
    clearTimeout(delai);
    delai = setTimeout(evaluer, 40);
  });
}

/** Fits a title on one line between `max` and `min` pixels, as the frame's rule says. */
export function ajusterTitre(element, max, min) {
  if (!element) return;
  let taille = max;
  let espacement = 0;
  element.style.fontSize = `${taille}px`;
  element.style.letterSpacing = '0em';
  if (element.clientWidth < 40) return;
  for (let pas = 0; pas < 60 && element.scrollWidth > element.clientWidth + 0.5; pas++) {
    if (taille > Math.max(min, 11.2)) taille -= 0.4;
    else if (espacement > -0.04) espacement -= 0.005;
    else if (taille > min) taille -= 0.3;
    else break;
    element.style.fontSize = `${taille}px`;
    element.style.letterSpacing = `${espacement}em`;
  }
}

export function retablirTitre(element) {
  if (!element) return;
  element.style.fontSize = '';
  element.style.letterSpacing = '';
}
