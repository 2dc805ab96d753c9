import test from 'node:test';
import assert from 'node:assert/strict';
import {
  adjacentUserBookItemIds,
  buildUserBook,
  chapterPathKey,
  chapterPathLabel,
  chapterPathPrefixes,
  inlineMoves,
  migrateUserBooks,
  movesPartText,
  readMovesPart,
  removeBookFrom,
  removeChapterFrom,
  removeItemFrom,
  repairUserBooks,
  setLastItemIn,
  userBookCatalogRows,
  userBookCatalogTree,
  userBookItemsOf,
  userBookMovesKey,
  withMoves,
  withoutMoves,
  type UserBookItem,
  type UserBookMoves,
  type UserBooksData,
} from './userBooks';

const item = (id: string, bookId: string, sortIndex: number, chapterPath?: string[]): UserBookItem => ({
  id,
  bookId,
  title: id,
  fen: '',
  sortIndex,
  createdAt: sortIndex,
  ...(chapterPath ? { chapterPath } : {}),
});
const book = (id: string) => ({ id, title: id, createdAt: 1, updatedAt: 1 });

function library(): UserBooksData {
  return {
    books: [book('b1'), book('b2')],
    items: [
      item('i1', 'b1', 0, ['Openings', 'Central']),
      item('i2', 'b1', 1, ['Openings', 'Central', 'Deep']),
      item('i3', 'b1', 2, ['Open']),
      item('i4', 'b1', 3),
      item('j1', 'b2', 0, ['Openings']),
    ],
    lastItemByBook: { b1: 'i2', b2: 'j1' },
  };
}

test('building a book: ids, order, skipped blank titles keep their index gap', () => {
  const built = buildUserBook(
    ' Mine ',
    [
      { title: 'a', fen: 'x', uciMoves: [] },
      { title: '  ', fen: 'y' },
      { title: 'c', fen: 'z', chapterPath: ['Ch'], uciMoves: ['h2e2'] },
    ],
    1_700_000_000_000,
  );
  assert.ok(built);
  assert.match(built.book.id, /^ubook-[0-9a-z]+-[0-9a-z]{1,6}$/);
  assert.equal(built.book.title, 'Mine');
  assert.deepEqual(
    built.items.map((i) => [i.title, i.sortIndex, i.createdAt - 1_700_000_000_000, i.chapterPath, i.uciMoves]),
    [
      ['a', 0, 0, undefined, undefined],
      ['c', 2, 2, ['Ch'], ['h2e2']],
    ],
  );
  assert.ok(built.items[1].id.startsWith(`uitem-${(1_700_000_000_000 + 2).toString(36)}-`));
  assert.ok(built.items.every((i) => i.bookId === built.book.id));
  assert.equal(buildUserBook('  ', [{ title: 'a', fen: 'x' }], 1), undefined);
  assert.equal(buildUserBook('t', [], 1), undefined);
  assert.equal(buildUserBook('t', [{ title: ' ', fen: 'x' }], 1), undefined);
});

