import test from 'node:test';
import assert from 'node:assert/strict';
import { initialBoard } from './board';
import type { Cuc, Footnote } from './cuc';
import { boardToFen } from './fen';
import {
  boardAtStackEnd,
  branchPointBoard,
  branchPointLastMove,
  collectAllChoiceArrows,
  collectBranchChoiceArrows,
  countHalfMoves,
  currentBranchLastVariantTarget,
  displayBranchLabel,
  footnotesAtBranchEnd,
  forkReturnTarget,
  initialBranchStep,
  parentBranchEndTarget,
  parentStackBeforeFootnote,
  resolveStack,
  stackEndLastMove,
  stacksEqual,
  stepBackTarget,
  truncateMovesAtBranchFootnotes,
  variantPickFootnote,
  choiceArrowTarget,
  forwardToEndTarget,
  initialNavState,
  isAtLineEnd,
  navChoices,
  navLine,
  navPosition,
  pushFrameTarget,
  rewindTarget,
  type ChoiceArrow,
  type StackFrame,
} from './lineTree';
import { moveToUci } from './uci';
import { rowsFrom } from './testkit/lines';

const START = boardToFen(initialBoard(), 'red');
const MAIN_UCI = [
  'h2e2',
  'h9g7',
  'h0g2',
  'i9h9',
  'i0h0',
  'b9c7',
  'b0c2',
  'a9b9',
  'a0b0',
  'c6c5',
  'g3g4',
  'h7h3',
  'c3c4',
  'b7b3',
  'g2f4',
  'g6g5',
  'e3e4',
  'i6i5',
  'h0h1',
  'a6a5',
];

function buildCuc(): Cuc {
  const main = rowsFrom(initialBoard(), 'red', 1, MAIN_UCI, true);
  const after = (halves: number) => rowsFrom(initialBoard(), 'red', 1, MAIN_UCI.slice(0, halves));
  const at5 = after(10);
  const at4red = after(7);
  const rows = main.rows;
  rows[3].footnotes = ['b'];
  rows[5].footnotes = ['a'];
  rows[7].footnotes = ['c'];
  const footnotes: Footnote[] = [
    {
      id: 'a',
      atStep: 6,
      variants: [
        { label: '1', moves: rowsFrom(at5.board, 'red', 6, ['c3c4', 'b7b3']).rows },
        { label: '2', moves: rowsFrom(at5.board, 'red', 6, ['c3c4', 'h7h4']).rows, altMove: 'P2.3' },
      ],
    },
    {
      id: 'b',
      atStep: 4,
      side: 'black',
      altMove: 'P8.1',
      moves: rowsFrom(at4red.board, 'black', 4, ['h7h6', 'a0b0']).rows,
    },
    { id: 'c', atStep: 8, description: 'a remark' },
  ];
  return {
    id: 1,
    initialFen: START,
    title: 't',
    mainline: { label: 'main', endsAtFigure: 10, moves: rows, footnotes },
    methods: [
      {
        id: 1,
        label: 'Cách 1 hay nhất',
        firstMove: 'P5.4',
        moves: rowsFrom(main.board, 'red', 11, ['e2e6', 'g7e6']).rows,
      },
      {
        id: '1',
        label: 'Cách 2',
        firstMove: 'C7.1',
        introNote: 'intro',
        moves: rowsFrom(main.board, 'red', 11, ['c4c5', 'b9b8']).rows,
      },
    ],
  };
}

const MAIN: StackFrame[] = [{ type: 'main' }];
const fn = (footnoteId: string): StackFrame => ({ type: 'footnote', footnoteId });
const v = (label: string): StackFrame => ({ type: 'variant', label });
const uci = (m: { from: { col: number; row: number }; to: { col: number; row: number } } | null) =>
  m ? moveToUci(m.from, m.to) : null;

