// Filling the whole library: every item of the puzzle books, the opening books
// and the classical manuals, and the first chapter of every session of the
// opening collection. Each item is made on its own from a seed that names its
// book and id, so the library is the same whichever engine makes an item and
// in whatever order; an item whose file exists is left alone, so a run that
// stops resumes where it stopped. Items go to a few engines at once, and each
// finished chapter (or session) is committed on its own.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { getBookIndex, type BookIndex } from '../../web/content/bookRegistry';
import {
  XQIPU_ITEMS_PER_CHAPTER,
  getXqipuBookSessions,
  getXqipuOpenings,
  xqipuCatalogItemTitle,
  xqipuChapterTitleRaw,
} from '../../web/content/xqipuData';
import type { Board, Side } from '../../web/xiangqi/board';
import { boardToFen } from '../../web/xiangqi/fen';
import { Engine } from './engine';
import { narrationEntries } from './narration';
import {
  PUZZLE_BOOKS,
  puzzleItem,
  randomPlacement,
  verifyPuzzle,
  ENDGAME_WALK_MAX,
  WALK_MAX,
  walkCandidates,
  walkDepth,
  type BookPlan,
  type PublishedPuzzle,
  type Puzzle,
} from './puzzles';
import { Rng } from './random';
import {
  BOOK_PLAY,
  gameItem,
  MIDDLEGAME_PIECES,
  middlegameCandidates,
  OPENING_MOVES,
  pieceCount,
  selfPlay,
} from './selfplay';
import {
  addTexts,
  itemFile,
  readJson,
  REPO,
  ROOTS,
  booksWithTexts,
  stemOf,
  writeCommentOverlays,
  writeItem,
  writeJson,
  writeTitles,
  xqipuFile,
} from './store';
import { ALL_SWING_TEXTS } from './texts';

// ---------------------------------------------------------------------------
// The openings the books are about

const CENTRAL_CANNON = ['h2e2'];
const SCREEN_HORSES = ['h2e2', 'h9g7', 'h0g2', 'b9c7'];
const SAME_CANNONS = ['h2e2', 'h7e7'];
const OPPOSITE_CANNONS = ['h2e2', 'b7e7'];
const REVERSE_PALACE_HORSE = ['h2e2', 'b9c7', 'h0g2', 'h7f7', 'i0h0', 'h9g7'];
const SINGLE_LIFTED_HORSE = ['h2e2', 'h9g7', 'h0g2', 'b9a7'];

/** Standard set-ups, one per chapter in turn. */
const STANDARD_LINES: readonly string[][] = [
  SCREEN_HORSES,
  SAME_CANNONS,
  OPPOSITE_CANNONS,
  REVERSE_PALACE_HORSE,
  SINGLE_LIFTED_HORSE,
  ['g0e2', 'h7e7'],
  ['h0g2', 'h9g7'],
  ['c3c4', 'g6g5'],
  ['h2d2', 'h9g7'],
  ['h2f2', 'h9g7'],
];

/** Sharp lines where one side runs into trouble early: the rook crossing the river, cannons on the centre file. */
const SHARP_LINES: readonly string[][] = [
  ['h2e2', 'h9g7', 'h0g2', 'b9c7', 'i0h0', 'i9h9', 'h0h6'],
  ['h2e2', 'h7e7', 'h0g2', 'h9g7', 'i0h0', 'i9i8', 'h0h6'],
  ['h2e2', 'b7e7', 'h0g2', 'b9c7', 'i0h0', 'a9b9'],
  ['h2e2', 'h9g7', 'h0g2', 'i9h9', 'i0h0', 'b9c7', 'h0h4'],
  ['c3c4', 'h7e7', 'h2e2', 'h9g7'],
];

/** Openings seldom played, one per chapter in turn. */
const UNUSUAL_LINES: readonly string[][] = [
  ['g3g4'],
  ['b0a2'],
  ['f0e1'],
  ['b2c2'],
  ['h2g2'],
  ['e3e4'],
  ['c0e2', 'b9c7'],
  ['b2e2', 'h7e7'],
];

/**
 * The defining moves of each opening book and classical manual, read from its
 * title; books that cover many openings take them in turn by chapter (or by
 * item when the book is one chapter).
 */