test('a stored record of another version is rebuilt field by field', () => {
  const migrated = migrateUserBooks({
    books: [
      { id: 'b1', title: 5, createdAt: 'x' },
      { id: 'b2', title: 'Two', createdAt: 3, updatedAt: 4 },
      { title: 'no id' },
      'junk',
    ],
    items: [
      { id: 'i1', bookId: 'b1', chapter: 'Openings / Central', fen: 7, uciMoves: ['h2e2', 3], moveTree: 'bad' },
      { id: 'i2', bookId: 'b2', title: 'T', chapterPath: [' A ', '', 4, 'B'], gameInfo: { red: ' R ', date: '?' } },
      { id: 'i3', bookId: 'gone' },
      { id: 'i4', bookId: 'b2', sortIndex: 9, createdAt: 8, chapter: '  ', gameInfo: { site: '' } },
    ],
    lastItemByBook: { b1: 'i1', b2: 'i1', gone: 'i3', b3: '' },
  });
  assert.deepEqual(migrated.books, [
    { id: 'b1', title: '—', createdAt: 0, updatedAt: 0 },
    { id: 'b2', title: 'Two', createdAt: 3, updatedAt: 4 },
  ]);
  assert.deepEqual(migrated.items, [
    {
      id: 'i1',
      bookId: 'b1',
      title: '—',
      fen: '',
      sortIndex: 0,
      createdAt: 0,
      uciMoves: ['h2e2'],
      chapterPath: ['Openings', 'Central'],
    },
    {
      id: 'i2',
      bookId: 'b2',
      title: 'T',
      fen: '',
      sortIndex: 1,
      createdAt: 0,
      gameInfo: { red: 'R' },
      chapterPath: ['A', 'B'],
    },
    { id: 'i4', bookId: 'b2', title: '—', fen: '', sortIndex: 9, createdAt: 8 },
  ]);
  assert.deepEqual(migrated.lastItemByBook, { b1: 'i1' });
  for (const junk of [null, 'x', 3, [], { books: 'x', items: {} }]) {
    assert.deepEqual(migrateUserBooks(junk), { books: [], items: [], lastItemByBook: {} });
  }
});

test('a current record keeps its items and loses only broken references', () => {
  const data = library();
  const repaired = repairUserBooks({ ...data, items: [...data.items, item('x', 'nobody', 0)] });
  assert.deepEqual(repaired.items, data.items);
  assert.deepEqual(repairUserBooks({ ...data, lastItemByBook: { b1: 'j1', b2: 'j1' } }).lastItemByBook, { b2: 'j1' });
  const same = repairUserBooks(data);
  assert.equal(same.items, data.items, 'a sound record is not copied');
});

test('removing chapters compares paths name by name', () => {
  const now = 99;
  const table: [string[], string[]][] = [
    [['Open'], ['i1', 'i2', 'i4']],
    [['Openings'], ['i3', 'i4']],
    [
      ['Openings', 'Central'],
      ['i3', 'i4'],
    ],
    [
      ['Openings', 'Central', 'Deep'],
      ['i1', 'i3', 'i4'],
    ],
    [
      ['Openings', 'Cent'],
      ['i1', 'i2', 'i3', 'i4'],
    ],
    [[], ['i1', 'i2', 'i3', 'i4']],
  ];
  for (const [path, left] of table) {
    const after = removeChapterFrom(library(), 'b1', path, now);
    assert.deepEqual(
      userBookItemsOf(after.items, 'b1').map((i) => i.id),
      left,
      path.join('/'),
    );
    assert.deepEqual(
      userBookItemsOf(after.items, 'b2').map((i) => i.id),
      ['j1'],
      'other books are untouched',
    );
    const touched = after.books.find((b) => b.id === 'b1')!.updatedAt;
    assert.equal(touched, left.length === 4 ? 1 : now, path.join('/'));
  }
  // The chapter held the last-opened item: the entry goes.
  assert.deepEqual(removeChapterFrom(library(), 'b1', ['Openings'], now).lastItemByBook, { b2: 'j1' });
});

test('removing the last item of the last chapter removes the book and its last-item entry', () => {
  let data = library();
  data = removeChapterFrom(data, 'b2', ['Openings'], 5);
  assert.deepEqual(
    data.books.map((b) => b.id),
    ['b1'],
  );
  assert.deepEqual(data.lastItemByBook, { b1: 'i2' });
  for (const id of ['i1', 'i2', 'i3']) data = removeItemFrom(data, id, 6);
  assert.deepEqual(
    data.books.map((b) => [b.id, b.updatedAt]),
    [['b1', 6]],
  );
  assert.deepEqual(data.lastItemByBook, {});
  data = removeItemFrom(data, 'i4', 7);
  assert.deepEqual(data, { books: [], items: [], lastItemByBook: {} });
  const before = library();
  assert.equal(removeItemFrom(before, 'nope', 1), before, 'an unknown id changes nothing');
  assert.equal(removeBookFrom(before, 'nope'), before);
  assert.deepEqual(
    removeBookFrom(before, 'b1').items.map((i) => i.id),
    ['j1'],
  );
});

