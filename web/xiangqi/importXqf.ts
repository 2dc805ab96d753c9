// XQF game files (versions 10 to 18), as the programs that write them lay them out.
//
// Version 10 is plain. From version 11 on the piece slots and every byte of the
// move area are keyed: three chained square keys and a comment-length key come
// from header bytes 12..15, and a 32-byte key stream is subtracted from the
// move area by file position, straight across records and comments.
import { decodeGbk } from './gbk';
import { normalizeBoard, PIECES, type Board, type PieceType, type Side } from './board';
import { boardToFen } from './fen';
import { startProblem } from './importFen';
import { resolveSetupSideToMove } from './setup';
import {
  MAX_BINARY_FILE_BYTES,
  MAX_COMMENT_LENGTH,
  MAX_TREE_DEPTH,
  MAX_TREE_NODES,
  compactGameInfo,
  mainlineFromTree,
  resumeAfterClosedSubtree,
  sideFromFirstMove,
  validateRawTree,
  type ImportedGame,
  type RawMoveNode,
  type RawTreeLevel,
} from './importTree';

export interface XqfImportedGame extends ImportedGame {
  version: number;
}

const HEADER_LENGTH = 48;
const MOVES_OFFSET = 1024;
const SLOT_TYPES: PieceType[] = ['X', 'M', 'T', 'S', 'Tg', 'S', 'T', 'M', 'X', 'P', 'P', 'C', 'C', 'C', 'C', 'C'];
const STREAM_TEXT = '[(C) Copyright Mr. Dong Shiwei.]';
const RESULTS: Record<number, string> = { 1: '1-0', 2: '0-1', 3: '1/2-1/2', 4: '1/2-1/2' };

export function isXqfFileName(name: string): boolean {
  return name.trim().toLowerCase().endsWith('.xqf');
}

export interface XqfKeys {
  slot: number;
  from: number;
  to: number;
  comment: number;
  /** 32 bytes subtracted from the move area, by file position. */
  stream: Uint8Array;
}

const ZERO_KEYS: XqfKeys = { slot: 0, from: 0, to: 0, comment: 0, stream: new Uint8Array(32) };

/** Whether a version keys its slots and move area. */
export function isEncryptedXqfVersion(version: number): boolean {
  return version > 10;
}

function keyChain(x: number): number {
  return 54 * x * x + 221;
}

/** The keys of an encrypted file, from its header bytes. */
export function xqfKeys(h: Uint8Array): XqfKeys {
  const slot = (keyChain(h[13]) * h[13]) % 256;
  const from = (keyChain(h[14]) * slot) % 256;
  const to = (keyChain(h[15]) * from) % 256;
  const comment = ((h[12] * 256 + h[13]) % 32000) + 767;
  const f = [(h[12] & h[3]) | h[8], (h[13] & h[3]) | h[9], (h[14] & h[3]) | h[10], (h[15] & h[3]) | h[11]];
  const stream = new Uint8Array(32);
  for (let i = 0; i < 32; i++) stream[i] = STREAM_TEXT.charCodeAt(i) & f[i % 4];
  return { slot, from, to, comment, stream };
}

/** Decoded square value of each of the 32 slots (90 and above: absent). */
export function xqfSlotValues(h: Uint8Array, version: number, keys: XqfKeys): number[] {
  const values = new Array<number>(32).fill(255);
  for (let i = 0; i < 32; i++) {
    const v = (h[16 + i] - keys.slot + 256) % 256;
    // From version 12 on the stored slots are also rotated by the slot key.
    const slot = version >= 12 ? (keys.slot + 1 + i) % 32 : i;
    values[slot] = v;
  }
  return values;
}

function readTextField(bytes: Uint8Array, offset: number, max: number): string | undefined {
  if (offset >= bytes.length) return undefined;
  const len = bytes[offset];
  if (len < 1 || len > max) return undefined;
  const end = Math.min(offset + 1 + len, bytes.length);
  const text = decodeGbk(bytes.subarray(offset + 1, end));
  return text === '' ? undefined : text;
}

interface XqfTree {
  openingComment?: string;
  roots: RawMoveNode[];
  truncated: boolean;
}

function squareOf(value: number): { col: number; row: number } | null {
  return value < 90 ? { col: Math.floor(value / 10), row: value % 10 } : null;
}

/**
 * Reads the whole move area into a raw tree: node, its children's subtrees,
 * then its next sibling. Iterative; stops at the end of the data, at a length
 * that runs past it, or at the node bound, keeping what was complete.
 */