export const BOOK_OPENINGS: Readonly<Record<string, readonly (readonly string[])[]>> = {
  // 反宫马专集, 象棋兵法·反宫马: the reverse palace horse against the central cannon.
  'fan-gong-ma-zhuan-ji': [REVERSE_PALACE_HORSE],
  'xiang-qi-bing-fa-fan-gong-ma': [REVERSE_PALACE_HORSE],
  // 象棋兵法·屏风马: the screen horses.
  'xiang-qi-bing-fa-ping-feng-ma': [SCREEN_HORSES],
  // 顺炮: both cannons to the centre from the same side.
  'xiang-qi-bing-fa-shun-pao': [SAME_CANNONS],
  'xian-dai-shun-pao-xin-bian': [[...SAME_CANNONS, 'h0g2', 'h9g7']],
  // 列炮, 列手炮, 列炮纵横谈: the cannons to the centre from opposite sides.
  'xiang-qi-bing-fa-lie-pao': [OPPOSITE_CANNONS],
  'lie-shou-pao-bu-ju': [OPPOSITE_CANNONS],
  'lie-pao-zong-heng-tan': [[...OPPOSITE_CANNONS, 'h0g2', 'b9c7']],
  // 象棋兵法·单提马: one horse lifted to the edge.
  'xiang-qi-bing-fa-dan-ti-ma': [SINGLE_LIFTED_HORSE],
  // 马炮争雄: the horse opening met by the central cannon.
  'ma-pao-zheng-xiong': [['h0g2', 'h7e7']],
  // 布局定式: the standard set-ups; 布局骗着 and 布局陷阱: sharp lines; 布局异形: rare first moves.
  'bu-ju-ding-shi': STANDARD_LINES,
  'bu-ju-pian-zhao': SHARP_LINES,
  'bu-ju-xian-jing': [...SHARP_LINES].reverse(),
  'bu-ju-yi-xing': UNUSUAL_LINES,
  // The classical manuals open with the central cannon (当头炮) against each defence they teach.
  vkr: [SCREEN_HORSES],
  'qtb:1': [SAME_CANNONS],
  'qtb:2': [OPPOSITE_CANNONS],
  'qtb:3': [SCREEN_HORSES],
  'qtb:4': [['h2e2', 'b9c7']],
  'qtb:5-6': [CENTRAL_CANNON, SAME_CANNONS, OPPOSITE_CANNONS, SCREEN_HORSES],
  'bai-ju-xiang-qi-pu': [CENTRAL_CANNON, SAME_CANNONS, OPPOSITE_CANNONS, SCREEN_HORSES, ['g0e2'], ['c3c4'], ['h0g2']],
};

/** The opening an item of a book is played from. */
export function openingOf(bookKey: string, index: BookIndex, id: number): readonly string[] {
  const lines = BOOK_OPENINGS[bookKey];
  if (!lines?.length) throw new Error(`no opening for ${bookKey}`);
  const chapter = index.groups.findIndex((g) => g.itemIds.includes(id));
  const turn = index.groups.length > 1 ? chapter : index.groups[0]!.itemIds.indexOf(id);
  return lines[Math.max(0, turn) % lines.length]!;
}

// ---------------------------------------------------------------------------
// Puzzles: difficulty by chapter

/**
 * The mate length a chapter asks for: the book's range spread over its
 * chapters, short mates first, up to the book's longest chapter length.
 */
export function mateBand(
  plan: Pick<BookPlan, 'minN' | 'maxN' | 'chapterMaxN'>,
  chapter: number,
  chapters: number,
): number {
  const span = plan.maxN - plan.minN + 1;
  const n = plan.minN + Math.min(span - 1, Math.floor((chapter * span) / Math.max(1, chapters)));
  return Math.min(n, plan.chapterMaxN ?? n);
}

type Candidate = { board: Board; side: Side };

/** A position as the library tells positions apart: the board and the side to move. */
export function positionKey(fen: string): string {
  return fen.split(' ').slice(0, 2).join(' ');
}

/** Every position already published as an item's start, keyed by board and side to move. */
export function publishedPositions(root = ROOTS.content): Set<string> {
  const out = new Set<string>();
  const walk = (dir: string): void => {
    if (!fs.existsSync(dir)) return;
    for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
      const p = path.join(dir, e.name);
      if (e.isDirectory()) walk(p);
      else if (/^(bai|cuc)-\d+\.json$/.test(e.name)) {
        const fen = (JSON.parse(fs.readFileSync(p, 'utf8')) as { initialFen?: string }).initialFen;
        if (fen) out.add(positionKey(fen));
      }
    }
  };
  walk(path.join(root, 'data'));
  return out;
}

