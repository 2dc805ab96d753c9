// The page's CJK words ("將軍", "勝", "將死") are drawn in a small serif subset
// packaged with the page, so they read the same on every machine, with or
// without CJK system fonts.
import { moduleUri, type ImageModule } from './imageModule';

export const CJK_SERIF_NAME = 'Corvessa CJK Serif';
/** Latin text in the same string falls through to the theme's serif stack. */
export const CJK_SERIF_FAMILY = `"${CJK_SERIF_NAME}", var(--font-serif), serif`;

let installed = false;

export function installCjkFont(): void {
  if (installed || typeof document === 'undefined') return;
  installed = true;
  try {
    const uri = moduleUri(require('../../assets/fonts/cjk/corvessa-cjk-serif.otf') as ImageModule);
    if (!uri) return;
    const style = document.createElement('style');
    style.setAttribute('data-corvessa', 'cjk-font');
    style.textContent = `@font-face{font-family:"${CJK_SERIF_NAME}";src:url("${uri}") format("opentype");font-display:swap;}`;
    document.head.appendChild(style);
  } catch {
    // the system's own CJK fonts still draw the words
  }
}

installCjkFont();