test('the last item is recorded only for an item of that book', () => {
  const data = library();
  assert.deepEqual(setLastItemIn(data, 'b1', 'i3').lastItemByBook, { b1: 'i3', b2: 'j1' });
  assert.equal(setLastItemIn(data, 'b1', 'j1'), data);
  assert.equal(setLastItemIn(data, 'b1', 'missing'), data);
  assert.equal(setLastItemIn(data, 'b1', 'i2'), data, 'the same entry again is no change');
});

test('the catalogue tree, labels, keys and neighbours', () => {
  const items = userBookItemsOf(library().items, 'b1');
  const tree = userBookCatalogTree(items);
  const shape = (n: typeof tree): unknown => [n.title, n.itemCount, n.items.map((i) => i.id), n.children.map(shape)];
  assert.deepEqual(shape(tree), [
    '',
    4,
    ['i4'],
    [
      ['Openings', 2, [], [['Central', 2, ['i1'], [['Deep', 1, ['i2'], []]]]]],
      ['Open', 1, ['i3'], []],
    ],
  ]);
  assert.deepEqual(tree.children[0].children[0].children[0].path, ['Openings', 'Central', 'Deep']);
  assert.equal(chapterPathLabel(['A', 'B']), 'A / B');
  assert.notEqual(chapterPathKey(['A / B']), chapterPathKey(['A', 'B']));
  assert.deepEqual(chapterPathPrefixes(['A', 'B', 'C']), [['A'], ['A', 'B'], ['A', 'B', 'C']]);
  const flat = [item('a', 'b', 2, ['X']), item('b', 'b', 0, ['X']), item('c', 'b', 1), item('d', 'b', 3, ['X'])];
  assert.deepEqual(adjacentUserBookItemIds(flat, flat[0]), { prevId: 'b', nextId: 'd' });
  assert.deepEqual(adjacentUserBookItemIds(flat, flat[1]), { nextId: 'a' });
  assert.deepEqual(adjacentUserBookItemIds(flat, flat[2]), {});
});

test('catalogue rows: folders first, open ones followed by their content one level deeper', () => {
  const tree = userBookCatalogTree(userBookItemsOf(library().items, 'b1'));
  const shape = (open: string[][]) =>
    userBookCatalogRows(tree, new Set(open.map(chapterPathKey))).map((r) =>
      r.kind === 'folder' ? `${r.depth}:${r.node.title}${r.open ? '▼' : '›'}` : `${r.depth}:${r.number}.${r.item.id}`,
    );
  assert.deepEqual(shape([]), ['0:Openings›', '0:Open›', '0:1.i4']);
  assert.deepEqual(shape([['Openings'], ['Openings', 'Central'], ['Open']]), [
    '0:Openings▼',
    '1:Central▼',
    '2:Deep›',
    '2:1.i1',
    '0:Open▼',
    '1:1.i3',
    '0:1.i4',
  ]);
  // A subfolder left open under a closed folder stays hidden.
  assert.deepEqual(shape([['Openings', 'Central']]), ['0:Openings›', '0:Open›', '0:1.i4']);
});