const PUZZLE_ATTEMPTS = 6000;
/**
 * How many candidate streams an item may draw on. A stream is a pure function
 * of its seed, so an item whose first stream holds no puzzle (a middlegame
 * whose self-played games never reach a unique mate of its length) fails on
 * every run; the next stream gives it fresh games while every item already
 * made keeps the puzzle its first stream gave.
 */
export const PUZZLE_STREAMS = 3;

/** The seed of an item's candidate stream `stream` (1 is the item's own seed). */
export function streamSeed(itemSeed: string, stream: number): string {
  return stream === 1 ? itemSeed : `${itemSeed}:${stream}`;
}

/**
 * One puzzle for item `id` of a book: candidates from the item's own seed
 * until one is verified at the chapter's mate length (see chapterBand) and
 * stands nowhere else in the library, then from its further streams. Null
 * when every stream runs out.
 */
export async function makePuzzle(
  engine: Engine,
  plan: BookPlan,
  id: number,
  seed: string,
  taken: Set<string>,
): Promise<PublishedPuzzle | null> {
  const index = getBookIndex(plan.key);
  const chapter = index.groups.findIndex((g) => g.itemIds.includes(id));
  const n = mateBand(plan, chapter, index.groups.length);
  const seen = new Set<string>();
  for (let stream = 1; stream <= PUZZLE_STREAMS; stream++) {
    const source = candidateStream(engine, plan, streamSeed(`${seed}:${plan.key}:${id}`, stream), n);
    try {
      for (let attempts = 0; attempts < PUZZLE_ATTEMPTS; attempts++) {
        const next = await source.next(false);
        if (next.done) break;
        const { board, side } = next.value;
        const p0 = await fromCandidate(engine, plan, board, side, n, seen, taken);
        if (p0) {
          taken.add(positionKey(p0.fen));
          return puzzleItem(p0, plan, id);
        }
      }
    } finally {
      await source.return();
    }
  }
  return null;
}

/** The candidates one seed gives a book: self-played middlegames, or random placements. */
function candidateStream(
  engine: Engine,
  plan: BookPlan,
  seed: string,
  n: number,
): AsyncGenerator<Candidate, void, boolean | undefined> {
  if (plan.kind === 'middle') {
    return middlegameCandidates(engine, seed, plan.key, [], { index: 0, of: 1 }, n + WALK_MAX, {
      ...BOOK_PLAY,
      swingNotes: 0,
    });
  }
  const rng = new Rng(seed);
  return (async function* () {
    for (;;) {
      const board = randomPlacement(rng, plan);
      if (board) yield { board, side: 'red' as Side };
    }
  })();
}

/**
 * The first mate length from which an endgame chapter also takes mates one
 * move shorter. Few positions down a long mate's line hold a unique first
 * move at one exact length; taking the next position of the same line as
 * well makes such a chapter several times faster, and the chapters still
 * grow: each takes its own length and the one before.
 */
export const BAND_FROM = 7;

/** The mate lengths a chapter asking for mates in `n` takes: `n`, and one move less in the late endgame chapters. */
export function chapterBand(plan: Pick<BookPlan, 'kind'>, n: number): { lowest: number; n: number } {
  return { lowest: plan.kind === 'endgame' && n >= BAND_FROM ? n - 1 : n, n };
}

/**
 * A verified puzzle from one candidate, or null. A mating pattern is checked
 * as it stands; an endgame placement or a won game's position is followed
 * down its winning line to the chapter's mate length (a middlegame still
 * holding a middlegame's pieces), and each position the line offers in the
 * chapter's band is tried in turn until one holds.
 */
export async function fromCandidate(
  engine: Engine,
  plan: BookPlan,
  board: Board,
  side: Side,
  n: number,
  seen: Set<string>,
  taken: Set<string>,
): Promise<Puzzle | null> {
  const { lowest } = chapterBand(plan, n);
  const banded: BookPlan = { ...plan, minN: lowest, maxN: n };
  if (plan.kind === 'mate') return verifyCandidate(engine, board, side, banded, seen, taken);
  const walk = walkCandidates(engine, board, side, n, {
    lowest,
    depth: walkDepth(n, plan.kind),
    above: plan.kind === 'endgame' ? ENDGAME_WALK_MAX : WALK_MAX,
  });
  for await (const start of walk) {
    if (plan.kind === 'middle' && pieceCount(start) < MIDDLEGAME_PIECES) return null;
    const p = await verifyCandidate(engine, start, side, banded, seen, taken, true);
    if (p) return p;
  }
  return null;
}

