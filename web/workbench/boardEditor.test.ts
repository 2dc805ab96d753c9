import test from 'node:test';
import assert from 'node:assert/strict';
import {
  PIECES,
  boardFromFen,
  boardToFen,
  validateFenForEngine,
  type PieceType,
  type Side,
  type Square,
} from '../xiangqi';
import {
  SETUP_CODES,
  boardWithKingsOnly,
  editorSideToMove,
  initialEditorState,
  legalTargetsFor,
  pressErase,
  pressSquare,
  pressTray,
  remainingOf,
  setupFen,
  validateSetup,
  type EditorState,
  type SetupCode,
} from './boardEditor';

const sq = (uci: string): Square => ({ col: uci.charCodeAt(0) - 97, row: Number(uci.slice(1)) });
const placement = (state: EditorState) => boardToFen(state.board, 'red').split(' ')[0];
const KINGS_ONLY = '4k4/9/9/9/9/9/9/9/9/4K4';

// Press scripts: "tray red S" picks a tray piece, "erase" toggles the eraser,
// "e0" presses a square. Each step counts whether the board was edited.
function run(start: EditorState, script: string[]) {
  let state = start;
  let edits = 0;
  for (const step of script) {
    const [word, side, type] = step.split(' ');
    if (word === 'tray') state = pressTray(state, PIECES[side as Side][type as PieceType]);
    else if (word === 'erase') state = pressErase(state);
    else {
      const out = pressSquare(state, sq(word));
      if (out.edited) edits++;
      state = out.state;
    }
  }
  return { state, edits };
}

const fromFen = (fen: string) => initialEditorState(boardFromFen(fen));

test('press sequences', () => {
  const cases: {
    name: string;
    start?: string;
    script: string[];
    board: string;
    error: SetupCode | null;
    selection: string | null;
    edits: number;
  }[] = [
    {
      name: 'the eraser never removes the only king',
      script: ['erase', 'e0', 'e9'],
      board: KINGS_ONLY,
      error: null,
      selection: 'erase',
      edits: 0,
    },
    {
      name: 'with two red kings loaded, one of them can be erased; the eraser stays on',
      start: '4k4/9/9/9/9/9/9/9/4K4/4K4 w - - 0 1',
      script: ['erase', 'e1', 'e0'],
      board: KINGS_ONLY,
      error: null,
      selection: 'erase',
      edits: 1,
    },
    {
      name: 'the eraser removes other pieces',
      start: '4k4/9/9/9/9/9/9/9/9/R3K4 w - - 0 1',
      script: ['erase', 'a0', 'erase'],
      board: KINGS_ONLY,
      error: null,
      selection: null,
      edits: 1,
    },
    {
      name: 'a red advisor on a black advisor point',
      script: ['tray red S', 'd9'],
      board: KINGS_ONLY,
      error: 'advisor_wrong_side',
      selection: 'tray red S',
      edits: 0,
    },
    {
      name: 'a red advisor on a palace square off the diagonals',
      script: ['tray red S', 'e2'],
      board: KINGS_ONLY,
      error: 'advisor_not_diagonal',
      selection: 'tray red S',
      edits: 0,
    },
    {
      name: 'the refused placement keeps its code until a press that clears it',
      script: ['tray red S', 'd9', 'tray red S'],
      board: KINGS_ONLY,
      error: null,
      selection: null,
      edits: 0,
    },
    {
      name: 'an elephant across the river and a pawn on the wrong file',
      script: ['tray red T', 'c5', 'tray red C', 'b3'],
      board: KINGS_ONLY,
      error: 'pawn_wrong_file',
      selection: 'tray red C',
      edits: 0,
    },
    {
      name: 'a tray piece pressed onto a king picks the king up instead of covering it',
      script: ['tray red X', 'e9'],
      board: KINGS_ONLY,
      error: null,
      selection: 'board e9',
      edits: 0,
    },
    {
      name: 'the fifth red pawn clears the tray selection',
      script: ['tray red C', 'a3', 'c3', 'e3', 'g3', 'i3', 'a4'],
      board: '4k4/9/9/9/9/9/P1P1P1P1P/9/9/4K4',
      error: null,
      selection: null,
      edits: 5,
    },
    {
      name: 'the second chariot clears the selection; the tray then refuses a third',
      script: ['tray red X', 'a0', 'i0', 'tray red X'],
      board: '4k4/9/9/9/9/9/9/9/9/R3K3R',
      error: null,
      selection: null,
      edits: 2,
    },
    {
      name: 'a board piece moves to a legal square',
      start: '4k4/9/9/9/9/9/9/9/9/3AK4 w - - 0 1',
      script: ['d0', 'e1'],
      board: '4k4/9/9/9/9/9/9/9/4A4/4K4',
      error: null,
      selection: null,
      edits: 1,
    },
    {
      name: 'a board piece refused on an illegal square keeps its selection',
      start: '4k4/9/9/9/9/9/9/9/9/3AK4 w - - 0 1',
      script: ['d0', 'd1'],
      board: '4k4/9/9/9/9/9/9/9/9/3AK4',
      error: 'advisor_not_diagonal',
      selection: 'board d0',
      edits: 0,
    },
    {
      name: 'pressing the selected square again lets it go',
      script: ['e0', 'e0'],
      board: KINGS_ONLY,
      error: null,
      selection: null,
      edits: 0,
    },
    {
      name: 'a non-king moved onto a king selects the king',
      start: '4k4/9/9/9/9/9/9/9/9/R3K4 w - - 0 1',
      script: ['a0', 'e9'],
      board: '4k4/9/9/9/9/9/9/9/9/R3K4',
      error: null,
      selection: 'board e9',
      edits: 0,
    },
    {
      name: 'a chariot captures on its way, replacing the piece there',
      start: '4k4/9/9/9/9/9/9/9/9/R3K2n1 w - - 0 1',
      script: ['a0', 'h0'],
      board: '4k4/9/9/9/9/9/9/9/9/4K2R1',
      error: null,
      selection: null,
      edits: 1,
    },
    {
      name: 'a king walks inside its palace',
      script: ['e0', 'd1'],
      board: '4k4/9/9/9/9/9/9/9/3K5/9',
      error: null,
      selection: null,
      edits: 1,
    },
    {
      name: 'a king may not leave its palace',
      script: ['e0', 'e3'],
      board: KINGS_ONLY,
      error: 'king_outside_palace',
      selection: 'board e0',
      edits: 0,
    },
    {
      name: 'three loaded chariots: the tray has none left, and a tray press there is refused',
      start: '4k4/9/9/9/9/9/9/9/R8/R3K3R w - - 0 1',
      script: ['tray red X', 'b5'],
      board: '4k4/9/9/9/9/9/9/9/R8/R3K3R',
      error: null,
      selection: null,
      edits: 0,
    },
    {
      name: 'an empty square pressed with nothing selected does nothing',
      script: ['a5'],
      board: KINGS_ONLY,
      error: null,
      selection: null,
      edits: 0,
    },
  ];
  for (const c of cases) {
    const { state, edits } = run(c.start ? fromFen(c.start) : initialEditorState(), c.script);
    assert.equal(placement(state), c.board, `${c.name}: board`);
    assert.equal(state.errorCode, c.error, `${c.name}: error`);
    const s = state.selection;
    const shown =
      s === null
        ? null
        : s.kind === 'erase'
          ? 'erase'
          : s.kind === 'tray'
            ? `tray ${s.piece.side} ${s.piece.type}`
            : `board ${String.fromCharCode(97 + s.coord.col)}${s.coord.row}`;
    assert.equal(shown, c.selection, `${c.name}: selection`);
    assert.equal(edits, c.edits, `${c.name}: edits`);
  }
});

