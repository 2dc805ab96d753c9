// Command line of the content generators; run with --help.
import fs from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { getBookIndex } from '../../web/content/bookRegistry';
import {
  XQIPU_ITEMS_PER_CHAPTER,
  xqipuCatalogItemTitle,
  xqipuChapterOfId,
  xqipuChapterTitleRaw,
} from '../../web/content/xqipuData';
import type { Board, Side } from '../../web/xiangqi/board';
import type { Cuc } from '../../web/xiangqi/cuc';
import { boardToFen } from '../../web/xiangqi/fen';
import { Engine } from './engine';
import {
  PUZZLE_BOOKS,
  puzzleItem,
  randomPlacement,
  verifyPuzzle,
  type BookPlan,
  type PublishedPuzzle,
  type Puzzle,
} from './puzzles';
import { Rng } from './random';
import { narrationEntries } from './narration';
import { buildSamples } from './samples';
import { gameItem, middlegameCandidates, OPENING_MOVES, selfPlay } from './selfplay';
import {
  addTexts,
  booksWithTexts,
  ROOTS,
  writeCommentOverlays,
  writeItem,
  writeJson,
  writeTitles,
  setRoot,
  xqipuFile,
} from './store';
import { DEFAULT_SEED, fill, savePuzzles } from './fill';

function usage(): string {
  return `content-gen: makes the library's own content (plaintext, under content/).

Usage:
  content-gen puzzles [--books K1,K2] [--count N] [--seed S] [--jobs J] [--attempts A]
      Finds positions with a forced mate for the books of mating patterns,
      endgames and middlegames, confirms each with the engine (the project's
      engine wrapper) and writes them as items 1.. of the book's first
      chapter (--count caps how many per book; default the whole chapter).
      Middlegame books take their positions from self-played games (run
      "openings" first or give --games). Writes items, comment texts and
      overlays, titles (tools/book-index/titles/puzzles.json) and the
      verification record (content/verification/<book>.json).
      Prints verified puzzles per minute and the numbers per book.
  content-gen openings [--games N] [--openings S1,S2] [--seed S] [--jobs J]
      Self-plays the first N games (default one chapter, 12) of session 1 of
      each of the nine openings, from the opening's defining moves, varied
      among moves the engine rates nearly equal, each to a result.
  content-gen fill [--jobs J] [--until HH:MM] [--only K1,K2] [--max N] [--seed S] [--no-commit]
      Fills the whole library: every item of the puzzle books (difficulty by
      chapter, short mates first), every game of the opening books and the
      classical manuals (self-played from the opening each title names), and
      the first chapter of every session of the opening collection. Each item
      comes from its own seed (book and id), so the result does not depend on
      the order or the engine that made it; items already on disk are kept,
      so a stopped run resumes. J engines (default 3) share the work; each
      finished chapter or session is committed (derived files brought up to
      date first). --until stops taking new items at that UTC time, then
      commits what is made. --only limits it to the named books or openings;
      --max to N items (a trial). Prints items per minute per core by book.
  content-gen samples
      Writes the hand-written sample items (one per shape the reader shows),
      their texts, titles (tools/book-index/titles/samples.json) and the list
      content/samples.json.
  content-gen narration
      Lists the narration clips (content/tts/narration.json): every comment
      with a Vietnamese translation in the books the reader narrates, and the
      interface phrase; the content tool speaks them with espeak-ng and sox.
  content-gen overlays
      Rewrites every book's comment overlays from content/texts/.

Every command takes --root DIR to write there instead of content/ (titles
then go to DIR/titles): a trial run that leaves the library alone.
Everything is deterministic under --seed (default ${DEFAULT_SEED}): the
engine searches to fixed depths from a cleared hash on one thread.
Books: ${PUZZLE_BOOKS.map((b) => b.key).join(', ')}.`;
}

