import assert from 'node:assert/strict';
import { afterEach, beforeEach, test } from 'node:test';
import type { Cuc } from '../xiangqi/cuc';
import {
  isAnnotatorOnly,
  isCatalogBlurb,
  isVariationTreeLabel,
  stripDisplayedTreeNav,
  stripSourceJunk,
} from './commentCleaners';
import {
  clearCommentOverlayCache,
  commentOverlayText,
  loadCommentOverlay,
  localizeCuc,
  localizedProse,
} from './commentOverlays';
import { setBookDataClient, type BookDataClient } from './dataClientPort';

// Sample credits of the collection's own site and annotator (invented for the tests' sake).
const BANNER = '本谱由弈林旧谱站整理。';
const SITE_TAIL = '弈林旧谱站 yilin-oldbook.example 欢迎转载';

test('stripSourceJunk', () => {
  const cases: [string, string, string][] = [
    ['chapter marker', '|《象棋兵法》屏风马篇| 红方先行', '红方先行'],
    ['banner at the start', `${BANNER} 红方弃车`, '红方弃车'],
    ['english credit', 'Collected by Yilin Old Books (yilin-oldbook.example). Red sacrifices.', 'Red sacrifices.'],
    ['vietnamese credit', 'Sưu tầm bởi Yilin Old Books (yilin-oldbook.example). Đỏ thí xe.', 'Đỏ thí xe.'],
    ['site name to the end', `红方优势。${SITE_TAIL}`, '红方优势。'],
    ['address label to the end', '黑方失子。网址：yilin-oldbook.example/p/3', '黑方失子。'],
    ['address to the end', 'Red wins. https://www.yilin-oldbook.example/x', 'Red wins.'],
    ['annotator credit', '墨川注：此着精妙', '此着精妙'],
    ['vietnamese annotator credit', 'Lời bình của Mặc Xuyên: nước hay', 'nước hay'],
    ['white space', '  红方\n\t先行  ', '红方 先行'],
    ['nothing to strip', '炮二平五', '炮二平五'],
  ];
  for (const [name, text, want] of cases) assert.equal(stripSourceJunk(text), want, name);
});

test('text tests: blurbs, tree labels, annotator-only', () => {
  // A bare tree label also reads as annotator-only: both tests reduce the text the same way.
  const cases: [string, string, [boolean, boolean, boolean]][] = [
    ['one-sentence blurb', '这盘棋来介绍屏风马的一种变化。', [true, false, false]],
    ['traditional opening', '這一盘棋来介绍先手的攻法', [true, false, false]],
    ['two-sentence blurb is kept', '这盘棋来介绍屏风马。红方先弃后取。', [false, false, false]],
    ['numbered variations', '变一、二、三', [false, true, true]],
    ['next-move variation', '下着变增', [false, true, true]],
    ['one-book note', '（一本）', [false, true, true]],
    ['label word', '（自变）注', [false, true, true]],
    ['annotator credit with 注', '林岫按 注', [false, false, true]],
    ['annotator and "以下"', '墨注：以下', [false, false, true]],
    ['credit then a remark', '林岫按：红方可走车一平二', [false, false, false]],
    ['only junk', BANNER, [true, true, true]],
  ];
  for (const [name, text, [blurb, label, annotator]] of cases) {
    assert.equal(isCatalogBlurb(text), blurb, `${name}: blurb`);
    assert.equal(isVariationTreeLabel(text), label, `${name}: tree label`);
    assert.equal(isAnnotatorOnly(text), annotator, `${name}: annotator-only`);
  }
});

test('stripDisplayedTreeNav', () => {
  const cases: [string, string, string][] = [
    ['leading variation number', 'biến 2: Đỏ bỏ Xe để chiếu', 'Đỏ bỏ Xe để chiếu'],
    ['next move list', 'Nước sau biến sang 3, 4. Đen phải lui', 'Đen phải lui'],
    ['next variation', 'biến tiếp theo thứ 2, Đỏ thắng', 'Đỏ thắng'],
    ['ordinal variation', 'Biến thứ hai của nhánh A tiếp theo: hòa', 'hòa'],
    ['only at the very start', 'Đỏ đi tiếp, biến 2 rồi thắng', 'Đỏ đi tiếp, biến 2 rồi thắng'],
    ['blank before the phrase blocks it', '（一本） biến 2: tiếp', 'biến 2: tiếp'],
    ['parenthesised navigation note', 'Đỏ thắng (xem biến 3) .', 'Đỏ thắng.'],
    ['english variation note', 'Red wins (see variation B)!', 'Red wins!'],
    ['chinese numerals', '红方胜势 变三、四', '红方胜势'],
    ['leading punctuation', '：， Đỏ thắng', 'Đỏ thắng'],
  ];
  for (const [name, text, want] of cases) assert.equal(stripDisplayedTreeNav(text), want, name);
});