export function readXqfTree(bytes: Uint8Array, version: number, keys: XqfKeys): XqfTree {
  const encrypted = isEncryptedXqfVersion(version);
  let area = bytes.subarray(Math.min(MOVES_OFFSET, bytes.length));
  if (encrypted) {
    const plain = new Uint8Array(area.length);
    for (let i = 0; i < area.length; i++) plain[i] = (area[i] - keys.stream[i % 32] + 256) & 255;
    area = plain;
  }
  const view = new DataView(area.buffer, area.byteOffset, area.byteLength);
  let pos = 0;

  type Rec = { b0: number; b1: number; children: boolean; sibling: boolean; comment?: string };
  let truncated = false;
  const readRecord = (isRoot: boolean): Rec | null => {
    if (encrypted) {
      if (pos + 4 > area.length) return null;
      const b0 = area[pos];
      const b1 = area[pos + 1];
      const flag = area[pos + 2] & 0xe0;
      pos += 4;
      let comment: string | undefined;
      if (flag & 0x20) {
        if (pos + 4 > area.length) return null;
        const len = view.getInt32(pos, true) - keys.comment;
        pos += 4;
        if (len < 0 || len > area.length - pos) return null;
        comment = commentText(area, pos, len);
        pos += len;
      }
      return { b0, b1, children: (flag & 0x80) !== 0, sibling: (flag & 0x40) !== 0, comment };
    }
    if (pos + 8 > area.length) return null;
    const b0 = area[pos];
    const b1 = area[pos + 1];
    const flag = area[pos + 2];
    const len = view.getUint32(pos + 4, true);
    pos += 8;
    if (len > area.length - pos) return null;
    const comment = len > 0 ? commentText(area, pos, len) : undefined;
    pos += len;
    const children = isRoot ? flag !== 0 : flag === 0xf0 || flag === 0xff;
    return { b0, b1, children, sibling: flag === 0x0f || flag === 0xff, comment };
  };
  const commentText = (a: Uint8Array, at: number, len: number): string => {
    if (len > MAX_COMMENT_LENGTH) truncated = true;
    return decodeGbk(a.subarray(at, at + Math.min(len, MAX_COMMENT_LENGTH)));
  };

  const root = readRecord(true);
  if (!root) return { roots: [], truncated: area.length > 0 };
  const roots: RawMoveNode[] = [];
  if (!root.children) return { openingComment: root.comment, roots, truncated };

  const levels: RawTreeLevel[] = [];
  let into: RawMoveNode[] | null = roots;
  let kept = 0;
  for (;;) {
    const rec = readRecord(false);
    if (!rec) {
      truncated = true;
      break;
    }
    let node: RawMoveNode | null = null;
    if (into) {
      if (kept >= MAX_TREE_NODES) {
        truncated = true;
        break;
      }
      node = {
        from: squareOf((rec.b0 - 24 - keys.from + 512) & 255),
        to: squareOf((rec.b1 - 32 - keys.to + 512) & 255),
        children: [],
      };
      if (rec.comment) node.comment = rec.comment;
      into.push(node);
      kept++;
    }
    if (rec.children) {
      levels.push({ into, parentSibling: rec.sibling });
      if (node && levels.length >= MAX_TREE_DEPTH) truncated = true;
      into = node && levels.length < MAX_TREE_DEPTH ? node.children : null;
      continue;
    }
    if (rec.sibling) continue;
    const resumed = resumeAfterClosedSubtree(levels);
    if (!resumed) break;
    into = resumed.into;
  }
  return { openingComment: root.comment, roots, truncated };
}

function placeSlots(values: number[]): Board {
  const board = normalizeBoard(null);
  for (let i = 0; i < 32; i++) {
    const v = values[i];
    if (v >= 90) continue;
    const col = Math.floor(v / 10);
    const row = v % 10;
    if (board[row][col]) throw new Error('XQF: hai quân cùng ô');
    board[row][col] = PIECES[i < 16 ? 'red' : 'black'][SLOT_TYPES[i % 16]];
  }
  return board;
}

export function parseXqfPosition(bytes: Uint8Array): XqfImportedGame {
  if (bytes.length < HEADER_LENGTH) throw new Error('XQF: file quá ngắn');
  if (bytes[0] !== 0x58 || bytes[1] !== 0x51) throw new Error('XQF: không phải file XQF');
  if (bytes.length > MAX_BINARY_FILE_BYTES) throw new Error('XQF: file quá lớn');
  const version = bytes[2];
  const keys = isEncryptedXqfVersion(version) ? xqfKeys(bytes) : ZERO_KEYS;
  const board = placeSlots(xqfSlotValues(bytes, version, keys));
  const kings = startProblem(board);
  if (kings) throw new Error(`XQF: ${kings}`);

  const tree = readXqfTree(bytes, version, keys);
  const fieldSide = bytes[50] === 0 ? 'red' : bytes[50] === 1 ? 'black' : null;
  const fallback = resolveSetupSideToMove(board);
  const fileSide: Side = fieldSide ?? (fallback.ok ? fallback.side : 'red');
  const side = sideFromFirstMove(board, tree.roots, fileSide);
  const check = startProblem(board, side);
  if (check) throw new Error(`XQF: ${check}`);
  const moveTree = validateRawTree(board, side, tree.roots);

  const game: XqfImportedGame = {
    fen: boardToFen(board, side),
    board,
    uciMoves: mainlineFromTree(moveTree),
    moveTree,
    version,
  };
  const title = readTextField(bytes, 80, 63);
  if (title) game.title = title;
  const info = compactGameInfo({
    event: readTextField(bytes, 208, 63),
    date: readTextField(bytes, 272, 15),
    site: readTextField(bytes, 288, 15),
    red: readTextField(bytes, 304, 15),
    black: readTextField(bytes, 320, 15),
    result: RESULTS[bytes[51]],
    openingComment: tree.openingComment,
  });
  if (info) game.gameInfo = info;
  if (tree.truncated) game.truncated = true;
  return game;
}
