// The library's own content (content/): every published item replays with the
// rules core, every puzzle is what its verification record says and the
// engine confirms a sample of them again, every shown comment of a Vietnamese
// or English reader has its translation, and the enciphered tree holds exactly
// the files the registry can name for the published items, the same on every
// build apart from the nonces.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import test from 'node:test';

import { publishContent } from '../../tools/content-tool/contentTree';
import { Engine } from '../../tools/content-gen/engine';
import { narrationEntries } from '../../tools/content-gen/narration';
import { PUZZLE_BOOKS } from '../../tools/content-gen/puzzles';
import { Rng } from '../../tools/content-gen/random';
import { START_FEN as gameStart } from '../../tools/content-gen/selfplay';
import { BOOK_KEYS, hasItem } from '../../web/content/bookRegistry';
import { localizedProse } from '../../web/content/commentOverlays';
import {
  bookDataDir,
  commentOverlayEncPath,
  commentTtsPath,
  itemEncPath,
  uiTtsPath,
  xqipuEncPath,
} from '../../web/content/dataPaths';
import { dataKeyFromHex, decryptEnvelope, plaintextToText } from '../../web/content/envelope';
import { supportsCommentTts } from '../../web/content/libraryCatalog';
import { getXqipuOpenings, xqipuItemAvailable } from '../../web/content/xqipuData';
import { commentTtsHash } from '../../web/reader/narration';
import { boardFromFen, otherSide, type Board } from '../../web/xiangqi/board';
import { cucRound, type Cuc, type Footnote, type MoveRow } from '../../web/xiangqi/cuc';
import { resolveStack, type StackFrame } from '../../web/xiangqi/lineTree';
import { replay, gameStateFromFen } from '../../web/xiangqi/gameState';
import { buildSolutionLine, programForkChoice, trainerBranchChoices } from '../../web/training/solutionLine';
import { choiceTargetFrames } from '../../web/reader/studyKeys';
import { isCheckmated, isMoveLegal } from '../../web/xiangqi/moves';
import { moveToUci } from '../../web/xiangqi/uci';

const REPO = path.resolve(__dirname, '../..');
const CONTENT = path.join(REPO, 'content');
const KEY_HEX = '1e'.repeat(32);

type Sample = { bookKey: string; id: number; shape: string; unreplayable?: boolean; withoutVi?: string[] };
const SAMPLES: Sample[] = JSON.parse(fs.readFileSync(path.join(CONTENT, 'samples.json'), 'utf8'));

interface Published {
  /** A book key, or "xqipu:{slug}:{session}". */
  owner: string;
  id: number;
  file: string;
  item: Cuc;
}

function itemsIn(dir: string): { id: number; file: string }[] {
  if (!fs.existsSync(dir)) return [];
  return fs
    .readdirSync(dir)
    .filter((f) => /^(bai|cuc)-\d+\.json$/.test(f))
    .sort()
    .map((f) => ({ id: Number(/\d+/.exec(f)![0]), file: path.join(dir, f) }));
}

function publishedItems(): Published[] {
  const out: Published[] = [];
  for (const key of BOOK_KEYS) {
    for (const { id, file } of itemsIn(path.join(CONTENT, 'data', bookDataDir(key)))) {
      out.push({ owner: key, id, file, item: JSON.parse(fs.readFileSync(file, 'utf8')) });
    }
  }
  for (const o of getXqipuOpenings().openings) {
    const sessions = path.join(CONTENT, 'data', 'xqipu', o.slug);
    if (!fs.existsSync(sessions)) continue;
    for (const s of fs.readdirSync(sessions).sort()) {
      const session = Number(s.slice(1));
      for (const { id, file } of itemsIn(path.join(sessions, s))) {
        out.push({ owner: `xqipu:${o.slug}:${session}`, id, file, item: JSON.parse(fs.readFileSync(file, 'utf8')) });
      }
    }
  }
  return out;
}

const PUBLISHED = publishedItems();