test('resolving stacks: lines and starts', () => {
  const cuc = buildCuc();
  const main = resolveStack(cuc, 0, MAIN);
  assert.equal(main.moves.length, 6, 'cut after the last row naming a playable footnote');
  assert.equal(main.description, undefined);
  assert.equal(main.startState.moves.length, 0);
  assert.equal(resolveStack(cuc, 0, MAIN), main, 'memoised');

  const cases: [string, StackFrame[], { played: number; rows: number; description?: string }][] = [
    ['black footnote starts after red’s 4th move', [...MAIN, fn('b')], { played: 7, rows: 2 }],
    ['red footnote starts after black’s 5th move', [...MAIN, fn('a'), v('1')], { played: 10, rows: 1 }],
    ['variant with its alternative move', [...MAIN, fn('a'), v('2')], { played: 10, rows: 1 }],
    ['footnote with variants and no variant frame', [...MAIN, fn('a')], { played: 10, rows: 0 }],
    ['a plain remark', [...MAIN, fn('c')], { played: 14, rows: 0, description: 'a remark' }],
    ['method by number', [{ type: 'method', methodId: 1 }], { played: 20, rows: 1 }],
    ['method by text', [{ type: 'method', methodId: '1' }], { played: 20, rows: 1, description: 'intro' }],
  ];
  for (const [name, stack, want] of cases) {
    const r = resolveStack(cuc, 0, stack);
    assert.deepEqual(
      { played: r.startState.moves.length, rows: r.moves.length, description: r.description },
      { ...want, description: want.description },
      name,
    );
  }
  assert.notEqual(
    resolveStack(cuc, 0, [{ type: 'method', methodId: 1 }]).moves[0].red,
    resolveStack(cuc, 0, [{ type: 'method', methodId: '1' }]).moves[0].red,
    'methods 1 and "1" are different lines',
  );
});

test('resolving stacks: failures', () => {
  const cuc = buildCuc();
  const cases: [StackFrame[], string][] = [
    [[], 'Stack rỗng'],
    [[fn('a')], 'Frame đầu phải là main hoặc method'],
    [[{ type: 'method', methodId: 9 }], 'Không tìm thấy Cách 9'],
    [[{ type: 'method', methodId: '2' }], 'Không tìm thấy Cách 2'],
    [[...MAIN, v('1')], 'Variant frame không theo sau footnote'],
    [[...MAIN, fn('b'), v('1')], 'Variant frame không theo sau footnote'],
    [[...MAIN, { type: 'main' }], 'Frame type không hợp lệ ở vị trí 1: main'],
    [[...MAIN, fn('zz')], 'Không tìm thấy footnote zz'],
    [[...MAIN, fn('a'), v('9')], 'Không tìm thấy variant 9'],
  ];
  for (const [stack, message] of cases)
    assert.throws(() => resolveStack(cuc, 0, stack), { message }, JSON.stringify(stack));

  // A main line that breaks before the branch point: the branch does not resolve.
  const broken = buildCuc();
  broken.mainline.moves = broken.mainline.moves.map((r) => ({ ...r, redFromTo: undefined, blackFromTo: undefined }));
  broken.mainline.moves[1] = { ...broken.mainline.moves[1], red: 'X5.9' };
  assert.throws(
    () => resolveStack(broken, 0, [...MAIN, fn('a'), v('1')]),
    /^Error: Không dựng được thế cờ trước footnote a: /,
  );
  assert.equal(branchPointBoard(broken, 0, MAIN, 'a'), null);
  assert.equal(resolveStack(broken, 0, MAIN).moves.length, 6, 'the main line itself still resolves');
});

test('rounds: the index is clamped to the last one', () => {
  const cuc = buildCuc();
  const second = {
    mainline: { label: 'x', endsAtFigure: 1, moves: rowsFrom(initialBoard(), 'red', 1, ['b2e2']).rows },
  };
  cuc.cuoc = [{ mainline: cuc.mainline }, second];
  assert.equal(resolveStack(cuc, 5, MAIN).moves[0].red, 'P8-5');
  assert.equal(resolveStack(cuc, 0, MAIN).moves[0].red, 'P2-5');
  assert.deepEqual(collectAllChoiceArrows(cuc, 5, MAIN, resolveStack(cuc, 5, MAIN).moves, []), []);
});

test('the cut and the counts', () => {
  const cuc = buildCuc();
  const rows = cuc.mainline.moves;
  assert.equal(truncateMovesAtBranchFootnotes(rows, cuc.mainline.footnotes).length, 6);
  assert.equal(truncateMovesAtBranchFootnotes(rows, [{ id: 'c', atStep: 8 }]).length, 10, 'remarks do not cut');
  assert.equal(truncateMovesAtBranchFootnotes(rows, []).length, 10);
  assert.equal(
    countHalfMoves([
      { step: 1, red: null, black: 'X1.1' },
      { step: 2, red: 'X1.1', black: '' },
    ]),
    2,
  );
  assert.equal(initialBranchStep([]), 0);
  assert.equal(initialBranchStep([{ step: 1, red: null, black: 'X1.1' }]), 1);
  assert.deepEqual(
    footnotesAtBranchEnd(rows.slice(0, 6), cuc.mainline.footnotes).map((f) => f.id),
    ['a'],
  );
  assert.deepEqual(footnotesAtBranchEnd([], cuc.mainline.footnotes), []);
});