const OVERLAY_EN = {
  红方弃车: 'Red gives up the chariot.',
  '这盘棋来介绍屏风马。红方先弃后取。': 'A game on the Screen Horses. Red gives first, then takes.',
  黑方失子: 'biến 1: Black loses a piece (see variation A).',
  红方优势: `Red is better. ${SITE_TAIL}`,
  空白: '   ',
};
const OVERLAY_VI = { 红方弃车: 'Đỏ thí Xe.' };

test('localizedProse: one table of text by locale', () => {
  const overlays: Record<string, Record<string, string>> = { vi: OVERLAY_VI, en: OVERLAY_EN, zh: {}, 'zh-Hant': {} };
  // text, then the expected result in vi, en, zh, zh-Hant (undefined: the comment disappears)
  const cases: [string, string, (string | undefined)[]][] = [
    ['translated in both', '红方弃车', ['Đỏ thí Xe.', 'Red gives up the chariot.', '红方弃车', '红方弃车']],
    ['missing entry', '黑方反击', [undefined, undefined, '黑方反击', '黑方反击']],
    [
      'entry found after cleaning',
      `${BANNER}红方弃车`,
      ['Đỏ thí Xe.', 'Red gives up the chariot.', '红方弃车', '红方弃车'],
    ],
    ['zh-Hant is not converted', '紅方棄車', [undefined, undefined, '紅方棄車', '紅方棄車']],
    ['translation cleaned of navigation', '黑方失子', [undefined, 'Black loses a piece.', '黑方失子', '黑方失子']],
    ['translation cleaned of junk', '红方优势', [undefined, 'Red is better.', '红方优势', '红方优势']],
    ['blank translation', '空白', [undefined, undefined, '空白', '空白']],
    ['blurb removed everywhere', '这盘棋来介绍屏风马。', [undefined, undefined, undefined, undefined]],
    [
      'two sentences kept',
      '这盘棋来介绍屏风马。红方先弃后取。',
      [
        undefined,
        'A game on the Screen Horses. Red gives first, then takes.',
        '这盘棋来介绍屏风马。红方先弃后取。',
        '这盘棋来介绍屏风马。红方先弃后取。',
      ],
    ],
    ['variation numerals removed', '变一、二', [undefined, undefined, undefined, undefined]],
    ['one-book note removed', '（一本）', [undefined, undefined, undefined, undefined]],
    ['annotator only removed', '墨川按 注', [undefined, undefined, undefined, undefined]],
    ['source junk then text in zh', `红方胜。${SITE_TAIL}`, [undefined, undefined, '红方胜。', '红方胜。']],
    ['empty', '   ', [undefined, undefined, undefined, undefined]],
  ];
  const locales = ['vi', 'en', 'zh', 'zh-Hant'];
  for (const [name, text, wants] of cases) {
    locales.forEach((locale, i) =>
      assert.equal(localizedProse(locale, text, overlays[locale]), wants[i], `${name} (${locale})`),
    );
  }
});

test('localizeCuc: every prose field at any depth, on a copy', () => {
  const record: Cuc = {
    id: 1,
    initialFen: 'x',
    title: '红方弃车',
    description: '红方弃车',
    mainline: {
      label: '红方弃车',
      endsAtFigure: 1,
      moves: [{ step: 1, red: 'X1.1', black: null, comment: '黑方反击', note: '红方弃车', footnotes: ['a'] }],
      footnotes: [
        {
          id: 'a',
          atStep: 1,
          description: '变一',
          variants: [
            {
              label: '1',
              description: '红方弃车',
              moves: [{ step: 1, red: 'X1.2', black: null, blackNote: '黑方反击' }],
              footnotes: [{ id: 'b', atStep: 1, description: '红方优势', moves: [] }],
            },
          ],
        },
      ],
    },
  };
  const before = JSON.stringify(record);
  const en = localizeCuc(record, 'en', OVERLAY_EN);
  assert.equal(JSON.stringify(record), before, 'the record passed in is unchanged');
  assert.equal(en.title, '红方弃车', 'titles are never localised');
  assert.equal(en.mainline.label, '红方弃车');
  assert.equal(en.description, 'Red gives up the chariot.');
  const row = en.mainline.moves[0];
  assert.equal(row.note, 'Red gives up the chariot.');
  assert.equal('comment' in row, false, 'untranslated comment deleted');
  const fn = en.mainline.footnotes![0];
  assert.equal('description' in fn, false, 'tree label deleted');
  const variant = fn.variants![0];
  assert.equal(variant.description, 'Red gives up the chariot.');
  assert.equal('blackNote' in variant.moves[0], false);
  assert.equal(variant.footnotes![0].description, 'Red is better.', 'nested footnote');

  const zh = localizeCuc(record, 'zh', {});
  assert.equal(zh.mainline.moves[0].comment, '黑方反击', 'Chinese keeps the cleaned source');
  assert.equal(zh.mainline.footnotes![0].variants![0].footnotes![0].description, '红方优势');
});

