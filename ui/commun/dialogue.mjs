// Every dialog of the interface, on the native <dialog> element: modal ones through showModal (the
// page behind is inert and the browser keeps Tab inside), the calendar as a non-modal one under its
// field. A dialog takes the focus when it opens, gives it back to what had it when it closes, and
// asks to be closed on Escape; whoever shows it decides, so the state stays the one truth.

import { useLayoutEffect, useRef } from 'preact/hooks';
import { html } from './html.mjs';

/**
 * props: surFermeture() (Escape, and a press on the backdrop unless fermerSurFond is false),
 * titre (its accessible name), role ("dialog" or "alertdialog"), classe (of the card inside),
 * bas (a sheet at the bottom of the window), modal (true by default).
 */
export function Dialogue({
  titre, role = 'dialog', classe = 'carte dialogue', bas = false, modal = true, fermerSurFond = true, surFermeture, children,
}) {
  const element = useRef(null);
  const fermeture = useRef(surFermeture);
  fermeture.current = surFermeture;

  useLayoutEffect(() => {
    const dialogue = element.current;
    const precedent = document.activeElement;
    if (modal) dialogue.showModal();
    else dialogue.show();
    // Opening focuses the first control (for a non-modal dialog, only in recent browsers); the
    // control marked data-focus-initial (the calendar's chosen day) is preferred when there is one.
    const initial = dialogue.querySelector('[data-focus-initial]');
    if (initial) initial.focus();
    else if (!dialogue.contains(document.activeElement)) {
      (dialogue.querySelector('button:not([disabled]), input, select, textarea') ?? dialogue).focus();
    }
    return () => {
      if (dialogue.open) dialogue.close();
      if (precedent instanceof HTMLElement && precedent.isConnected) precedent.focus();
    };
  }, []);

  const echap = (e) => {
    // A modal dialog hears Escape as its `cancel` event; a non-modal one through the key itself.
    if (modal || e.key !== 'Escape') return;
    e.preventDefault();
    e.stopPropagation();
    fermeture.current?.();
  };
  const annuler = (e) => {
    e.preventDefault();
    fermeture.current?.();
  };
  // The dialog element has no padding of its own: a click whose target is the element itself fell
  // on the backdrop.
  const fond = (e) => {
    if (modal && fermerSurFond && e.target === element.current) fermeture.current?.();
  };
  return html`<dialog ref=${element} class=${`dialogue-natif ${modal ? 'modal' : 'non-modal'} ${bas ? 'bas' : ''}`}
    role=${role} aria-label=${titre} tabindex="-1" onCancel=${annuler} onKeyDown=${echap} onClick=${fond}>
    <div class=${classe}>${children}</div>
  </dialog>`;
}