test('moves parts: a hundred items to a part, keys the host accepts, and never one key for two books', () => {
  const cases: [string, number, string][] = [
    ['ubook-mxrzn79p-nwgcn7', 0, 'user-book-moves.ubook-mxrzn79p-nwgcn7.0'],
    ['ubook-mxrzn79p-nwgcn7', 99, 'user-book-moves.ubook-mxrzn79p-nwgcn7.0'],
    ['ubook-mxrzn79p-nwgcn7', 100, 'user-book-moves.ubook-mxrzn79p-nwgcn7.1'],
    ['ubook-mxrzn79p-nwgcn7', 9_999, 'user-book-moves.ubook-mxrzn79p-nwgcn7.99'],
    ['b', -3, 'user-book-moves.b.0'],
    ['b', 1e300, 'user-book-moves.b.0'],
    ['a.b', 0, 'user-book-moves.a_2e_b.0'],
    ['a_2e_b', 0, 'user-book-moves.a_5f_2e_5f_b.0'],
    ['../x y', 0, 'user-book-moves._2e__2e__2f_x_20_y.0'],
    ['棋', 0, 'user-book-moves._68cb_.0'],
  ];
  for (const [bookId, sortIndex, key] of cases) {
    const got = userBookMovesKey(bookId, sortIndex);
    assert.equal(got, key, bookId);
    // The host's rule for key names.
    assert.match(got, /^[A-Za-z0-9._-]+$/);
    assert.ok(!got.includes('..'), got);
  }
});

test('an item without its moves keeps what the catalogue shows, and gets them back whole', () => {
  const item = {
    id: 'i',
    bookId: 'b',
    title: 'Game',
    fen: '',
    sortIndex: 0,
    createdAt: 0,
    uciMoves: ['h2e2'],
    moveTree: [],
    gameInfo: { red: 'A', openingComment: 'Note' },
  };
  const bare = withoutMoves(item);
  assert.deepEqual(bare, {
    id: 'i',
    bookId: 'b',
    title: 'Game',
    fen: '',
    sortIndex: 0,
    createdAt: 0,
    gameInfo: { red: 'A' },
  });
  assert.equal(inlineMoves(bare), undefined);
  const moves = inlineMoves(item)!;
  assert.deepEqual(moves, { uciMoves: ['h2e2'], openingComment: 'Note' });
  assert.deepEqual(withMoves(bare, moves), {
    ...bare,
    uciMoves: ['h2e2'],
    gameInfo: { red: 'A', openingComment: 'Note' },
  });
  assert.deepEqual(withMoves(bare, {}), bare);
});

test('a moves part stores each tree as a line, the main line only when the tree does not give it', () => {
  const tree = [
    { uci: 'h2e2', children: [{ uci: 'h9g7', children: [], comment: 'Reply' }] },
    { uci: 'b2e2', children: [] },
  ];
  const cases: [string, UserBookMoves, (text: string) => boolean][] = [
    ['tree and its own main line', { uciMoves: ['h2e2', 'h9g7'], moveTree: tree }, (t) => !t.includes('uciMoves')],
    ['tree without a main line of its own', { moveTree: tree }, (t) => t.includes('"uciMoves":[]')],
    ['a main line that differs from the tree', { uciMoves: ['c3c4'], moveTree: tree }, (t) => t.includes('c3c4')],
    [
      'moves only, with the opening comment',
      { uciMoves: ['h2e2'], openingComment: 'Note' },
      (t) => !t.includes('line'),
    ],
    ['nothing', {}, () => true],
  ];
  for (const [name, moves, shape] of cases) {
    const text = movesPartText({ i: moves });
    assert.ok(shape(text), `${name}: ${text}`);
    assert.ok(!text.includes('children'), name);
    assert.deepEqual(readMovesPart(text), { i: moves }, name);
  }
  // A part first written with nested trees still reads.
  const nested = JSON.stringify({
    state: { moves: { i: { uciMoves: ['h2e2', 'h9g7'], moveTree: tree } } },
    version: 0,
  });
  assert.deepEqual(readMovesPart(nested), { i: { uciMoves: ['h2e2', 'h9g7'], moveTree: tree } });
  for (const bad of [null, '', '{', '[]', '{"state":{"moves":7}}']) assert.deepEqual(readMovesPart(bad), {});
});
