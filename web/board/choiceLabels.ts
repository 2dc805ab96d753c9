// The texts a reader sees for a line's choices: the rules core keeps a line's
// own label ("Cách 2", "b"), and these put it in the reader's language.
import { displayBranchLabel, type ChoiceKind } from '../xiangqi/lineTree';

export type TranslateFn = (key: string, options?: Record<string, unknown>) => string;

// How the source books name a method: "Cách" and its number, then any words.
const METHOD_LABEL = /^Cách\s*(\d+)([\s\S]*)$/;

export function formatVariantLabel(t: TranslateFn, label: string): string {
  return t('cuc.variantLabel', { label: displayBranchLabel(label) });
}

export function localizeMethodLabel(t: TranslateFn, label: string): string {
  const m = METHOD_LABEL.exec(label);
  return m ? t('cuc.methodLabel', { n: Number(m[1]) }) + m[2] : label;
}

export function formatChoiceArrowLabel(t: TranslateFn, label: string, kind: ChoiceKind): string {
  if (kind === 'method') {
    const m = METHOD_LABEL.exec(label);
    return m ? t('cuc.methodLabel', { n: Number(m[1]) }) : localizeMethodLabel(t, label);
  }
  return displayBranchLabel(label);
}