function option(args: string[], name: string): string | undefined {
  const i = args.indexOf(name);
  if (i < 0) return undefined;
  const v = args[i + 1];
  if (v === undefined) throw new Error(`${name} needs a value`);
  args.splice(i, 2);
  return v;
}

/** The ids a generator fills: the first chapter in reading order, at most `count`, minus reserved ones. */
export function firstChapterIds(bookKey: string, count: number, reserved: ReadonlySet<number> = new Set()): number[] {
  const group = getBookIndex(bookKey).groups[0];
  return (group?.itemIds ?? []).filter((id) => !reserved.has(id)).slice(0, count);
}

/** Ids taken by the hand-written samples, which the generators leave alone. */
export const SAMPLE_IDS: Readonly<Record<string, readonly number[]>> = {
  'sat-pha:sha-zhao-da-quan': [9],
  'zhong-ju-miao-shou-300': [2],
  'wu-guan-jun-zhong-ju': [2],
};

type Stats = { book: string; published: number; attempts: number; ms: number };

/** The opening collection's published games, in a fixed order. */
function publishedGames(): Cuc[] {
  const root = path.join(ROOTS.content, 'data', 'xqipu');
  if (!fs.existsSync(root)) return [];
  const files: string[] = [];
  for (const slug of fs.readdirSync(root).sort())
    for (const s of fs.readdirSync(path.join(root, slug)).sort())
      for (const f of fs.readdirSync(path.join(root, slug, s)).sort()) files.push(path.join(root, slug, s, f));
  return files.map((f) => JSON.parse(fs.readFileSync(f, 'utf8')) as Cuc);
}

/** The middlegame books take alternate games. */
function middleShare(bookKey: string): { index: number; of: number } {
  const middle = PUZZLE_BOOKS.filter((b) => b.kind === 'middle').map((b) => b.key);
  return { index: Math.max(0, middle.indexOf(bookKey)), of: middle.length };
}

type Candidate = { board: Board; side: Side };
type Candidates = AsyncGenerator<Candidate, void, boolean | undefined>;

/** Random placements under the setup rules, red to move. */
async function* placements(plan: BookPlan, rng: Rng): Candidates {
  for (;;) {
    const board = randomPlacement(rng, plan);
    if (board) yield { board, side: 'red' };
  }
}

async function fillBook(
  plan: BookPlan,
  ids: number[],
  seed: string,
  maxAttempts: number,
): Promise<{ published: PublishedPuzzle[]; stats: Stats }> {
  const engine = await Engine.start();
  const started = performance.now();
  const source: Candidates =
    plan.kind === 'middle'
      ? middlegameCandidates(engine, seed, plan.key, publishedGames(), middleShare(plan.key), plan.maxN)
      : placements(plan, new Rng(`${seed}:${plan.key}`));
  const seen = new Set<string>();
  const found: Puzzle[] = [];
  let attempts = 0;
  try {
    let taken = false;
    while (found.length < ids.length && attempts < maxAttempts) {
      const next = await source.next(taken);
      taken = false;
      if (next.done) break;
      const cand = next.value;
      attempts++;
      const key = boardToFen(cand.board, cand.side);
      if (seen.has(key)) continue;
      seen.add(key);
      const screenDepth = plan.kind === 'endgame' ? 14 : 10;
      const p = await verifyPuzzle(engine, cand.board, cand.side, plan, screenDepth);
      if (p) {
        taken = true;
        found.push(p);
        process.stderr.write(`  ${plan.key}: ${found.length}/${ids.length} (mate in ${p.mateIn}, ${attempts} tried)\n`);
      }
    }
  } finally {
    await source.return();
    await engine.stop();
  }
  // Easier puzzles first: a chapter reads from short mates to long ones.
  const ordered = found
    .map((p, i) => ({ p, i }))
    .sort((a, b) => a.p.mateIn - b.p.mateIn || a.i - b.i)
    .map(({ p }) => p);
  const published = ordered.map((p, k) => puzzleItem(p, plan, ids[k]!));
  return {
    published,
    stats: { book: plan.key, published: published.length, attempts, ms: performance.now() - started },
  };
}