test('a tray piece with a full set on the board but pressed onto its own kind is still placed', () => {
  // Two chariots on the board: pressing one of them with a red chariot chosen
  // (chosen before the second was placed) replaces it by the same piece.
  let state = pressTray(fromFen('4k4/9/9/9/9/9/9/9/9/R3K4 w - - 0 1'), PIECES.red.X);
  state = pressSquare(state, sq('i0')).state;
  assert.equal(state.selection, null);
  state = { ...state, selection: { kind: 'tray', piece: PIECES.red.X } };
  const out = pressSquare(state, sq('a0'));
  assert.equal(out.edited, true);
  assert.equal(out.state.errorCode, null);
  const refused = pressSquare(state, sq('b5'));
  assert.equal(refused.edited, false);
  assert.equal(refused.state.errorCode, 'too_many_pieces');
  assert.equal(refused.state.selection, null);
});

test('legal target squares for the pieces that have few', () => {
  const base = initialEditorState();
  const count = (state: EditorState) => legalTargetsFor(state).length;
  assert.equal(count(pressTray(base, PIECES.red.S)), 5);
  assert.equal(count(pressTray(base, PIECES.black.T)), 7);
  assert.equal(count(pressTray(base, PIECES.red.X)), 0);
  assert.equal(count(pressTray(base, PIECES.red.C)), 0);
  assert.equal(count(pressSquare(base, sq('e9')).state), 9);
  assert.equal(count(base), 0);
});

test('remaining counts never go below zero', () => {
  const board = boardFromFen('4k4/9/9/9/9/9/9/9/R8/R3K3R w - - 0 1');
  assert.equal(remainingOf(board, PIECES.red.X), 0);
  assert.equal(remainingOf(board, PIECES.black.X), 2);
  assert.equal(remainingOf(boardWithKingsOnly(), PIECES.red.C), 5);
});