/**
 * Rule-core errors of every line of an item, walked as the reader walks them:
 * the main line, every footnote and variant at any depth, every method, every
 * game of the item. Each half-move must be legal where it is played.
 */
function replayErrors(item: Cuc): string[] {
  const errors: string[] = [];
  const rounds = item.cuoc?.length ? item.cuoc.length : 1;
  const walk = (cuocIdx: number, stack: StackFrame[]): void => {
    let line: ReturnType<typeof resolveStack>;
    try {
      line = resolveStack(item, cuocIdx, stack);
    } catch (e) {
      errors.push(`${JSON.stringify(stack)}: ${(e as Error).message}`);
      return;
    }
    let board = line.startState.board;
    for (const entry of replay(line.startState, line.moves)) {
      if (entry.error || !entry.move) {
        errors.push(`${JSON.stringify(stack)} step ${entry.step} ${entry.side} ${entry.notation}: ${entry.error}`);
        return;
      }
      const legal = isMoveLegal(board, entry.move.from, entry.move.to, entry.side);
      if (!legal.ok) {
        errors.push(`${JSON.stringify(stack)} step ${entry.step} ${entry.side} ${entry.notation}: ${legal.reason}`);
        return;
      }
      board = entry.state.board;
    }
    const referenced = new Set(line.moves.flatMap((r) => r.footnotes ?? []));
    for (const f of line.footnotes.filter((x) => referenced.has(x.id))) {
      const at = [...stack, { type: 'footnote', footnoteId: f.id } as StackFrame];
      if (f.variants?.length) for (const v of f.variants) walk(cuocIdx, [...at, { type: 'variant', label: v.label }]);
      else if (f.moves?.length) walk(cuocIdx, at);
    }
  };
  for (let i = 0; i < rounds; i++) {
    walk(i, [{ type: 'main' }]);
    for (const m of cucRound(item, i).methods ?? []) walk(i, [{ type: 'method', methodId: m.id }]);
  }
  return errors;
}

test('the library publishes items in the puzzle, endgame, middlegame and opening books and the collection', () => {
  const owners = new Set(PUBLISHED.map((p) => p.owner));
  for (const { key } of PUZZLE_BOOKS) {
    assert.ok(
      PUBLISHED.some((p) => p.owner === key && p.id === 1),
      `${key} has item 1`,
    );
  }
  for (const o of getXqipuOpenings().openings)
    assert.ok(owners.has(`xqipu:${o.slug}:1`), `${o.slug} session 1 has games`);
});

test('every published item replays with the rules core, the deliberate sample alone failing', () => {
  const broken = new Set(SAMPLES.filter((s) => s.unreplayable).map((s) => `${s.bookKey}:${s.id}`));
  assert.equal(broken.size, 1);
  const failures: string[] = [];
  for (const p of PUBLISHED) {
    const errors = replayErrors(p.item);
    const key = `${p.owner}:${p.id}`;
    if (broken.has(key)) assert.ok(errors.length > 0, `${key} is meant not to replay`);
    else if (errors.length) failures.push(`${key}: ${errors[0]}`);
  }
  assert.deepEqual(failures, []);
});

test('every published item is one the registry lists, under its own id', () => {
  for (const p of PUBLISHED) {
    assert.equal(p.item.id, p.id, p.file);
    if (p.owner.startsWith('xqipu:')) {
      const [, slug, session] = p.owner.split(':');
      assert.ok(xqipuItemAvailable(slug!, Number(session), p.id), `${p.owner}:${p.id}`);
    } else {
      assert.ok(hasItem(p.owner, p.id), `${p.owner}:${p.id}`);
    }
  }
});

test('opening games start from the start position and end in a result', () => {
  const games = PUBLISHED.filter((p) => p.owner.startsWith('xqipu:'));
  assert.ok(games.length >= 9 * 12);
  for (const g of games) {
    const rows = g.item.mainline.moves;
    const result = rows[rows.length - 1]?.result;
    assert.ok(['red-wins', 'black-wins', 'draw'].includes(String(result)), `${g.owner}:${g.id} ends in ${result}`);
  }
});