async function pool<T, R>(items: T[], jobs: number, work: (item: T) => Promise<R>): Promise<R[]> {
  const out: R[] = new Array(items.length);
  let next = 0;
  await Promise.all(
    Array.from({ length: Math.max(1, Math.min(jobs, items.length)) }, async () => {
      while (next < items.length) {
        const i = next++;
        out[i] = await work(items[i]!);
      }
    }),
  );
  return out;
}

function publish(bookKey: string, puzzles: PublishedPuzzle[]): void {
  savePuzzles(bookKey, puzzles);
  writeCommentOverlays([bookKey]);
}

async function puzzles(args: string[]): Promise<number> {
  const seed = option(args, '--seed') ?? DEFAULT_SEED;
  const books =
    option(args, '--books')?.split(',') ?? PUZZLE_BOOKS.filter((b) => b.kind !== 'middle').map((b) => b.key);
  const count = Number(option(args, '--count') ?? 1000);
  const jobs = Number(option(args, '--jobs') ?? 2);
  const attempts = Number(option(args, '--attempts') ?? 20000);
  if (args.length) throw new Error(`unknown arguments: ${args.join(' ')}`);
  const plans = books.map((k) => {
    const p = PUZZLE_BOOKS.find((b) => b.key === k);
    if (!p) throw new Error(`no puzzle plan for ${k}`);
    return p;
  });
  const started = performance.now();
  const results = await pool(plans, jobs, async (plan) => {
    const ids = firstChapterIds(plan.key, count, new Set(SAMPLE_IDS[plan.key] ?? []));
    const r = await fillBook(plan, ids, seed, attempts);
    publish(plan.key, r.published);
    return r.stats;
  });
  const minutes = (performance.now() - started) / 60000;
  const total = results.reduce((n, r) => n + r.published, 0);
  for (const r of results) {
    console.log(`${r.book}: ${r.published} puzzles from ${r.attempts} positions in ${(r.ms / 1000).toFixed(1)} s`);
  }
  console.log(
    `verified puzzles: ${total} in ${(minutes * 60).toFixed(1)} s with ${jobs} engines: ${(total / minutes).toFixed(1)} per minute`,
  );
  return 0;
}

async function openings(args: string[]): Promise<number> {
  const seed = option(args, '--seed') ?? DEFAULT_SEED;
  const games = Number(option(args, '--games') ?? XQIPU_ITEMS_PER_CHAPTER);
  const jobs = Number(option(args, '--jobs') ?? 2);
  const only = option(args, '--openings')?.split(',');
  if (args.length) throw new Error(`unknown arguments: ${args.join(' ')}`);
  const slugs = Object.keys(OPENING_MOVES).filter((s) => !only || only.includes(s));
  const session = 1;
  const started = performance.now();
  const tasks = slugs.flatMap((slug) => Array.from({ length: games }, (_, i) => ({ slug, id: i + 1 })));
  const engines: Engine[] = [];
  try {
    for (let i = 0; i < Math.min(jobs, tasks.length); i++) engines.push(await Engine.start());
    const free = [...engines];
    const results = await pool(tasks, engines.length, async ({ slug, id }) => {
      const engine = free.pop()!;
      try {
        const game = await selfPlay(engine, OPENING_MOVES[slug]!, `${seed}:xqipu:${slug}:${session}:${id}`);
        const item = gameItem(game, id, xqipuCatalogItemTitle(id), xqipuChapterTitleRaw(xqipuChapterOfId(id)));
        writeJson(xqipuFile(slug, session, id), item);
        process.stderr.write(
          `  ${slug} s${session} #${id}: ${game.halves.length} plies, ${game.result} (${game.reason})\n`,
        );
        return game;
      } finally {
        free.push(engine);
      }
    });
    const s = (performance.now() - started) / 1000;
    console.log(`opening games: ${results.length} in ${s.toFixed(1)} s with ${engines.length} engines`);
  } finally {
    for (const e of engines) await e.stop();
  }
  return 0;
}

