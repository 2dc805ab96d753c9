// Writers of small XQF, CBR and CBL files for tests and benchmarks: the
// layouts the readers expect, so a test can build exactly the case it needs.
import { boardFromFen, type Board } from '../../web/xiangqi/board';
import { parseUciMove } from '../../web/xiangqi/uci';
import { xqfKeys } from '../../web/xiangqi/importXqf';

export interface WNode {
  /** A UCI move, or raw square values for moves that are not squares. */
  uci?: string;
  raw?: [number, number];
  comment?: string;
  children?: WNode[];
}

function u32(n: number): number[] {
  return [n & 255, (n >>> 8) & 255, (n >>> 16) & 255, (n >>> 24) & 255];
}

function gbk(text: string): number[] {
  // Tests use ASCII comments; GBK and ASCII agree there.
  return Array.from(text, (c) => c.charCodeAt(0) & 255);
}

function utf16(text: string): number[] {
  const out: number[] = [];
  for (const c of text) {
    const u = c.charCodeAt(0);
    out.push(u & 255, u >> 8);
  }
  return out;
}

/** A node's from and to as the file numbers squares: its raw values, else its move's squares. */
function nodeSquares(n: WNode, index: (sq: { col: number; row: number }) => number): [number, number] {
  if (n.raw) return n.raw;
  const m = parseUciMove(n.uci!)!;
  return [index(m.from), index(m.to)];
}

/** Depth-first order: node, its children's subtrees, then its next sibling. */
function walk(nodes: WNode[], visit: (n: WNode, hasSibling: boolean) => void): void {
  const stack: { list: WNode[]; i: number }[] = [{ list: nodes, i: 0 }];
  while (stack.length) {
    const top = stack[stack.length - 1];
    if (top.i >= top.list.length) {
      stack.pop();
      continue;
    }
    const n = top.list[top.i++];
    visit(n, top.i < top.list.length);
    if (n.children?.length) stack.push({ list: n.children, i: 0 });
  }
}

// ---- XQF ----

const SLOT_FEN = 'RNBAKABNRCCPPPPP';

/** The 32 slot values (col·10 + row, 255 absent) of a position. */
export function xqfSlotsFromBoard(board: Board): number[] {
  const slots = new Array<number>(32).fill(255);
  const used = new Set<number>();
  for (let i = 0; i < 32; i++) {
    const side = i < 16 ? 'red' : 'black';
    const letter = SLOT_FEN[i % 16];
    for (let row = 0; row < 10 && slots[i] === 255; row++)
      for (let col = 0; col < 9; col++) {
        const p = board[row][col];
        const key = col * 10 + row;
        if (!p || p.side !== side || used.has(key)) continue;
        const fen = { X: 'R', M: 'N', T: 'B', S: 'A', Tg: 'K', P: 'C', C: 'P' }[p.type];
        if (fen !== letter) continue;
        slots[i] = key;
        used.add(key);
        break;
      }
  }
  return slots;
}

export interface XqfSpec {
  version: number;
  fen?: string;
  slots?: number[];
  /** Header bytes 3 and 8..15 (key mask, stream "or" keys, key sum, three square keys). */
  keyBytes?: {
    h3: number;
    h8: number;
    h9: number;
    h10: number;
    h11: number;
    h12: number;
    h13: number;
    h14: number;
    h15: number;
  };
  sideField?: number;
  result?: number;
  title?: string;
  event?: string;
  red?: string;
  black?: string;
  rootComment?: string;
  /** Whether to write the root record at all. */
  noRoot?: boolean;
  tree?: WNode[];
}