test('choice arrows', () => {
  const cuc = buildCuc();
  const main = resolveStack(cuc, 0, MAIN);
  const arrows = collectAllChoiceArrows(cuc, 0, MAIN, main.moves, main.footnotes);
  assert.deepEqual(
    arrows.map((a) => [
      a.kind,
      a.label,
      uci(a.move),
      a.choiceStep,
      a.colorIndex,
      a.footnoteId ?? a.methodId,
      a.altMove,
    ]),
    [
      ['variant', '1', 'c3c4', 1, 0, 'a', undefined],
      ['variant', '2', 'h7h4', 2, 1, 'a', 'P2.3'],
      // the methods count their colours afresh
      ['method', 'Cách 1 hay nhất', 'e2e6', 1, 0, 1, 'P5.4'],
      ['method', 'Cách 2', 'c4c5', 1, 1, '1', 'C7.1'],
    ],
  );
  assert.deepEqual(collectAllChoiceArrows(cuc, 0, [...MAIN, fn('b')], [], []), [], 'only the main line offers methods');

  // Seven branches with different first moves take the colours in turn.
  const at5 = rowsFrom(initialBoard(), 'red', 1, MAIN_UCI.slice(0, 10));
  const firsts = ['a3a4', 'c3c4', 'e3e4', 'g3g4', 'i3i4', 'c2e1', 'e0e1'];
  const many: Footnote = {
    id: 'm',
    atStep: 6,
    variants: firsts.map((u, i) => ({ label: String(i + 1), moves: rowsFrom(at5.board, 'red', 6, [u]).rows })),
  };
  cuc.mainline.footnotes = [...cuc.mainline.footnotes!, many];
  const seven = collectBranchChoiceArrows(cuc, 0, MAIN, [many]);
  assert.deepEqual(
    seven.map((a) => a.colorIndex),
    [0, 1, 2, 3, 4, 5, 6],
  );
  assert.deepEqual(
    seven.map((a) => uci(a.move)),
    firsts,
  );
});

test('which footnote’s variants are offered', () => {
  const cuc = buildCuc();
  const cases: [StackFrame[], number, string | null][] = [
    [[...MAIN, fn('a')], 0, 'a'],
    [[...MAIN, fn('a'), v('1')], 0, 'a'],
    [[...MAIN, fn('a'), v('1')], 1, null],
    [[...MAIN, fn('b')], 0, null],
    [MAIN, 0, null],
    [[...MAIN, fn('zz')], 0, null],
  ];
  for (const [stack, step, id] of cases)
    assert.equal(variantPickFootnote(cuc, 0, stack, step)?.id ?? null, id, JSON.stringify(stack));
});

test('boards and last moves at branch points', () => {
  const cuc = buildCuc();
  const after = (n: number) => rowsFrom(initialBoard(), 'red', 1, MAIN_UCI.slice(0, n)).board;
  assert.deepEqual(branchPointBoard(cuc, 0, MAIN, 'a'), after(10));
  assert.deepEqual(branchPointBoard(cuc, 0, MAIN, 'b'), after(7));
  assert.deepEqual(boardAtStackEnd(cuc, 0, MAIN), after(12));
  assert.deepEqual(boardAtStackEnd(cuc, 0, [...MAIN, fn('a')]), after(10), 'an empty line ends where it starts');
  assert.equal(boardAtStackEnd(cuc, 0, [...MAIN, fn('zz')]), null);
  assert.equal(uci(branchPointLastMove(cuc, 0, MAIN, 'a')), MAIN_UCI[9]);
  assert.equal(uci(branchPointLastMove(cuc, 0, MAIN, 'b')), MAIN_UCI[6]);
  assert.equal(branchPointLastMove(cuc, 0, MAIN, 'zz'), null);
  assert.equal(
    uci(stackEndLastMove(cuc, 0, MAIN)),
    MAIN_UCI[9],
    'before the branch point of the first ending footnote',
  );
  assert.equal(uci(stackEndLastMove(cuc, 0, [...MAIN, fn('a'), v('2')])), 'h7h4');
  assert.equal(stackEndLastMove(cuc, 0, [...MAIN, fn('c')]), null);

  // A half-move that does not replay still shows from its recorded squares.
  const odd: Cuc = {
    id: 2,
    initialFen: START,
    title: 'odd',
    mainline: {
      label: 'main',
      endsAtFigure: 1,
      moves: [
        {
          step: 1,
          red: 'Q9.9',
          black: 'M2.3',
          redFromTo: [
            [7, 9],
            [6, 7],
          ],
          footnotes: ['x'],
        },
      ],
      footnotes: [{ id: 'x', atStep: 1, side: 'black', moves: [{ step: 1, red: null, black: 'M8.7' }] }],
    },
  };
  const shown = branchPointLastMove(odd, 0, MAIN, 'x');
  assert.deepEqual(shown && { ...shown, piece: { ...shown.piece } }, {
    side: 'red',
    notation: 'Q9.9',
    piece: { type: 'M', side: 'black' },
    from: { col: 7, row: 9 },
    to: { col: 6, row: 7 },
  });
});