test('setup validation: one FEN for every code', () => {
  const cases: [string, SetupCode | null][] = [
    ['3k5/9/9/9/9/9/9/9/9/9 w', 'missing_king'],
    ['3k5/9/9/9/9/9/9/9/3K5/4K4 w', 'too_many_kings'],
    ['3k5/9/9/9/9/9/4K4/9/9/9 w', 'king_outside_palace'],
    ['3k5/9/9/9/9/9/9/9/9/A3K4 w', 'advisor_outside_palace'],
    ['3k5/9/9/9/9/9/9/9/9/4K4 w', null],
    ['3k5/9/9/9/9/9/9/4A4/9/4K4 w', 'advisor_not_diagonal'],
    ['3k5/4A4/9/9/9/9/9/9/9/4K4 w', 'advisor_wrong_side'],
    ['3k5/9/9/9/2B6/9/9/9/9/4K4 w', 'elephant_across_river'],
    // A red pawn one step ahead of its starting rank, on a file it could reach only sideways.
    ['3k5/9/9/9/9/1P7/9/9/9/4K4 w', 'pawn_illegal_square'],
    ['3k5/9/9/9/9/9/1P7/9/9/4K4 w', 'pawn_wrong_file'],
    // A red pawn on c1 and a black one on c8: behind their starting ranks, whatever the file.
    ['3k5/9/9/9/9/9/9/9/2P6/4K4 w', 'pawn_wrong_side'],
    ['3k5/2p6/9/9/9/9/9/9/9/4K4 w', 'pawn_wrong_side'],
    ['3k5/9/9/9/9/9/9/9/R8/RR2K4 w', 'too_many_pieces'],
    ['4k4/9/9/9/9/9/9/9/9/4K4 w', 'kings_facing'],
    // Red's chariot checks black and black's checks red: both kings in check.
    ['3k5/9/9/9/4r4/9/9/9/3R5/4K4 w', 'both_in_check'],
    // Black in check only: black is to move, and nothing is wrong.
    ['3k5/9/9/9/9/9/9/9/3R5/4K4 w', null],
  ];
  for (const [fen, code] of cases) assert.equal(validateSetup(boardFromFen(fen)), code, fen);
  const covered = new Set(cases.map(([, c]) => c));
  // The editor's own choice of side never leaves the side not to move in
  // check (the side in check is the one to move), so "opponent_in_check"
  // comes only from a position whose side is given, as a FEN gives it.
  const given = validateFenForEngine('3k5/9/9/9/9/9/9/9/3R5/4K4 w - - 0 1');
  assert.equal(given.ok ? null : given.errors[0].code, 'opponent_in_check');
  covered.add('opponent_in_check');
  for (const code of SETUP_CODES) assert.ok(covered.has(code), code);
});

test('misplaced pieces and counts are reported before facing kings', () => {
  assert.equal(validateSetup(boardFromFen('4k4/9/9/9/9/9/9/9/9/A3K4 w')), 'advisor_outside_palace');
  assert.equal(validateSetup(boardFromFen('4k4/9/9/9/9/9/9/9/R8/R3K3R w')), 'too_many_pieces');
});

test('facing kings never count as check: a checked black king with the kings facing is a facing problem', () => {
  // Only the kings on the e-file, and a red chariot checking black along the
  // ninth rank: black is in check, red is not, the kings face each other.
  const board = boardFromFen('R3k4/9/9/9/9/9/9/9/9/4K4 w');
  assert.equal(validateSetup(board), 'kings_facing');
  assert.equal(validateSetup(boardFromFen('4k4/9/9/9/9/9/9/9/9/4K4 w')), 'kings_facing');
});

test('a side to move the user chose is kept, and checked against the checks', () => {
  const quiet = boardFromFen('3k5/9/9/9/9/9/9/9/9/4K4 w');
  assert.equal(setupFen(quiet, 'black'), '3k5/9/9/9/9/9/9/9/9/4K4 b - - 0 1');
  assert.equal(validateSetup(quiet, 'black'), null);
  // Black in check with red to move: black's king could be taken.
  const blackChecked = boardFromFen('3k5/9/9/9/9/9/9/9/3R5/4K4 w');
  assert.equal(validateSetup(blackChecked, 'red'), 'opponent_in_check');
  assert.equal(validateSetup(blackChecked, null), null);
  assert.equal(editorSideToMove(blackChecked, null), 'black');
  assert.equal(editorSideToMove(quiet, null), 'red');
  assert.equal(editorSideToMove(quiet, 'black'), 'black');
});

test('the FEN of a set-up position takes its side to move from the checks', () => {
  assert.equal(setupFen(boardFromFen('3k5/9/9/9/9/9/9/9/3R5/4K4 w')), '3k5/9/9/9/9/9/9/9/3R5/4K4 b - - 0 1');
  assert.equal(setupFen(boardFromFen('3k5/9/9/9/9/9/9/9/9/4K4 b')), '3k5/9/9/9/9/9/9/9/9/4K4 w - - 0 1');
  assert.equal(setupFen(boardFromFen('3k5/9/9/9/4r4/9/9/9/3R5/4K4 w')), null);
});