// ---------------------------------------------------------------------------
// Puzzles

type Verification = {
  fen: string;
  mateIn: number;
  firstMove: string;
  depth: number;
  mainLine: string[];
  second: { mate: number | null } | null;
};

function verificationRecords(): { bookKey: string; id: number; v: Verification }[] {
  const dir = path.join(CONTENT, 'verification');
  return fs
    .readdirSync(dir)
    .sort()
    .flatMap((f) => {
      const data = JSON.parse(fs.readFileSync(path.join(dir, f), 'utf8')) as {
        bookKey: string;
        items: Record<string, Verification>;
      };
      return Object.entries(data.items).map(([id, v]) => ({ bookKey: data.bookKey, id: Number(id), v }));
    });
}

/** The half-moves of an item's main path: the main line, then the first variant of each fork. */
function mainPath(item: Cuc): { uci: string[]; board: Board } {
  const rowsOf = (moves: MoveRow[], footnotes: Footnote[] | undefined): MoveRow[] => {
    const forkAt = moves.findIndex((r) => r.footnotes?.length);
    if (forkAt < 0) return moves;
    const fn = footnotes!.find((f) => f.id === moves[forkAt]!.footnotes![0])!;
    const v = fn.variants![0]!;
    // A black-side fork keeps red's half of its row; the variant's rows carry on.
    return [...moves.slice(0, forkAt + 1), ...rowsOf(v.moves, v.footnotes)];
  };
  const rows = rowsOf(item.mainline.moves, item.mainline.footnotes);
  const entries = replay(gameStateFromFen(item.initialFen), rows);
  assert.ok(entries.every((e) => !e.error));
  return {
    uci: entries.map((e) => moveToUci(e.move!.from, e.move!.to)),
    board: entries.length ? entries[entries.length - 1]!.state.board : boardFromFen(item.initialFen),
  };
}

test('every puzzle is the position and line its verification record holds, ending in mate', () => {
  const records = verificationRecords();
  assert.ok(records.length > 0);
  for (const { bookKey, id, v } of records) {
    const p = PUBLISHED.find((x) => x.owner === bookKey && x.id === id);
    assert.ok(p, `${bookKey}:${id} is published`);
    assert.equal(p.item.initialFen, v.fen);
    const { uci, board } = mainPath(p.item);
    assert.deepEqual(uci, v.mainLine, `${bookKey}:${id}`);
    assert.equal(uci[0], v.firstMove);
    assert.equal(uci.length, 2 * v.mateIn - 1, `${bookKey}:${id}: mate in ${v.mateIn}`);
    const solver = p.item.initialFen.split(' ')[1] === 'b' ? 'black' : 'red';
    assert.ok(isCheckmated(board, otherSide(solver)), `${bookKey}:${id} ends in mate`);
    assert.ok(
      !v.second || v.second.mate === null || v.second.mate <= 0 || v.second.mate > v.mateIn,
      `${bookKey}:${id}: unique first move`,
    );
  }
});

test("every puzzle plays through in the solver to mate, the program answering at the defender's forks", () => {
  for (const { bookKey, id, v } of verificationRecords()) {
    const item = PUBLISHED.find((x) => x.owner === bookKey && x.id === id)!.item;
    const solver = item.initialFen.split(' ')[1] === 'b' ? 'black' : 'red';
    const humans = { red: solver === 'red', black: solver === 'black' };
    let stack: StackFrame[] = [{ type: 'main' }];
    const played: string[] = [];
    for (let forks = 0; ; forks++) {
      // A nested footnote that shares its parent's id sends the solver back to a sibling, round and round.
      assert.ok(forks <= 2 * v.mateIn, `${bookKey}:${id}: the solver goes round in circles`);
      const line = buildSolutionLine(item, 0, stack)!;
      // A branch's line starts where it leaves its parent.
      played.push(...line.halfMoves.map((m) => moveToUci(m.from, m.to)));
      const choices = trainerBranchChoices(item, 0, stack);
      if (!choices.length) {
        assert.ok(
          isCheckmated(line.states[line.states.length - 1]!.board, otherSide(solver)),
          `${bookKey}:${id} ends in mate`,
        );
        break;
      }
      const choice = programForkChoice(choices, humans);
      assert.ok(choice, `${bookKey}:${id}: the solver is left to choose at ${stack.length}`);
      stack = choiceTargetFrames(stack, choice);
    }
    assert.deepEqual(played, v.mainLine, `${bookKey}:${id}`);
  }
});

