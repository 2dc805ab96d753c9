// Small book items for the reader's tests and for the reader's content on the
// local origin. Every move is built from UCI on a real board, so the lines are
// legal by construction; each item shows one shape of the line tree.
import { initialBoard } from '../board';
import type { Cuc, MoveRow } from '../cuc';
import { boardToFen } from '../fen';
import { rowsFrom, rowsFromFen } from './lines';

const START = boardToFen(initialBoard(), 'red');
const OPENING = ['h2e2', 'h9g7', 'h0g2', 'i9h9'];
const after = (ucis: string[]) => rowsFrom(initialBoard(), 'red', 1, ucis);

function withNotes(rows: MoveRow[], notes: Partial<MoveRow>[]): MoveRow[] {
  return rows.map((row, i) => ({ ...row, ...(notes[i] ?? {}) }));
}

/**
 * The last row of the main line names two playable footnotes; the first holds
 * a line of its own whose last row names a nested branch. Comments on every
 * kind of row.
 */
export function twoFootnotesItem(id = 1): Cuc {
  const main = after(OPENING);
  const a = rowsFrom(main.board, 'red', 3, ['i0h0', 'b9c7']);
  const nested = rowsFrom(a.board, 'red', 4, ['b0c2', 'a9b9']);
  const b = rowsFrom(main.board, 'red', 3, ['b0c2', 'b9c7', 'i0h0', 'a9a8']);
  return {
    id,
    initialFen: START,
    title: `Bài ${id}`,
    chapterTitle: 'Chương 1',
    mainline: {
      label: 'main',
      endsAtFigure: 2,
      moves: withNotes(main.rows, [
        { comment: 'Pháo đầu mở cuộc.' },
        { note: 'Ngựa ra bảo vệ.', blackNote: 'Xe đen ra sớm.', footnotes: ['a', 'b'] },
      ]),
      footnotes: [
        {
          id: 'a',
          atStep: 3,
          altMove: 'X9.1',
          moves: withNotes(a.rows, [{ note: 'Xe ra nhanh.', footnotes: ['n'] }]),
          footnotes: [{ id: 'n', atStep: 4, moves: withNotes(nested.rows, [{ comment: 'Nhánh lồng.' }]) }],
        },
        { id: 'b', atStep: 3, moves: withNotes(b.rows, [{ blackNote: 'Đen phòng thủ.' }]) },
      ],
    },
  };
}

/**
 * A footnote with two variants, the first holding a nested footnote with
 * variants of its own; a black-side footnote; and two methods after the main
 * line.
 */
export function variantsItem(id = 2): Cuc {
  const main = after(OPENING);
  const v1 = rowsFrom(main.board, 'red', 3, ['i0h0', 'b9c7']);
  const v1x1 = rowsFrom(v1.board, 'red', 4, ['b0c2', 'a9b9']);
  const v1x2 = rowsFrom(v1.board, 'red', 4, ['g3g4', 'c6c5']);
  const v2 = rowsFrom(main.board, 'red', 3, ['b0c2', 'b9c7']);
  const afterRed2 = after(OPENING.slice(0, 3));
  const black = rowsFrom(afterRed2.board, 'black', 2, ['b9c7', 'i0h0']);
  const m1 = rowsFrom(main.board, 'red', 3, ['g3g4', 'b9c7']);
  const m2 = rowsFrom(main.board, 'red', 3, ['c3c4', 'a9a8']);
  const rows = main.rows;
  rows[1] = { ...rows[1], footnotes: ['k', 'v'] };
  return {
    id,
    initialFen: START,
    title: `Bài ${id}`,
    mainline: {
      label: 'main',
      endsAtFigure: 2,
      moves: rows,
      footnotes: [
        { id: 'k', atStep: 2, side: 'black', moves: black.rows },
        {
          id: 'v',
          atStep: 3,
          description: 'Hai cách đi',
          variants: [
            {
              label: '1',
              moves: withNotes(v1.rows, [{ footnotes: ['x'] }]),
              footnotes: [
                {
                  id: 'x',
                  atStep: 4,
                  variants: [
                    { label: '1', moves: v1x1.rows },
                    { label: '2', moves: v1x2.rows },
                  ],
                },
              ],
            },
            { label: '2', moves: v2.rows, altMove: 'M2.3' },
          ],
        },
      ],
    },
    methods: [
      { id: 1, label: 'Cách 1', firstMove: m1.rows[0].red!, moves: m1.rows },
      { id: 2, label: 'Cách 2 phản công', firstMove: m2.rows[0].red!, moves: m2.rows },
    ],
  };
}

/** Black moves first (red null in the first row), and the item is a round of two games. */
export function blackFirstRoundsItem(id = 3): Cuc {
  const fen = 'rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR b - - 0 1';
  const first = rowsFromFen(fen, 1, ['h9g7', 'h2e2', 'i9h9']);
  const second = rowsFromFen(fen, 1, ['b9c7', 'b2e2']);
  return {
    id,
    initialFen: fen,
    title: `Bài ${id}`,
    mainline: { label: 'unused', endsAtFigure: 0, moves: [] },
    cuoc: [
      { mainline: { label: 'a', endsAtFigure: 2, moves: first.rows } },
      { mainline: { label: 'b', endsAtFigure: 1, moves: second.rows } },
    ],
  };
}

/**
 * Recorded squares that win over a wrong notation, then a half-move that
 * cannot be replayed at all.
 */
export function brokenItem(id = 4): Cuc {
  const main = rowsFrom(initialBoard(), 'red', 1, ['h2e2', 'h9g7'], true);
  const rows: MoveRow[] = [
    { ...main.rows[0], red: 'P2.9' }, // wrong text; the squares say h2e2
    { step: 2, red: 'Z9.9', black: 'M8.7' },
  ];
  return { id, initialFen: START, title: `Bài ${id}`, mainline: { label: 'main', endsAtFigure: 2, moves: rows } };
}

/** A plain line without branches and a comment on each row. */
export function plainItem(id = 5): Cuc {
  const main = after([...OPENING, 'i0h0', 'b9c7']);
  return {
    id,
    initialFen: START,
    title: `Bài ${id}`,
    mainline: {
      label: 'main',
      endsAtFigure: 3,
      moves: withNotes(main.rows, [{ comment: 'Một.' }, { comment: 'Hai.' }, { comment: 'Ba.' }]),
    },
  };
}