test('navigation targets', () => {
  const cuc = buildCuc();
  const mainEnd = { stack: MAIN, step: 12 };
  const lone: StackFrame[] = [{ type: 'method', methodId: 1 }];
  const variant = [...MAIN, fn('a'), v('1')];
  assert.deepEqual(stepBackTarget(cuc, 0, variant, 1), mainEnd);
  assert.deepEqual(stepBackTarget(cuc, 0, variant, 2), { stack: variant, step: 1 });
  assert.deepEqual(stepBackTarget(cuc, 0, lone, 1), mainEnd);
  assert.deepEqual(stepBackTarget(cuc, 0, MAIN, 1), { stack: MAIN, step: 0 });
  assert.equal(stepBackTarget(cuc, 0, MAIN, 0), null);
  assert.deepEqual(forkReturnTarget(cuc, 0, lone), mainEnd);
  assert.deepEqual(forkReturnTarget(cuc, 0, [...MAIN, fn('b')]), mainEnd);
  assert.equal(parentBranchEndTarget(cuc, 0, MAIN), null);
  assert.equal(parentBranchEndTarget(cuc, 0, lone), null);
  assert.deepEqual(parentBranchEndTarget(cuc, 0, [...MAIN, fn('a')]), mainEnd);
  assert.deepEqual(currentBranchLastVariantTarget(cuc, 0, MAIN), { stack: [...MAIN, fn('a'), v('2')], step: 2 });
  assert.deepEqual(currentBranchLastVariantTarget(cuc, 0, [...MAIN, fn('a')]), {
    stack: [...MAIN, fn('a'), v('2')],
    step: 2,
  });
  assert.deepEqual(currentBranchLastVariantTarget(cuc, 0, [...MAIN, fn('b')]), { stack: [...MAIN, fn('b')], step: 2 });
  assert.deepEqual(currentBranchLastVariantTarget(cuc, 0, [...MAIN, fn('zz')]), {
    stack: [...MAIN, fn('zz')],
    step: 0,
  });
});

test('stacks compared and cut', () => {
  assert.equal(stacksEqual([{ type: 'method', methodId: 1 }], [{ type: 'method', methodId: '1' }]), false);
  assert.equal(stacksEqual([...MAIN, fn('a'), v('1')], [...MAIN, fn('a'), v('1')]), true);
  assert.equal(stacksEqual([...MAIN, fn('a')], [...MAIN, fn('b')]), false);
  assert.equal(stacksEqual(MAIN, [...MAIN, fn('a')]), false);
  assert.deepEqual(parentStackBeforeFootnote([...MAIN, fn('a'), v('1'), fn('x')], 'a'), MAIN);
  assert.deepEqual(parentStackBeforeFootnote([...MAIN, fn('a')], 'q'), [...MAIN, fn('a')]);
});

test('labels', () => {
  const cases: [string, string][] = [
    ['b', '2'],
    ['A', '1'],
    ['Z', '26'],
    ['12', '12'],
    ['ab', 'ab'],
  ];
  for (const [label, shown] of cases) assert.equal(displayBranchLabel(label), shown);
});

