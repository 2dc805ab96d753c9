// Keys under which the reader keeps what the user has read: an item's record
// key, and per line of its tree a branch key made of the record key, the round
// index and the frames of the line. These texts are stored, so their exact form
// (member order, no spaces) must never change.
import type { ChoiceArrow, StackFrame } from '../xiangqi/lineTree';
import type { CatalogVisit } from '../content/catalogVisitStore';

/** One frame as compact JSON with its members in the stored order. */
function frameJson(frame: StackFrame): string {
  switch (frame.type) {
    case 'main':
      return JSON.stringify({ type: 'main' });
    case 'method':
      return JSON.stringify({ type: 'method', methodId: frame.methodId });
    case 'footnote':
      return JSON.stringify({ type: 'footnote', footnoteId: frame.footnoteId });
    case 'variant':
      return JSON.stringify({ type: 'variant', label: frame.label });
  }
}

export function framesKey(frames: readonly StackFrame[]): string {
  return frames.map(frameJson).join('/');
}

export function branchProgressKey(recordKey: string, cuocIdx: number, frames: readonly StackFrame[]): string {
  return `${recordKey}@${cuocIdx}/${framesKey(frames)}`;
}

export function isStudiedKeyUnderBranch(key: string, branchKey: string): boolean {
  return key === branchKey || key.startsWith(branchKey + '/');
}

/**
 * Reads a stored frames key back into frames; null for anything that is not
 * exactly what `framesKey` writes, so a damaged key is ignored rather than
 * followed.
 */
export function parseFramesKey(text: string): StackFrame[] | null {
  if (typeof text !== 'string' || text === '') return null;
  // Labels and ids may themselves hold "/", so split only where a frame ends.
  const parts = text.split(/(?<=\})\/(?=\{)/);
  const frames: StackFrame[] = [];
  for (const part of parts) {
    let value: unknown;
    try {
      value = JSON.parse(part);
    } catch {
      return null;
    }
    const frame = frameFromJson(value);
    if (!frame || frameJson(frame) !== part) return null;
    frames.push(frame);
  }
  return frames;
}

function frameFromJson(value: unknown): StackFrame | null {
  if (!value || typeof value !== 'object') return null;
  const v = value as Record<string, unknown>;
  if (v.type === 'main') return { type: 'main' };
  if (v.type === 'method' && (typeof v.methodId === 'number' || typeof v.methodId === 'string')) {
    return { type: 'method', methodId: v.methodId };
  }
  if (v.type === 'footnote' && typeof v.footnoteId === 'string') return { type: 'footnote', footnoteId: v.footnoteId };
  if (v.type === 'variant' && typeof v.label === 'string') return { type: 'variant', label: v.label };
  return null;
}

/** The stack that picking a choice produces, so a branch has one key at its fork and on the stack. */
export function choiceTargetFrames(
  stack: readonly StackFrame[],
  choice: Pick<ChoiceArrow, 'kind' | 'label' | 'footnoteId' | 'methodId'>,
): StackFrame[] {
  if (choice.kind === 'method' && choice.methodId !== undefined) return [{ type: 'method', methodId: choice.methodId }];
  if (choice.kind === 'footnote' && choice.footnoteId !== undefined) {
    return [...stack, { type: 'footnote', footnoteId: choice.footnoteId }];
  }
  if (choice.kind === 'variant' && choice.footnoteId !== undefined) {
    const variant: StackFrame = { type: 'variant', label: choice.label };
    const last = stack[stack.length - 1];
    const before = stack[stack.length - 2];
    if (last?.type === 'footnote' && last.footnoteId === choice.footnoteId) return [...stack, variant];
    if (last?.type === 'variant' && before?.type === 'footnote' && before.footnoteId === choice.footnoteId) {
      return [...stack.slice(0, -1), variant];
    }
    return [...stack, { type: 'footnote', footnoteId: choice.footnoteId }, variant];
  }
  return [...stack];
}

/** Bookmarked record keys, the most recently added first. */
export function bookmarkedKeys(bookmarks: Readonly<Record<string, number>>): string[] {
  return Object.entries(bookmarks)
    .sort((a, b) => b[1] - a[1])
    .map(([key]) => key);
}

export type CatalogSection = { key: string; items: readonly { bookKey: string; itemId: number }[] };

export function findCatalogItemLocation(
  sections: readonly CatalogSection[],
  visit: CatalogVisit | null | undefined,
): { sectionIndex: number; itemIndex: number; sectionKey: string } | null {
  if (!visit) return null;
  for (let sectionIndex = 0; sectionIndex < sections.length; sectionIndex++) {
    const section = sections[sectionIndex];
    const itemIndex = section.items.findIndex((i) => i.bookKey === visit.itemBookKey && i.itemId === visit.itemId);
    if (itemIndex >= 0) return { sectionIndex, itemIndex, sectionKey: section.key };
  }
  return null;
}
