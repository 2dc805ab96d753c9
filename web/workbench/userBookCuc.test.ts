import test from 'node:test';
import assert from 'node:assert/strict';
import type { Cuc, Footnote, MoveRow } from '../xiangqi/cuc';
import { localizeCuc } from '../content/commentOverlays';
import type { MoveTreeNode } from '../xiangqi/importTree';
import { nextSideToMove, replay } from '../xiangqi/gameState';
import { collectAllChoiceArrows, resolveStack, type StackFrame } from '../xiangqi/lineTree';
import { convertUserBookItem, cucFromUserBookItem } from './userBookCuc';
import type { UserBookItem } from './userBooks';

const START = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1';

const n = (uci: string, ...children: MoveTreeNode[]): MoveTreeNode => ({ uci, children });
const line = (...ucis: string[]): MoveTreeNode[] => {
  let tree: MoveTreeNode[] = [];
  for (const u of [...ucis].reverse()) tree = [n(u, ...tree)];
  return tree;
};

function item(moveTree: MoveTreeNode[], extra: Partial<UserBookItem> = {}): UserBookItem {
  return {
    id: 'uitem-1',
    bookId: 'ubook-1',
    title: 'Game',
    fen: START,
    sortIndex: 4,
    createdAt: 0,
    moveTree,
    ...extra,
  };
}

/** Rows as "step red|black [footnotes]" texts, easy to read in a table. */
const rows = (moves: MoveRow[]) =>
  moves.map((r) => `${r.step} ${r.red ?? '…'}|${r.black ?? '…'}${r.footnotes ? ` [${r.footnotes.join(',')}]` : ''}`);
const notes = (footnotes: Footnote[] | undefined): unknown =>
  (footnotes ?? []).map((f) => ({
    id: f.id,
    atStep: f.atStep,
    side: f.side,
    variants: (f.variants ?? []).map((v) => ({ label: v.label, rows: rows(v.moves), footnotes: notes(v.footnotes) })),
  }));

/**
 * The reader's branch arrows at the end of the main line whose first move
 * cannot start from the position shown there (no piece of the side to move on
 * its square), as "label from-to".
 */
function misplacedChoices(cuc: Cuc): string[] {
  const stack: StackFrame[] = [{ type: 'main' }];
  const line = resolveStack(cuc, 0, stack);
  const entries = replay(line.startState, line.moves);
  const shown = entries.length ? entries[entries.length - 1].state : line.startState;
  const side = nextSideToMove(shown);
  return collectAllChoiceArrows(cuc, 0, stack, line.moves, line.footnotes)
    .filter((a) => a.choiceStep === 1 && shown.board[a.move.from.row]?.[a.move.from.col]?.side !== side)
    .map((a) => `${a.label} ${a.move.notation}`);
}

test('UCI trees become numbered rows and footnotes', () => {
  const table: {
    name: string;
    tree: MoveTreeNode[];
    main: string[];
    footnotes: unknown;
    ends: number;
    dropped?: number;
  }[] = [
    {
      name: 'linear',
      tree: line('h2e2', 'h9g7', 'h0g2', 'i9h9'),
      main: ['1 P2-5|M8.7', '2 M2.3|X9-8'],
      footnotes: [],
      ends: 2,
    },
    {
      name: "fork at black's first reply",
      tree: [n('h2e2', n('h9g7'), n('b9c7'))],
      main: ['1 P2-5|… [1]'],
      footnotes: [
        {
          id: '1',
          atStep: 1,
          side: 'black',
          variants: [
            { label: '1', rows: ['1 …|M8.7'], footnotes: [] },
            { label: '2', rows: ['1 …|M2.3'], footnotes: [] },
          ],
        },
      ],
      ends: 1,
    },
    {
      name: 'fork at move 1',
      tree: [n('h2e2', n('h9g7')), n('b2e2')],
      main: ['0 …|… [1]'],
      footnotes: [
        {
          id: '1',
          atStep: 1,
          side: 'red',
          variants: [
            { label: '1', rows: ['1 P2-5|M8.7'], footnotes: [] },
            { label: '2', rows: ['1 P8-5|…'], footnotes: [] },
          ],
        },
      ],
      ends: 0,
    },
    {
      name: 'nested forks share one footnote count',
      tree: [n('h2e2', n('h9g7', n('h0g2'), n('b0c2')), n('b9c7'))],
      main: ['1 P2-5|… [1]'],
      footnotes: [
        {
          id: '1',
          atStep: 1,
          side: 'black',
          variants: [
            {
              label: '1',
              rows: ['1 …|M8.7 [2]'],
              footnotes: [
                {
                  id: '2',
                  atStep: 2,
                  side: 'red',
                  variants: [
                    { label: '1', rows: ['2 M2.3|…'], footnotes: [] },
                    { label: '2', rows: ['2 M8.7|…'], footnotes: [] },
                  ],
                },
              ],
            },
            { label: '2', rows: ['1 …|M2.3'], footnotes: [] },
          ],
        },
      ],
      ends: 1,
    },
    {
      name: 'an invalid move mid-branch ends that branch only',
      tree: [n('h2e2', n('h9g7', n('a0a5', n('i9h9'))), n('b9c7', n('b0c2')))],
      main: ['1 P2-5|… [1]'],
      footnotes: [
        {
          id: '1',
          atStep: 1,
          side: 'black',
          variants: [
            { label: '1', rows: ['1 …|M8.7'], footnotes: [] },
            { label: '2', rows: ['1 …|M2.3', '2 M8.7|…'], footnotes: [] },
          ],
        },
      ],
      ends: 1,
    },
    {
      name: 'a fork at the start whose first branch is illegal offers the legal ones',
      tree: [n('e0e5'), n('b2e2', n('h9g7')), n('h2e2')],
      dropped: 1,
      main: ['0 …|… [1]'],
      footnotes: [
        {
          id: '1',
          atStep: 1,
          side: 'red',
          variants: [
            { label: '1', rows: ['1 P8-5|M8.7'], footnotes: [] },
            { label: '2', rows: ['1 P2-5|…'], footnotes: [] },
          ],
        },
      ],
      ends: 0,
    },
    {
      name: 'a fork whose branches are all illegal ends the line there',
      tree: [n('h2e2', n('a9a3'), n('e9e5'))],
      dropped: 2,
      main: ['1 P2-5|…'],
      footnotes: [],
      ends: 1,
    },
    { name: 'an illegal first move leaves no rows', tree: line('e0e2'), main: [], footnotes: [], ends: 0 },
  ];
  for (const c of table) {
    const { cuc, droppedBranches } = convertUserBookItem(item(c.tree));
    // Branches left out for an illegal first move are counted, so the reader can say so.
    assert.equal(droppedBranches, c.dropped ?? 0, `${c.name}: branches left out`);
    assert.deepEqual(rows(cuc.mainline.moves), c.main, c.name);
    assert.deepEqual(misplacedChoices(cuc), [], `${c.name}: branch arrows at the fork`);
    assert.deepEqual(notes(cuc.mainline.footnotes), c.footnotes, c.name);
    assert.equal(cuc.mainline.endsAtFigure, c.ends, c.name);
    if ((c.footnotes as unknown[]).length === 0) assert.equal(cuc.mainline.footnotes, undefined, c.name);
  }
});