export function writeXqf(spec: XqfSpec): Uint8Array {
  const h = new Uint8Array(1024);
  h[0] = 0x58;
  h[1] = 0x51;
  h[2] = spec.version;
  const kb = spec.keyBytes ?? { h3: 0, h8: 0, h9: 0, h10: 0, h11: 0, h12: 0, h13: 0, h14: 0, h15: 0 };
  const encrypted = spec.version > 10;
  if (encrypted) {
    h[3] = kb.h3;
    h[8] = kb.h8;
    h[9] = kb.h9;
    h[10] = kb.h10;
    h[11] = kb.h11;
    h[12] = kb.h12;
    h[13] = kb.h13;
    h[14] = kb.h14;
    h[15] = kb.h15;
  }
  const keys = encrypted ? xqfKeys(h) : { slot: 0, from: 0, to: 0, comment: 0, stream: new Uint8Array(32) };
  const values =
    spec.slots ??
    xqfSlotsFromBoard(boardFromFen(spec.fen ?? 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR'));
  for (let i = 0; i < 32; i++) {
    const v = spec.version >= 12 ? values[(keys.slot + 1 + i) % 32] : values[i];
    h[16 + i] = (v + keys.slot) & 255;
  }
  h[50] = spec.sideField ?? 0;
  h[51] = spec.result ?? 0;
  const text = (at: number, s?: string) => {
    if (!s) return;
    const b = gbk(s);
    h[at] = b.length;
    h.set(b, at + 1);
  };
  text(80, spec.title);
  text(208, spec.event);
  text(304, spec.red);
  text(320, spec.black);

  const area: number[] = [];
  const record = (from: number, to: number, children: boolean, sibling: boolean, comment?: string) => {
    const c = comment ? gbk(comment) : [];
    if (encrypted) {
      const flag = (children ? 0x80 : 0) | (sibling ? 0x40 : 0) | (c.length ? 0x20 : 0) | 0x15;
      area.push((from + 24 + keys.from) & 255, (to + 32 + keys.to) & 255, flag, 0xa7);
      if (c.length) area.push(...u32(c.length + keys.comment), ...c);
    } else {
      const flag = children && sibling ? 0xff : children ? 0xf0 : sibling ? 0x0f : 0;
      area.push((from + 24) & 255, (to + 32) & 255, flag, 0, ...u32(c.length), ...c);
    }
  };
  if (!spec.noRoot) {
    const tree = spec.tree ?? [];
    record(0, 0, tree.length > 0, false, spec.rootComment);
    walk(tree, (n, sibling) => {
      const [from, to] = nodeSquares(n, (sq) => sq.col * 10 + sq.row);
      record(from, to, !!n.children?.length, sibling, n.comment);
    });
  }
  const out = new Uint8Array(1024 + area.length);
  out.set(h);
  for (let i = 0; i < area.length; i++) out[1024 + i] = (area[i] + keys.stream[i % 32]) & 255;
  return out;
}

// ---- CBR / CBL ----

const CBR_CODES: Record<string, number> = { R: 17, N: 18, B: 19, A: 20, K: 21, C: 22, P: 23 };

export interface CbrSpec {
  fen?: string;
  sideWord?: number;
  title?: string;
  event?: string;
  red?: string;
  black?: string;
  rootComment?: string;
  /** Root flag 1: the record has no moves. */
  rootNoMoves?: boolean;
  tree?: WNode[];
}

function cbrIndex(sq: { col: number; row: number }): number {
  return (9 - sq.row) * 9 + sq.col;
}

export function writeCbr(spec: CbrSpec): Uint8Array {
  const head = new Uint8Array(2214);
  head.set(
    Array.from('CCBridge Record', (c) => c.charCodeAt(0)),
    0,
  );
  head[19] = 2;
  const text = (at: number, max: number, s?: string) => s && head.set(utf16(s).slice(0, max), at);
  text(180, 128, spec.title);
  text(692, 64, spec.event);
  text(1076, 64, spec.red);
  text(1300, 64, spec.black);
  head.set(u32(1), 2112);
  head.set(u32(spec.sideWord ?? 1), 2116);
  const board = boardFromFen(spec.fen ?? 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR');
  for (let row = 0; row < 10; row++)
    for (let col = 0; col < 9; col++) {
      const p = board[row][col];
      if (!p) continue;
      const letter = { X: 'R', M: 'N', T: 'B', S: 'A', Tg: 'K', P: 'C', C: 'P' }[p.type];
      head[2120 + cbrIndex({ col, row })] = CBR_CODES[letter] + (p.side === 'black' ? 16 : 0);
    }
  const out: number[] = Array.from(head);
  const comment = (c: string) => {
    const b = utf16(c);
    out.push(...u32(b.length), ...b);
  };
  const tree = spec.tree ?? [];
  const rootFlags = (spec.rootComment ? 4 : 0) | (spec.rootNoMoves || tree.length === 0 ? 1 : 0);
  out.push(rootFlags, 0, 0, 0);
  if (spec.rootComment) comment(spec.rootComment);
  if (!(rootFlags & 1))
    walk(tree, (n, sibling) => {
      const [from, to] = nodeSquares(n, cbrIndex);
      const flags = (n.children?.length ? 0 : 1) | (sibling ? 2 : 0) | (n.comment ? 4 : 0);
      out.push(flags, 0, from, to);
      if (n.comment) comment(n.comment);
    });
  return new Uint8Array(out);
}

export interface CblSpec {
  name?: string;
  records: Uint8Array[];
  /** Write the index of entries (true) or leave it zero so readers must scan. */
  index?: boolean;
  capacity?: number;
}

export function writeCbl(spec: CblSpec): Uint8Array {
  let capacity = spec.capacity ?? 128;
  while (capacity < spec.records.length) capacity *= 2;
  const dataStart = 66_624 + capacity * 276;
  const slotsOf = (r: Uint8Array) => Math.max(1, Math.ceil(r.length / 4096));
  const total = dataStart + spec.records.reduce((n, r) => n + slotsOf(r) * 4096, 0);
  const out = new Uint8Array(total);
  out.set(
    Array.from('CCBridgeLibrary', (c) => c.charCodeAt(0)),
    0,
  );
  out.set(u32(capacity), 60);
  if (spec.name) out.set(utf16(spec.name), 64);
  let slot = 0;
  spec.records.forEach((r, k) => {
    if (spec.index !== false) {
      const e = 66_624 + k * 276;
      out.set([...u32(7), ...u32(k), ...u32(slotsOf(r)), ...u32(r.length)], e);
    }
    out.set(r, dataStart + slot * 4096);
    slot += slotsOf(r);
  });
  return out;
}