async function verifyCandidate(
  engine: Engine,
  board: Board,
  side: Side,
  plan: BookPlan,
  seen: Set<string>,
  taken: Set<string>,
  measured = false,
) {
  const key = positionKey(boardToFen(board, side));
  if (seen.has(key) || taken.has(key)) return null;
  seen.add(key);
  return verifyPuzzle(
    engine,
    board,
    side,
    plan,
    plan.kind === 'endgame' ? 14 : 10,
    measured && plan.kind === 'endgame',
  );
}

/** Writes verified puzzles: items, texts, titles and the verification record. */
export function savePuzzles(bookKey: string, puzzles: PublishedPuzzle[]): void {
  const titles: Record<number, unknown> = {};
  const verification: Record<string, unknown> = {};
  for (const p of puzzles) {
    writeItem(bookKey, p.item);
    addTexts(bookKey, p.texts.values());
    const t = p.title;
    titles[p.item.id] = {
      vi: t.vi,
      zh: t.zh,
      'zh-Hant': t['zh-Hant'],
      en: t.en,
      ...(t.subtitle ? { subtitle: t.subtitle } : {}),
    };
    verification[p.item.id] = p.verification;
  }
  const vfile = path.join(ROOTS.content, 'verification', `${stemOf(bookKey)}.json`);
  const old = readJson<{ items: Record<string, unknown> }>(vfile, { items: {} });
  const items = { ...old.items, ...verification };
  writeJson(vfile, {
    bookKey,
    items: Object.fromEntries(Object.entries(items).sort(([a], [b]) => Number(a) - Number(b))),
  });
  writeTitles('puzzles', new Map([[bookKey, titles]]));
}

// ---------------------------------------------------------------------------
// The work, in the order players meet it

interface Task {
  label: string;
  file: string;
  run(engine: Engine): Promise<boolean>;
}

interface Unit {
  label: string;
  tasks: Task[];
}

type Stream = { name: string; weight: number; units: Unit[] };

export const DEFAULT_SEED = 'corvessa-library-1';

function puzzleTask(
  plan: BookPlan,
  id: number,
  seed: string,
  taken: Set<string>,
  publish: (bookKey: string, p: PublishedPuzzle) => void,
): Task {
  return {
    label: `${plan.key} #${id}`,
    file: itemFile(plan.key, id),
    async run(engine) {
      const p = await makePuzzle(engine, plan, id, seed, taken);
      if (p) publish(plan.key, p);
      return !!p;
    },
  };
}

function gameTask(bookKey: string, index: BookIndex, id: number, seed: string): Task {
  const title = index.items.find((i) => i.id === id)?.title ?? `#${id}`;
  const chapterTitle = index.groups.find((g) => g.itemIds.includes(id))?.title ?? '';
  return {
    label: `${bookKey} #${id}`,
    file: itemFile(bookKey, id),
    async run(engine) {
      const game = await selfPlay(engine, openingOf(bookKey, index, id), `${seed}:${bookKey}:${id}`, BOOK_PLAY);
      const item = gameItem(game, id, title, chapterTitle);
      const notes = new Set(game.halves.map((h) => h.note).filter(Boolean));
      if (notes.size)
        addTexts(
          bookKey,
          ALL_SWING_TEXTS.filter((t) => notes.has(t.zh)),
        );
      writeItem(bookKey, item);
      return true;
    },
  };
}

function sessionTask(slug: string, session: number, id: number, seed: string): Task {
  return {
    label: `${slug} s${session} #${id}`,
    file: xqipuFile(slug, session, id),
    async run(engine) {
      const game = await selfPlay(engine, OPENING_MOVES[slug]!, `${seed}:xqipu:${slug}:${session}:${id}`, {
        ...BOOK_PLAY,
        swingNotes: 0,
      });
      writeJson(xqipuFile(slug, session, id), gameItem(game, id, xqipuCatalogItemTitle(id), xqipuChapterTitleRaw(1)));
      return true;
    },
  };
}

/** Puzzle books, each filled chapter by chapter; earlier here goes first when the shares are even. */
export const PUZZLE_ORDER = [
  'sat-pha:sha-zhao-da-quan',
  'sat-pha:lien-tuong-sat',
  'shi-qing-ya-qu',
  'sat-pha:qi-zi-gong-sha',
  'shi-yong-can-ju-1',
  'zhong-ju-miao-shou-300',
  'jing-qiao-shi-yong-100',
  'shi-yong-can-ju-2',
  'wu-guan-jun-zhong-ju',
  'jian-yi-sheng-shi',
  'shi-yong-can-ju-3',
];