async function fillCommand(args: string[]): Promise<number> {
  const seed = option(args, '--seed') ?? DEFAULT_SEED;
  const jobs = Number(option(args, '--jobs') ?? 3);
  const untilText = option(args, '--until');
  const only = option(args, '--only')?.split(',');
  const max = option(args, '--max');
  const noCommit = args.indexOf('--no-commit');
  if (noCommit >= 0) args.splice(noCommit, 1);
  if (args.length) throw new Error(`unknown arguments: ${args.join(' ')}`);
  let until = Number.POSITIVE_INFINITY;
  if (untilText) {
    const m = /^(\d\d):(\d\d)$/.exec(untilText);
    if (!m) throw new Error('--until takes HH:MM (UTC)');
    const d = new Date();
    d.setUTCHours(Number(m[1]), Number(m[2]), 0, 0);
    if (d.getTime() < Date.now()) d.setUTCDate(d.getUTCDate() + 1);
    until = d.getTime();
  }
  await fill({
    seed,
    jobs,
    until,
    commit: noCommit < 0,
    ...(only ? { only: new Set(only) } : {}),
    ...(max ? { max: Number(max) } : {}),
  });
  return 0;
}

function samples(args: string[]): number {
  if (args.length) throw new Error(`unknown arguments: ${args.join(' ')}`);
  const made = buildSamples();
  const titles = new Map<string, Record<number, unknown>>();
  for (const s of made) {
    writeItem(s.bookKey, s.item);
    addTexts(s.bookKey, s.texts);
    titles.set(s.bookKey, { ...(titles.get(s.bookKey) ?? {}), [s.item.id]: s.title });
  }
  writeTitles('samples', titles);
  writeJson(
    path.join(ROOTS.content, 'samples.json'),
    made.map((s) => ({
      bookKey: s.bookKey,
      id: s.item.id,
      shape: s.shape,
      ...(s.unreplayable ? { unreplayable: true } : {}),
      ...(s.texts.some((t) => t.vi === undefined)
        ? { withoutVi: s.texts.filter((t) => t.vi === undefined).map((t) => t.zh) }
        : {}),
    })),
  );
  writeCommentOverlays([...new Set(made.map((s) => s.bookKey))]);
  console.log(`samples: ${made.length} items in ${new Set(made.map((s) => s.bookKey)).size} books`);
  return 0;
}

function narration(args: string[]): number {
  if (args.length) throw new Error(`unknown arguments: ${args.join(' ')}`);
  const entries = narrationEntries();
  writeJson(path.join(ROOTS.content, 'tts', 'narration.json'), entries);
  console.log(`narration: ${entries.length} clips`);
  return 0;
}

async function main(argv: string[]): Promise<number> {
  const args = [...argv];
  if (args.length === 0 || args.includes('--help') || args.includes('-h')) {
    console.log(usage());
    return args.length === 0 ? 2 : 0;
  }
  const command = args.shift();
  const root = option(args, '--root');
  if (root) setRoot(root);
  switch (command) {
    case 'puzzles':
      return puzzles(args);
    case 'samples':
      return samples(args);
    case 'narration':
      return narration(args);
    case 'openings':
      return openings(args);
    case 'fill':
      return fillCommand(args);
    case 'overlays':
      writeCommentOverlays(booksWithTexts());
      return 0;
    default:
      throw new Error(`unknown command ${command}; see --help`);
  }
}

main(process.argv.slice(2)).then(
  (code) => process.exit(code),
  (e: unknown) => {
    console.error(`content-gen: ${e instanceof Error ? (e.stack ?? e.message) : String(e)}`);
    process.exit(1);
  },
);
