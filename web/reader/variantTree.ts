// The overview of an item's branches beside the board: the main line and each
// method with branches are roots, and every variant of a footnote is a child of
// the line it leaves, as deep as the book goes. Footnotes with one line of
// their own are left out: the reader offers them as arrows at line ends.
import type { Side } from '../xiangqi/board';
import type { Cuc, CucMethod, Footnote, FootnoteVariant, MoveRow } from '../xiangqi/cuc';
import { findFootnote, stacksEqual, tryResolveStack, type StackFrame } from '../xiangqi/lineTree';

export type FirstMove = { text: string; side: Side };

export type VariantTreeNode = {
  frames: StackFrame[];
  halfStep: number;
  label: string;
  firstMove: FirstMove | null;
  children: VariantTreeNode[];
};

export function orderedFootnoteRefs(rows: readonly MoveRow[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const row of rows) {
    for (const id of row.footnotes ?? []) {
      if (!seen.has(id)) {
        seen.add(id);
        out.push(id);
      }
    }
  }
  return out;
}

export function firstHalfMove(rows: readonly MoveRow[]): FirstMove | null {
  const row = rows.find((r) => r.red || r.black);
  if (!row) return null;
  return row.red ? { text: row.red, side: 'red' } : { text: row.black!, side: 'black' };
}

export function variantFirstMove(variant: FootnoteVariant): FirstMove | null {
  return firstHalfMove(variant.moves ?? []) ?? (variant.altMove ? { text: variant.altMove, side: 'black' } : null);
}

const withVariants = (f: Footnote | null | undefined): f is Footnote & { variants: FootnoteVariant[] } =>
  !!f && (f.variants?.length ?? 0) > 0;

export function methodHasVariants(method: CucMethod): boolean {
  return orderedFootnoteRefs(method.moves ?? []).some((id) => withVariants(findFootnote(method.footnotes, id)));
}

export function framesEqual(a: readonly StackFrame[], b: readonly StackFrame[]): boolean {
  return stacksEqual(a as StackFrame[], b as StackFrame[]);
}

export function stackStartsWith(stack: readonly StackFrame[], prefix: readonly StackFrame[]): boolean {
  return stack.length >= prefix.length && framesEqual(stack.slice(0, prefix.length), prefix);
}

export function itemKey(node: Pick<VariantTreeNode, 'frames'>): string {
  return node.frames.map((f) => JSON.stringify(f)).join('/');
}

function variantChildren(
  frames: StackFrame[],
  footnote: Footnote & { variants: FootnoteVariant[] },
  label: (l: string) => string,
): VariantTreeNode[] {
  return footnote.variants.map((variant) => ({
    frames: [...frames, { type: 'footnote', footnoteId: footnote.id }, { type: 'variant', label: variant.label }],
    halfStep: 1,
    label: label(variant.label),
    firstMove: variantFirstMove(variant),
    children: [],
  }));
}

export function buildVariantTree(
  item: Cuc,
  cuocIdx: number,
  root: VariantTreeNode,
  variantLabel: (label: string) => string,
): VariantTreeNode {
  const last = root.frames[root.frames.length - 1];
  let children: VariantTreeNode[] = [];
  if (last && last.type !== 'footnote') {
    const line = tryResolveStack(item, cuocIdx, root.frames);
    if (line) {
      for (const id of orderedFootnoteRefs(line.moves)) {
        const footnote = findFootnote(line.footnotes, id);
        if (withVariants(footnote)) children.push(...variantChildren(root.frames, footnote, variantLabel));
      }
    }
  } else if (last?.type === 'footnote') {
    const host = tryResolveStack(item, cuocIdx, root.frames.slice(0, -1));
    const footnote = host ? findFootnote(host.footnotes, last.footnoteId) : null;
    if (withVariants(footnote)) children = variantChildren(root.frames.slice(0, -1), footnote, variantLabel);
  }
  return { ...root, children: children.map((child) => buildVariantTree(item, cuocIdx, child, variantLabel)) };
}

/** The tree's rows in display order, each with its depth and its place among its siblings. */
export type VariantTreeRow = { node: VariantTreeNode; depth: number; index: number; parent: VariantTreeNode | null };

export function flattenVariantTree(root: VariantTreeNode): VariantTreeRow[] {
  const rows: VariantTreeRow[] = [];
  const visit = (node: VariantTreeNode, depth: number, index: number, parent: VariantTreeNode | null) => {
    rows.push({ node, depth, index, parent });
    node.children.forEach((child, i) => visit(child, depth + 1, i, node));
  };
  visit(root, 0, 0, null);
  return rows;
}