/** Opening books and manuals in the order their chapters are filled within a round. */
export const GAME_ORDER = [
  'bu-ju-ding-shi',
  'vkr',
  'qtb:1',
  'xiang-qi-bing-fa-ping-feng-ma',
  'fan-gong-ma-zhuan-ji',
  'bai-ju-xiang-qi-pu',
  'xiang-qi-bing-fa-shun-pao',
  'bu-ju-xian-jing',
  'bu-ju-pian-zhao',
  'bu-ju-yi-xing',
  'qtb:2',
  'qtb:3',
  'qtb:4',
  'qtb:5-6',
  'xian-dai-shun-pao-xin-bian',
  'lie-shou-pao-bu-ju',
  'xiang-qi-bing-fa-lie-pao',
  'xiang-qi-bing-fa-fan-gong-ma',
  'xiang-qi-bing-fa-dan-ti-ma',
  'lie-pao-zong-heng-tan',
  'ma-pao-zheng-xiong',
];

/** Chapters cut to at most `size` items, so long one-chapter books are committed in steps. */
function chunks(ids: number[], size: number): number[][] {
  const out: number[][] = [];
  for (let i = 0; i < ids.length; i += size) out.push(ids.slice(i, i + size));
  return out;
}

/** Units round by round: the first chapter of every book, then the second, ... */
function roundRobin(books: string[], unitsOf: (book: string) => Unit[]): Unit[] {
  const per = books.map(unitsOf);
  const out: Unit[] = [];
  for (let r = 0; per.some((u) => r < u.length); r++) for (const u of per) if (r < u.length) out.push(u[r]!);
  return out;
}

export function plannedStreams(
  seed: string,
  publish: (bookKey: string, p: PublishedPuzzle) => void,
  taken: Set<string>,
  only?: Set<string>,
): Stream[] {
  const want = (k: string) => !only || only.has(k);
  // Each puzzle book is a stream of its own, so the engines' time is shared
  // between the books: a book whose late chapters take minutes an item (long
  // endgame mates) does not hold back the books that make one in seconds.
  const puzzleBooks = PUZZLE_ORDER.filter(want);
  const puzzleStreams = puzzleBooks.map((key): Stream => {
    const plan = PUZZLE_BOOKS.find((b) => b.key === key)!;
    const units = getBookIndex(key).groups.flatMap((g, c) =>
      chunks(g.itemIds, 50).map((ids, k) => ({
        label: `${key} chapter ${c + 1}${k ? ` batch ${k + 1}` : ''}`,
        tasks: ids.map((id) => puzzleTask(plan, id, seed, taken, publish)),
      })),
    );
    return { name: key, weight: 2 / puzzleBooks.length, units };
  });
  const gameUnits = roundRobin(GAME_ORDER.filter(want), (key) => {
    const index = getBookIndex(key);
    return index.groups.flatMap((g, c) =>
      chunks(g.itemIds, 25).map((ids, k) => ({
        label: `${key} ${index.groups.length > 1 ? `chapter ${c + 1}` : 'games'}${k ? ` batch ${k + 1}` : ''}`,
        tasks: ids.map((id) => gameTask(key, index, id, seed)),
      })),
    );
  });
  // Sessions by the number: session 2 of every opening, then 3, ...; the busiest openings first within a round.
  const openings = getXqipuOpenings()
    .openings.filter((o) => want(o.slug))
    .sort((a, b) => b.totalGames - a.totalGames);
  const sessionUnits = roundRobin(
    openings.map((o) => o.slug),
    (slug) => {
      // A session may list fewer games than a chapter, or none.
      return getXqipuBookSessions(slug)!.sessions.map((s) => ({
        label: `${slug} session ${s.session}, first chapter`,
        tasks: Array.from({ length: Math.min(XQIPU_ITEMS_PER_CHAPTER, s.totalGames) }, (_, i) =>
          sessionTask(slug, s.session, i + 1, seed),
        ),
      }));
    },
  );
  return [
    ...puzzleStreams,
    { name: 'sessions', weight: 1, units: sessionUnits },
    { name: 'books', weight: 1, units: gameUnits },
  ];
}

// ---------------------------------------------------------------------------
// Committing

const COMMITTED = ['content', 'tools/book-index/titles', 'web/content/generated'];