test('the record: id, start, titles, comments and squares', () => {
  const tree = line('h2e2', 'h9g7');
  tree[0].comment = '  centre cannon ';
  tree[0].children[0].comment = 'horse';
  const cuc = cucFromUserBookItem(
    item(tree, { chapterPath: ['A', 'B'], gameInfo: { openingComment: ' Intro ', red: 'R' } }),
  );
  assert.equal(cuc.id, 5);
  assert.equal(cuc.initialFen, START);
  assert.equal(cuc.title, 'Game');
  assert.equal(cuc.chapterTitle, 'A / B');
  assert.equal(cuc.description, 'Intro');
  assert.deepEqual(cuc.mainline.moves[0], {
    step: 1,
    red: 'P2-5',
    black: 'M8.7',
    redFromTo: [
      [7, 2],
      [4, 2],
    ],
    blackFromTo: [
      [7, 9],
      [6, 7],
    ],
    note: 'centre cannon',
    blackNote: 'horse',
  });
  const bare = cucFromUserBookItem(item([], { uciMoves: ['h2e2'] }));
  assert.deepEqual(rows(bare.mainline.moves), ['1 P2-5|…']);
  assert.equal(bare.chapterTitle, undefined);
  assert.equal(bare.description, undefined);
});

test('black to move, and an unreadable start position', () => {
  const black = cucFromUserBookItem(
    item(line('h9g7', 'h2e2', 'i9h9'), {
      fen: 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1',
    }),
  );
  assert.deepEqual(rows(black.mainline.moves), ['1 …|M8.7', '2 P2-5|X9-8']);
  const broken = cucFromUserBookItem(item(line('h2e2'), { fen: 'not a position' }));
  assert.deepEqual(rows(broken.mainline.moves), ['1 P2-5|…']);
  // Stored data of the wrong shape ends the line instead of throwing.
  const junk = cucFromUserBookItem(item([{ uci: 5 } as unknown as MoveTreeNode, n('h2e2')]));
  assert.deepEqual(rows(junk.mainline.moves), ['0 …|… [1]']);
});

test("a personal item's own comments are shown only in Chinese: it has no translation overlay", () => {
  const tree = line('h2e2', 'h9g7');
  tree[0].comment = '炮二平五';
  tree[0].children[0].comment = '马8进7';
  const cuc = cucFromUserBookItem(item(tree, { gameInfo: { openingComment: '中炮对屏风马' } }));
  const prose = (c: Cuc) => [c.description, c.mainline.moves[0].note, c.mainline.moves[0].blackNote];
  for (const locale of ['vi', 'en'])
    assert.deepEqual(prose(localizeCuc(cuc, locale, null)), [undefined, undefined, undefined]);
  for (const locale of ['zh', 'zh-Hant'])
    assert.deepEqual(prose(localizeCuc(cuc, locale, null)), ['中炮对屏风马', '炮二平五', '马8进7'], locale);
  assert.deepEqual(prose(cuc), ['中炮对屏风马', '炮二平五', '马8进7'], 'the record itself keeps them');
});
