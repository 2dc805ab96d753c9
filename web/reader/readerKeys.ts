// The reader's keys: digits pick an offered branch, arrows and brackets step,
// Home and End jump. Keys typed into a form field are the field's.
export type ReaderKeyAction =
  | { kind: 'pick'; index: number }
  | { kind: 'back' }
  | { kind: 'next' }
  | { kind: 'home' }
  | { kind: 'end' };

export function readerKeyAction(key: string, offeredChoices: number): ReaderKeyAction | null {
  if (/^[1-9]$/.test(key)) {
    const index = Number(key) - 1;
    return index < offeredChoices ? { kind: 'pick', index } : null;
  }
  switch (key) {
    case 'ArrowLeft':
    case '[':
      return { kind: 'back' };
    case 'ArrowRight':
    case ']':
      return { kind: 'next' };
    case 'Home':
      return { kind: 'home' };
    case 'End':
      return { kind: 'end' };
    default:
      return null;
  }
}

export function isFormFieldTarget(target: EventTarget | null): boolean {
  const el = target as { tagName?: string; isContentEditable?: boolean } | null;
  if (!el) return false;
  const tag = (el.tagName ?? '').toUpperCase();
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || el.isContentEditable === true;
}