test('commentOverlayText falls back to the text', () => {
  assert.equal(commentOverlayText({ a: 'b', c: '' }, 'a'), 'b');
  assert.equal(commentOverlayText({ a: 'b', c: '' }, 'c'), 'c');
  assert.equal(commentOverlayText(null, 'x'), 'x');
});

// ---------------------------------------------------------------------------
// Loading

type Answer = string | Error;
let requests: string[] = [];
let answers: Record<string, Answer> = {};
let gate: Promise<void> | null = null;

function fetchError(status?: number): Error {
  return Object.assign(new Error(status ? `HTTP ${status}` : 'network down'), {
    name: 'DataFetchError',
    status,
    offline: status === undefined,
  });
}

beforeEach(() => {
  requests = [];
  answers = {};
  gate = null;
  clearCommentOverlayCache();
  const client: BookDataClient = {
    itemEncPath: () => '',
    xqipuEncPath: () => '',
    commentOverlayEncPath: (k, l) => `${k}/comments.${l}.enc`,
    loadEncryptedCuc: async () => ({}),
    peekEncryptedCuc: () => undefined,
    async loadEncryptedText(path, version) {
      requests.push(`${path}?v=${version}`);
      if (gate) await gate;
      const a = answers[path];
      if (a instanceof Error) throw a;
      if (a === undefined) throw fetchError(404);
      return a;
    },
  };
  setBookDataClient(client);
});
afterEach(() => setBookDataClient(null));

test('comment overlays: found results and 404s are kept, other failures are not', async () => {
  answers['vkr/comments.en.enc'] = JSON.stringify({ 红方弃车: 'Red gives up the chariot.' });
  answers['zhong-ju-miao-shou-300/comments.vi.enc'] = fetchError(503) as unknown as string;
  const found = await loadCommentOverlay('vkr', 'en');
  assert.deepEqual(found, { found: true, overlay: { 红方弃车: 'Red gives up the chariot.' } });
  assert.equal(await loadCommentOverlay('vkr', 'en'), found);

  assert.deepEqual(await loadCommentOverlay('qtb:1', 'en'), { found: false, overlay: {} });
  await loadCommentOverlay('qtb:1', 'en');

  assert.deepEqual(await loadCommentOverlay('zhong-ju-miao-shou-300', 'vi'), { found: false, overlay: {} });
  answers['zhong-ju-miao-shou-300/comments.vi.enc'] = '{"a":"b"}';
  assert.deepEqual(await loadCommentOverlay('zhong-ju-miao-shou-300', 'vi'), { found: true, overlay: { a: 'b' } });

  // Versions: the comment version, else the data version.
  assert.deepEqual(requests, [
    'vkr/comments.en.enc?v=1',
    'qtb:1/comments.en.enc?v=3',
    'zhong-ju-miao-shou-300/comments.vi.enc?v=7',
    'zhong-ju-miao-shou-300/comments.vi.enc?v=7',
  ]);
  await loadCommentOverlay('sat-pha:lien-tuong-sat', 'en');
  assert.equal(requests.at(-1), 'sat-pha:lien-tuong-sat/comments.en.enc?v=1', 'no comment version: the data version');
});

test('comment overlays: Chinese asks for nothing; malformed content is an empty overlay', async () => {
  assert.deepEqual(await loadCommentOverlay('vkr', 'zh'), { found: true, overlay: {} });
  assert.deepEqual(await loadCommentOverlay('vkr', 'zh-Hant'), { found: true, overlay: {} });
  assert.deepEqual(requests, []);
  answers['vkr/comments.en.enc'] = '[1,2]';
  assert.deepEqual(await loadCommentOverlay('vkr', 'en'), { found: true, overlay: {} });
  answers['vkr/comments.vi.enc'] = 'not json';
  assert.deepEqual(await loadCommentOverlay('vkr', 'vi'), { found: false, overlay: {} });
  assert.deepEqual(await loadCommentOverlay('nope', 'vi'), { found: false, overlay: {} }, 'unknown book');
});

test('comment overlays: concurrent loads of one pair share one request', async () => {
  let open!: () => void;
  gate = new Promise((r) => (open = r));
  answers['vkr/comments.en.enc'] = '{"x":"y"}';
  const a = loadCommentOverlay('vkr', 'en');
  const b = loadCommentOverlay('vkr', 'en');
  const c = loadCommentOverlay('vkr', 'vi');
  open();
  assert.equal(await a, await b);
  await c;
  assert.deepEqual(requests, ['vkr/comments.en.enc?v=1', 'vkr/comments.vi.enc?v=1']);
});