/** Brings the derived files up to date (overlays, narration list, book indexes) and commits the content. */
function commitContent(message: string, commit: boolean): void {
  writeCommentOverlays(booksWithTexts());
  writeJson(path.join(ROOTS.content, 'tts', 'narration.json'), narrationEntries());
  if (!commit) return;
  execFileSync('node', [path.join(REPO, 'tools', 'book-index', 'gen-book-index.mjs')], {
    cwd: REPO,
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const git = (...args: string[]) =>
    execFileSync('git', args, { cwd: REPO, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
  for (let tries = 0; ; tries++) {
    try {
      git('add', '--', ...COMMITTED);
      if (!git('diff', '--cached', '--name-only', '--', ...COMMITTED).trim()) return;
      git('commit', '-q', '-m', message, '--', ...COMMITTED);
      process.stderr.write(`committed: ${message}\n`);
      return;
    } catch (e) {
      // Another git command holds the index for a moment: try again.
      if (tries >= 10) throw e;
      execFileSync('sleep', ['3']);
    }
  }
}

// ---------------------------------------------------------------------------
// The run

export interface FillOptions {
  seed: string;
  jobs: number;
  /** Stop taking new items after this time (ms since the epoch). */
  until: number;
  commit: boolean;
  only?: Set<string>;
  /** Take at most this many items (a trial run). */
  max?: number;
}

export async function fill(opts: FillOptions): Promise<void> {
  const taken = publishedPositions();
  const streams = plannedStreams(opts.seed, (bookKey, p) => savePuzzles(bookKey, [p]), taken, opts.only);
  const spent = new Map(streams.map((s) => [s.name, 0]));
  const pending = streams.map((s) => ({ ...s, unit: 0, task: 0 }));
  const left = new Map<Unit, number>();
  const stats = new Map<string, { made: number; failed: number; ms: number }>();
  const started = performance.now();

  let handed = 0;
  const nextTask = (): { stream: (typeof pending)[number]; unit: Unit; task: Task } | null => {
    for (;;) {
      const open = pending.filter((s) => s.unit < s.units.length);
      if (!open.length || Date.now() >= opts.until || handed >= (opts.max ?? Number.POSITIVE_INFINITY)) return null;
      const s = open.reduce((a, b) => (spent.get(a.name)! / a.weight <= spent.get(b.name)! / b.weight ? a : b));
      const unit = s.units[s.unit]!;
      if (!left.has(unit)) left.set(unit, unit.tasks.filter((t) => !fs.existsSync(t.file)).length);
      const task = unit.tasks[s.task];
      if (!task) {
        s.unit++;
        s.task = 0;
        continue;
      }
      s.task++;
      if (fs.existsSync(task.file)) continue;
      handed++;
      return { stream: s, unit, task };
    }
  };

  const worker = async (): Promise<void> => {
    let engine = await Engine.start();
    try {
      for (let next = nextTask(); next; next = nextTask()) {
        const t0 = performance.now();
        let ok = false;
        try {
          ok = await next.task.run(engine);
        } catch (e) {
          process.stderr.write(`  ${next.task.label}: ${e instanceof Error ? e.message : String(e)}\n`);
          await engine.stop().catch(() => undefined);
          engine = await Engine.start();
        }
        const ms = performance.now() - t0;
        spent.set(next.stream.name, spent.get(next.stream.name)! + ms);
        const book = next.task.label.replace(/ (s\d+ )?#\d+$/, '');
        const st = stats.get(book) ?? { made: 0, failed: 0, ms: 0 };
        if (ok) st.made++;
        else st.failed++;
        st.ms += ms;
        stats.set(book, st);
        process.stderr.write(
          `  ${next.task.label}: ${ok ? 'made' : 'no puzzle found'} in ${(ms / 1000).toFixed(1)} s\n`,
        );
        const n = left.get(next.unit)! - 1;
        left.set(next.unit, n);
        if (n === 0) commitContent(`Library content: ${next.unit.label}`, opts.commit);
      }
    } finally {
      await engine.stop();
    }
  };
  await Promise.all(Array.from({ length: opts.jobs }, worker));
  commitContent('Library content: the items made before the run stopped', opts.commit);
  const minutes = (performance.now() - started) / 60000;
  for (const [book, s] of [...stats].sort()) {
    // Each engine runs on one thread: items per minute of one engine are items per minute per core.
    const perCore = s.made / (s.ms / 60000);
    console.log(
      `${book}: ${s.made} made, ${s.failed} not found, ${(s.ms / 1000 / Math.max(1, s.made + s.failed)).toFixed(1)} s each, ${perCore.toFixed(2)} per minute per core`,
    );
  }
  console.log(`run: ${minutes.toFixed(1)} min with ${opts.jobs} engines`);
}