/**
 * A fixed random sample of the puzzles, spread over every book: a share of
 * each book in proportion to its size, at least five of each, at least 100 in
 * all. The same content gives the same sample on every run.
 */
function puzzleSample<T extends { bookKey: string; id: number }>(records: T[], total = 100, least = 5): T[] {
  const byBook = new Map<string, T[]>();
  for (const r of records) byBook.set(r.bookKey, [...(byBook.get(r.bookKey) ?? []), r]);
  return [...byBook.keys()].sort().flatMap((book) => {
    const list = [...byBook.get(book)!].sort((a, b) => a.id - b.id);
    const rng = new Rng(`content-check:${book}`);
    for (let i = list.length - 1; i > 0; i--) {
      const j = rng.int(0, i);
      [list[i], list[j]] = [list[j]!, list[i]!];
    }
    return list.slice(0, Math.max(least, Math.ceil((total * list.length) / records.length)));
  });
}

test('the engine confirms a sample of the puzzles: the mate, its length and the only winning first move', async () => {
  const records = verificationRecords();
  const sample = puzzleSample(records);
  assert.ok(sample.length >= Math.min(100, records.length), `${sample.length} puzzles in the sample`);
  assert.deepEqual(
    new Set(sample.map((r) => r.bookKey)),
    new Set(records.map((r) => r.bookKey)),
    'every book is sampled',
  );
  const engine = await Engine.start();
  try {
    for (const { bookKey, id, v } of sample) {
      const r = await engine.search(v.fen, v.depth, 2);
      assert.equal(r.lines[0]?.mate, v.mateIn, `${bookKey}:${id} ${v.fen}`);
      assert.equal(r.bestmove, v.firstMove, `${bookKey}:${id} ${v.fen}`);
      const second = r.lines[1];
      assert.ok(
        !second || second.mate === null || second.mate <= 0 || second.mate > v.mateIn,
        `${bookKey}:${id} ${v.fen}: another first move mates as fast`,
      );
    }
  } finally {
    await engine.stop();
  }
});

test('no position starts two items of the library', () => {
  const seen = new Map<string, string>();
  const repeated: string[] = [];
  for (const p of PUBLISHED) {
    if (p.item.initialFen === gameStart) continue;
    const key = p.item.initialFen.split(' ').slice(0, 2).join(' ');
    const other = seen.get(key);
    if (other) repeated.push(`${p.owner}:${p.id} = ${other}`);
    else seen.set(key, `${p.owner}:${p.id}`);
  }
  assert.deepEqual(repeated, []);
});

// ---------------------------------------------------------------------------
// Comments and their translations

function proseOf(node: unknown, out = new Set<string>()): Set<string> {
  if (Array.isArray(node)) for (const n of node) proseOf(n, out);
  else if (node && typeof node === 'object') {
    for (const [k, v] of Object.entries(node)) {
      if (['comment', 'description', 'note', 'blackNote'].includes(k) && typeof v === 'string') out.add(v);
      else proseOf(v, out);
    }
  }
  return out;
}

function overlayOf(bookKey: string, locale: string): Record<string, string> {
  const file = path.join(CONTENT, 'data', bookDataDir(bookKey), `comments.${locale}.json`);
  return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, 'utf8')) : {};
}