test('the reader’s navigation steps', () => {
  const cuc = buildCuc();
  const after = (n: number) => rowsFrom(initialBoard(), 'red', 1, MAIN_UCI.slice(0, n)).board;
  const at = (stack: StackFrame[], step: number) => ({ cuocIdx: 0, stack, step });
  assert.deepEqual(initialNavState(), at(MAIN, 0));

  // A stack that does not resolve shows the main line.
  assert.equal(navLine(cuc, at([...MAIN, fn('zz')], 0))!.line, resolveStack(cuc, 0, MAIN));
  assert.equal(navLine(cuc, at(MAIN, 0))!.maxStep, 12);

  const mainEnd = navChoices(cuc, at(MAIN, 12));
  assert.deepEqual(
    mainEnd.arrows.map((a) => a.kind),
    ['variant', 'variant', 'method', 'method'],
  );
  assert.equal(mainEnd.choosing, true);
  assert.deepEqual(mainEnd.board, after(12));
  assert.equal(uci(mainEnd.lastMove), MAIN_UCI[9]);

  const picking = navChoices(cuc, at([...MAIN, fn('a')], 0));
  assert.equal(picking.footnote?.id, 'a');
  assert.deepEqual(
    picking.arrows.map((a) => a.label),
    ['1', '2'],
  );
  assert.equal(picking.choosing, true);
  assert.deepEqual(picking.board, after(10));
  assert.equal(uci(picking.lastMove), MAIN_UCI[9]);

  assert.deepEqual(navChoices(cuc, at(MAIN, 5)).arrows, []);
  const branchEnd = navChoices(cuc, at([...MAIN, fn('b')], 2));
  assert.equal(branchEnd.choosing, false, 'only main and method lines wait for a choice');
  assert.equal(isAtLineEnd(cuc, at([...MAIN, fn('a')], 0)), false);
  assert.equal(isAtLineEnd(cuc, at(MAIN, 12)), true);

  const pos = navPosition(cuc, at(MAIN, 3))!;
  assert.equal(pos.state.moves.length, 3);
  assert.equal(pos.side, 'red');
  assert.equal(uci(pos.move), 'h0g2');
  assert.equal(navPosition(cuc, at(MAIN, 99))!.state.moves.length, 12);
  assert.deepEqual(navPosition(cuc, at(MAIN, -3)), {
    state: resolveStack(cuc, 0, MAIN).startState,
    move: null,
    side: null,
  });

  assert.deepEqual(pushFrameTarget(cuc, 0, MAIN, fn('a')), { stack: [...MAIN, fn('a')], step: 0 });
  assert.deepEqual(pushFrameTarget(cuc, 0, MAIN, fn('b')), { stack: [...MAIN, fn('b')], step: 1 });
  assert.deepEqual(pushFrameTarget(cuc, 0, MAIN, fn('zz')), { stack: [...MAIN, fn('zz')], step: 0 });

  const [v1, v2, m1] = mainEnd.arrows as ChoiceArrow[];
  assert.deepEqual(choiceArrowTarget(MAIN, v2), { stack: [...MAIN, fn('a'), v('2')], step: 2 });
  assert.deepEqual(choiceArrowTarget([...MAIN, fn('a')], v1), { stack: [...MAIN, fn('a'), v('1')], step: 1 });
  assert.deepEqual(choiceArrowTarget([...MAIN, fn('a'), v('1')], v2), { stack: [...MAIN, fn('a'), v('2')], step: 2 });
  assert.deepEqual(choiceArrowTarget(MAIN, m1), { stack: [{ type: 'method', methodId: 1 }], step: 1 });
  const footArrow = collectBranchChoiceArrows(cuc, 0, MAIN, [cuc.mainline.footnotes![1]])[0];
  assert.deepEqual(choiceArrowTarget(MAIN, footArrow), { stack: [...MAIN, fn('b')], step: 1 });

  assert.equal(rewindTarget(cuc, at(MAIN, 0)), null);
  assert.deepEqual(rewindTarget(cuc, at(MAIN, 5)), { stack: MAIN, step: 0 });
  assert.deepEqual(rewindTarget(cuc, at([...MAIN, fn('a'), v('1')], 1)), { stack: MAIN, step: 12 });
  assert.deepEqual(forwardToEndTarget(cuc, at(MAIN, 0)), { stack: [...MAIN, fn('a'), v('2')], step: 2 });
  assert.equal(forwardToEndTarget(cuc, at([...MAIN, fn('a'), v('2')], 2)), null);
});