test('every comment a reader shows has its Vietnamese and English translation, but the one left out on purpose', () => {
  const withoutVi = new Set(SAMPLES.flatMap((s) => s.withoutVi ?? []));
  assert.equal(withoutVi.size, 1);
  const missing: string[] = [];
  let deliberate = 0;
  for (const p of PUBLISHED.filter((x) => !x.owner.startsWith('xqipu:'))) {
    const overlays = { vi: overlayOf(p.owner, 'vi'), en: overlayOf(p.owner, 'en') };
    for (const text of proseOf(p.item)) {
      // What the Chinese reader shows once the cleaners are through; nothing means nothing to translate.
      if (!localizedProse('zh', text, {})) continue;
      for (const locale of ['vi', 'en'] as const) {
        const shown = localizedProse(locale, text, overlays[locale]);
        if (shown) continue;
        if (locale === 'vi' && withoutVi.has(text)) deliberate++;
        else missing.push(`${p.owner}:${p.id} ${locale}: ${text}`);
      }
    }
  }
  assert.deepEqual(missing, []);
  assert.equal(deliberate, 1, 'the untranslated comment is still published');
});

// ---------------------------------------------------------------------------
// The enciphered tree

function filesUnder(dir: string): string[] {
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? filesUnder(p).map((f) => `${e.name}/${f}`) : [e.name];
  });
}

/** Every path the registry names for the published items: items, comment files, narration clips. */
async function expectedTree(): Promise<string[]> {
  const paths = new Set<string>();
  for (const p of PUBLISHED) {
    if (p.owner.startsWith('xqipu:')) {
      const [, slug, session] = p.owner.split(':');
      paths.add(`data/${xqipuEncPath(slug!, Number(session), p.id)}`);
      continue;
    }
    paths.add(`data/${itemEncPath(p.owner, p.id)}`);
    for (const locale of ['vi', 'en']) {
      if (Object.keys(overlayOf(p.owner, locale)).length) paths.add(`data/${commentOverlayEncPath(p.owner, locale)}`);
    }
    if (supportsCommentTts(p.owner)) {
      const vi = overlayOf(p.owner, 'vi');
      for (const text of proseOf(p.item)) {
        if (localizedProse('vi', text, vi))
          paths.add(`tts/${commentTtsPath(p.owner, 'vi', p.id, await commentTtsHash(text))}`);
      }
    }
  }
  paths.add(`tts/${uiTtsPath('vi', await commentTtsHash('Quay lại biến trước.'))}`);
  return [...paths].sort();
}

test('the tree holds exactly what the registry names, and is the same when built twice apart from the nonces', async (t) => {
  const committed = JSON.parse(fs.readFileSync(path.join(CONTENT, 'tts', 'narration.json'), 'utf8'));
  assert.deepEqual(committed, narrationEntries(), 'content/tts/narration.json is up to date (content-gen narration)');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'library-tree-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const a = path.join(dir, 'a');
  const b = path.join(dir, 'b');
  await publishContent({ sources: [CONTENT], out: a, keyHex: KEY_HEX });
  await publishContent({ sources: [CONTENT], out: b, keyHex: KEY_HEX });
  const files = filesUnder(a).sort();
  assert.deepEqual(files, await expectedTree());
  assert.deepEqual(filesUnder(b).sort(), files);
  const key = dataKeyFromHex(KEY_HEX);
  for (const f of files) {
    const x = fs.readFileSync(path.join(a, f));
    const y = fs.readFileSync(path.join(b, f));
    if (f.startsWith('tts/')) {
      assert.ok(x.equals(y), `${f} is the same clip`);
      assert.equal(x.subarray(0, 4).toString('latin1'), 'RIFF');
    } else {
      assert.equal(
        plaintextToText(decryptEnvelope(new Uint8Array(x), key)),
        plaintextToText(decryptEnvelope(new Uint8Array(y), key)),
        f,
      );
      assert.ok(!x.subarray(4, 16).equals(y.subarray(4, 16)), `${f}: a fresh nonce each build`);
    }
  }
});
