// The annotated sample items, written by hand: one for every shape the reader
// shows (a line with a result, a fork of two footnotes, variants with a
// nested footnote, methods, a black-side footnote, a line that starts with
// black, two games in one item, squares that override a sloppy notation, a
// half-move that cannot be played, and notes and comments carrying the source
// junk that the cleaners remove). Their moves are given in engine squares and
// written out in notation by the rules core, so every line is legal except the
// one that is meant not to be.
import type { Side } from '../../web/xiangqi/board';
import { boardFromFen } from '../../web/xiangqi/board';
import { boardToFen } from '../../web/xiangqi/fen';
import type { Cuc, CucLine, Footnote, MoveRow } from '../../web/xiangqi/cuc';
import { layOutLine, playUci, plyPlace, type Half, type LinePlan } from './lines';
import { START_FEN } from './selfplay';

/** A Chinese text with its translations; `vi` is left out on purpose for one of them. */
export interface SampleText {
  zh: string;
  vi?: string;
  en: string;
}

export interface Sample {
  bookKey: string;
  item: Cuc;
  shape: string;
  title: { vi: string; en: string; zh: string; 'zh-Hant': string };
  texts: SampleText[];
  /** The one sample whose line holds a half-move the rules refuse. */
  unreplayable?: boolean;
}

type Spec = string | [string, SampleText?];

/**
 * Plays engine moves from `fen` (starting at ply `startPly` of an item whose
 * first mover is `first`) and lays them out as rows, with each move's prose.
 */
function rows(fen: string, first: Side, specs: Spec[], startPly = 0, texts: SampleText[] = []): MoveRow[] {
  let board = boardFromFen(fen);
  const halves: Half[] = [];
  specs.forEach((spec, i) => {
    const [uci, text] = typeof spec === 'string' ? [spec, undefined] : spec;
    const side = plyPlace(startPly + i, first).side;
    const played = playUci(board, side, uci);
    if (!played) throw new Error(`sample move ${uci} is not legal`);
    if (text) {
      played.half.note = text.zh;
      texts.push(text);
    }
    halves.push(played.half);
    board = played.after;
  });
  return layOutLine({ halves }, first, startPly).moves;
}

/** The position after engine moves from `fen`. */
function fenAfter(fen: string, first: Side, moves: string[]): string {
  let board = boardFromFen(fen);
  moves.forEach((uci, i) => {
    const p = playUci(board, plyPlace(i, first).side, uci);
    if (!p) throw new Error(`sample move ${uci} is not legal`);
    board = p.after;
  });
  return boardToFen(board, plyPlace(moves.length, first).side);
}

function line(moves: MoveRow[], footnotes?: Footnote[]): CucLine {
  const l: CucLine = { label: 'main', endsAtFigure: moves[moves.length - 1]?.step ?? 0, moves };
  if (footnotes?.length) l.footnotes = footnotes;
  return l;
}

function title(zh: string, zhHant: string, vi: string, en: string): Sample['title'] {
  return { zh: `示例：${zh}`, 'zh-Hant': `示例：${zhHant}`, vi: `Mẫu: ${vi}`, en: `Sample: ${en}` };
}

const T = (zh: string, vi: string | undefined, en: string): SampleText =>
  vi === undefined ? { zh, en } : { zh, vi, en };

// The central cannon against the screen horses, the line most samples grow from.
const CANNON_SCREEN = ['h2e2', 'h9g7', 'h0g2', 'i9h9', 'i0h0', 'b9c7'];

export function buildSamples(): Sample[] {
  const out: Sample[] = [];

  // 1. A main line with a result (the classic manual "vkr").
  {
    const texts: SampleText[] = [];
    const moves = rows(
      START_FEN,
      'red',
      [
        [
          'h2e2',
          T(
            '中炮开局，直指中路。',
            'Pháo đầu mở cuộc, nhắm thẳng trung lộ.',
            'The central cannon opens, aiming at the centre.',
          ),
        ],
        [
          'h9g7',
          T('黑方跳马保护中卒。', 'Đen nhảy Mã giữ Tốt đầu.', 'Black brings the horse out to guard the central pawn.'),
        ],
        'h0g2',
        'i9h9',
        [
          'i0h0',
          T(
            '双方出车，局面平稳。',
            'Hai bên ra Xe, thế cờ cân bằng.',
            'Both sides develop their chariots; the game is level.',
          ),
        ],
        'h7h3',
        [
          'b0c2',
          T(
            '红方子力出动较快，稍占先手。',
            'Đỏ ra quân nhanh hơn, hơi chiếm tiên.',
            'Red develops faster and keeps a small lead.',
          ),
        ],
      ],
      0,
      texts,
    );
    moves[moves.length - 1]!.result = 'red-advantage';
    out.push({
      bookKey: 'vkr',
      shape: 'main line with a result',
      title: title(
        '中炮对屏风马的开局',
        '中炮對屏風馬的開局',
        'Pháo đầu đối Bình phong Mã',
        'Central cannon against the screen horses',
      ),
      texts,
      item: { id: 1, initialFen: START_FEN, title: 'Mẫu: Pháo đầu đối Bình phong Mã', mainline: line(moves) },
    });
  }

  // 2. A last row with two playable footnotes ("qtb:1").
  {
    const texts: SampleText[] = [];
    const main = rows(
      START_FEN,
      'red',
      [['h2e2', T('红方架中炮。', 'Đỏ đặt Pháo đầu.', 'Red sets up the central cannon.')], 'h9g7', 'h0g2', 'i9h9'],
      0,
      texts,
    );
    main[main.length - 1]!.footnotes = ['a', 'b'];
    const after = fenAfter(START_FEN, 'red', ['h2e2', 'h9g7', 'h0g2', 'i9h9']);
    const a = rows(
      after,
      'red',
      [
        [
          'i0h0',
          T('出直车，最常见。', 'Ra Xe thẳng, phổ biến nhất.', 'The chariot comes straight out, the usual move.'),
        ],
        'b9c7',
      ],
      4,
      texts,
    );
    const b = rows(
      after,
      'red',
      [
        [
          'g3g4',
          T('进七兵，另一种下法。', 'Tiến Tốt bảy, một cách đi khác.', 'The pawn advances: another way to play.'),
        ],
        'h7i7',
      ],
      4,
      texts,
    );
    // Rows of a branch carry the host line's numbering.
    out.push({
      bookKey: 'qtb:1',
      shape: 'last row with two playable footnotes',
      title: title('两种续着', '兩種續著', 'Hai cách đi tiếp', 'Two ways to go on'),
      texts,
      item: {
        id: 1,
        initialFen: START_FEN,
        title: 'Mẫu: Hai cách đi tiếp',
        mainline: line(main, [
          { id: 'a', atStep: 3, altMove: a[0]!.red!, moves: a },
          { id: 'b', atStep: 3, altMove: b[0]!.red!, moves: b },
        ]),
      },
    });
  }

  // 3. Variants with a nested footnote.
  {
    const texts: SampleText[] = [];
    const main = rows(START_FEN, 'red', [['h2e2', T('中炮。', 'Pháo đầu.', 'Central cannon.')], 'h9g7'], 0, texts);
    main[main.length - 1]!.footnotes = ['a'];
    const after = fenAfter(START_FEN, 'red', ['h2e2', 'h9g7']);
    const v1 = rows(
      after,
      'red',
      [['h0g2', T('正着，跳马。', 'Nước chính: nhảy Mã.', 'The main move: the horse jumps out.')], 'i9h9'],
      2,
      texts,
    );
    v1[v1.length - 1]!.footnotes = ['n'];
    const after1 = fenAfter(after, 'red', ['h0g2', 'i9h9']);
    const nested = rows(
      after1,
      'red',
      [['i0h0', T('嵌套的分支：出车。', 'Nhánh lồng: ra Xe.', 'A nested branch: the chariot comes out.')], 'b9c7'],
      4,
      texts,
    );
    const v2 = rows(
      after,
      'red',
      [
        ['b0c2', T('另一变：左马先出。', 'Biến khác: Mã trái ra trước.', 'Another line: the left horse first.')],
        'g6g5',
      ],
      2,
      texts,
    );
    out.push({
      bookKey: 'fan-gong-ma-zhuan-ji',
      shape: 'variants with a nested footnote',
      title: title('变例与嵌套分支', '變例與嵌套分支', 'Các biến và nhánh lồng', 'Variants and a nested branch'),
      texts,
      item: {
        id: 1,
        initialFen: START_FEN,
        title: 'Mẫu: Các biến và nhánh lồng',
        mainline: line(main, [
          {
            id: 'a',
            atStep: 2,
            description: T('第二回合的两种选择。', 'Hai lựa chọn ở nước thứ hai.', 'Two choices at the second move.')
              .zh,
            variants: [
              {
                label: '1',
                altMove: v1[0]!.red!,
                moves: v1,
                footnotes: [{ id: 'n', atStep: 3, altMove: nested[0]!.red!, moves: nested }],
              },
              { label: '2', altMove: v2[0]!.red!, moves: v2 },
            ],
          },
        ]),
      },
    });
    texts.push(T('第二回合的两种选择。', 'Hai lựa chọn ở nước thứ hai.', 'Two choices at the second move.'));
  }

  // 4. Methods: other ways on from the end of the main line.
  {
    const texts: SampleText[] = [];
    const main = rows(
      START_FEN,
      'red',
      [['h2e2', T('中炮开局。', 'Pháo đầu khai cuộc.', 'The central cannon opening.')], 'h9g7', 'h0g2', 'b9c7'],
      0,
      texts,
    );
    const after = fenAfter(START_FEN, 'red', ['h2e2', 'h9g7', 'h0g2', 'b9c7']);
    const m1 = rows(
      after,
      'red',
      [['i0h0', T('第一种方法：出车。', 'Cách thứ nhất: ra Xe.', 'First way: develop the chariot.')], 'i9h9'],
      4,
      texts,
    );
    const m2 = rows(
      after,
      'red',
      [['g3g4', T('第二种方法：进兵。', 'Cách thứ hai: tiến Tốt.', 'Second way: advance the pawn.')], 'g6g5'],
      4,
      texts,
    );
    out.push({
      bookKey: 'fan-gong-ma-zhuan-ji',
      shape: 'methods',
      title: title('两种方法', '兩種方法', 'Hai cách giải', 'Two methods'),
      texts,
      item: {
        id: 2,
        initialFen: START_FEN,
        title: 'Mẫu: Hai cách giải',
        mainline: line(main),
        methods: [
          { id: 1, label: 'Cách 1', firstMove: m1[0]!.red!, moves: m1 },
          { id: 2, label: 'Cách 2 (tiến Tốt)', firstMove: m2[0]!.red!, introNote: 'Tiến Tốt trước', moves: m2 },
        ],
      },
    });
  }

  // 5. A black-side footnote: black's half of a row has another reply.
  {
    const texts: SampleText[] = [];
    const main = rows(
      START_FEN,
      'red',
      [
        'h2e2',
        ['h9g7', T('黑方屏风马。', 'Đen bày Bình phong Mã.', 'Black sets up the screen horses.')],
        'h0g2',
        'i9h9',
      ],
      0,
      texts,
    );
    main[1]!.footnotes = ['a'];
    main[main.length - 1]!.result = 'red-advantage';
    const afterRed = fenAfter(START_FEN, 'red', ['h2e2', 'h9g7', 'h0g2']);
    const alt = rows(
      afterRed,
      'red',
      [
        ['b7e7', T('黑方另走顺炮。', 'Đen đổi sang Pháo thuận.', 'Black answers with the same-side cannon instead.')],
        'i0h0',
        'i9h9',
      ],
      3,
      texts,
    );
    out.push({
      bookKey: 'fan-gong-ma-zhuan-ji',
      shape: 'black-side footnote',
      title: title('黑方的另一应法', '黑方的另一應法', 'Nước đáp khác của Đen', "Black's other reply"),
      texts,
      item: {
        id: 3,
        initialFen: START_FEN,
        title: 'Mẫu: Nước đáp khác của Đen',
        mainline: line(main, [{ id: 'a', atStep: 2, side: 'black', altMove: alt[0]!.black!, moves: alt }]),
      },
    });
  }

  // 7. Two games in one item.
  {
    const texts: SampleText[] = [];
    const g1 = rows(
      START_FEN,
      'red',
      [['h2e2', T('第一局：中炮。', 'Ván thứ nhất: Pháo đầu.', 'First game: the central cannon.')], 'h7e7', 'h0g2'],
      0,
      texts,
    );
    g1[g1.length - 1]!.result = 'red-advantage';
    const g2 = rows(
      START_FEN,
      'red',
      [
        [
          'c3c4',
          T('第二局：仙人指路。', 'Ván thứ hai: Tiên nhân chỉ lộ.', "Second game: the immortal's pointing pawn."),
        ],
        'g6g5',
        'b2c2',
      ],
      0,
      texts,
    );
    out.push({
      bookKey: 'fan-gong-ma-zhuan-ji',
      shape: 'a cuoc of two',
      title: title('一题两局', '一題兩局', 'Hai ván trong một bài', 'Two games in one item'),
      texts,
      item: {
        id: 4,
        initialFen: START_FEN,
        title: 'Mẫu: Hai ván trong một bài',
        mainline: line(g1),
        cuoc: [{ mainline: line(g1) }, { mainline: line(g2) }],
      },
    });
  }

  // 9. A half-move the rules refuse: the reader stops there and says so.
  {
    const texts: SampleText[] = [];
    const main = rows(
      START_FEN,
      'red',
      [['h2e2', T('开局正常。', 'Khai cuộc bình thường.', 'A normal start.')], 'h9g7'],
      0,
      texts,
    );
    const broken = T(
      '原谱此着有误，无法走出。',
      'Nước này trong sách gốc bị sai, không đi được.',
      'The source has a misprint here: this move cannot be played.',
    );
    texts.push(broken);
    main.push({ step: 2, red: 'X1.9', black: 'X9.1', note: broken.zh });
    out.push({
      bookKey: 'fan-gong-ma-zhuan-ji',
      shape: 'unreplayable half-move',
      title: title('原谱错着', '原譜錯著', 'Nước sai của sách gốc', 'A misprinted move'),
      texts,
      unreplayable: true,
      item: { id: 5, initialFen: START_FEN, title: 'Mẫu: Nước sai của sách gốc', mainline: line(main) },
    });
  }

  // 10. Note, black note and comment together, with the source junk the cleaners remove.
  {
    const texts: SampleText[] = [];
    const main = rows(START_FEN, 'red', CANNON_SCREEN, 0);
    // A banner before the note, an annotator's credit before the black note;
    // the comment of the same row is never shown beside them.
    main[0]!.note = '本谱由弈林旧谱站整理。红方中炮开局。';
    texts.push(T('红方中炮开局。', 'Đỏ khai cuộc bằng Pháo đầu.', 'Red opens with the central cannon.'));
    main[0]!.blackNote = '墨川注：黑方以屏风马应战。';
    texts.push(T('黑方以屏风马应战。', 'Đen đáp bằng Bình phong Mã.', 'Black answers with the screen horses.'));
    main[0]!.comment = '双方都是常见的开局。';
    texts.push(
      T('双方都是常见的开局。', 'Cả hai bên đều đi khai cuộc quen thuộc.', 'Both sides play a familiar opening.'),
    );
    // A bare variation label: removed in every language.
    main[1]!.comment = '变一、二';
    // A one-sentence introduction of the game: removed too.
    main[2]!.comment = '这盘棋来介绍中炮对屏风马。';
    // The site's address after the real text: cut off.
    main[2]!.note = '红方出车抢先。弈林旧谱站 yilin-oldbook.example';
    texts.push(T('红方出车抢先。', 'Đỏ ra Xe giành tiên.', 'Red brings the chariot out first.'));
    // One comment is deliberately left without its Vietnamese translation.
    main[2]!.blackNote = '黑方再跳左马。';
    texts.push(T('黑方再跳左马。', undefined, 'Black brings the other horse out.'));
    main[main.length - 1]!.result = 'red-advantage';
    out.push({
      bookKey: 'fan-gong-ma-zhuan-ji',
      shape: 'note, black note and comment with source junk',
      title: title('注释与来源杂讯', '注釋與來源雜訊', 'Lời bình và phần thừa của nguồn', 'Notes and source clutter'),
      texts,
      item: { id: 6, initialFen: START_FEN, title: 'Mẫu: Lời bình và phần thừa của nguồn', mainline: line(main) },
    });
  }

  // 6. A line that starts with black (red null in the first row): a middlegame item.
  {
    const texts: SampleText[] = [];
    const start = fenAfter(START_FEN, 'red', ['h2e2']);
    const main = rows(
      start,
      'black',
      [
        ['h9g7', T('黑方先走：跳马。', 'Đen đi trước: nhảy Mã.', 'Black to move: the horse jumps out.')],
        ['h0g2', T('红方也跳马。', 'Đỏ cũng nhảy Mã.', 'Red brings a horse out as well.')],
        [
          'i9h9',
          T(
            '黑方出车，中局开始。',
            'Đen ra Xe, trung cuộc bắt đầu.',
            'Black develops the chariot; the middlegame begins.',
          ),
        ],
      ],
      0,
      texts,
    );
    main[main.length - 1]!.result = 'black-advantage';
    out.push({
      bookKey: 'zhong-ju-miao-shou-300',
      shape: 'red null in the first row',
      title: title('黑方先行', '黑方先行', 'Đen đi trước', 'Black moves first'),
      texts,
      item: { id: 2, initialFen: start, title: 'Mẫu: Đen đi trước', mainline: line(main) },
    });
  }

  // 8. Squares that override the notation: the source wrote two chariots on
  // one file without saying which one moves.
  {
    const texts: SampleText[] = [];
    const fen = '3ak4/4a4/9/9/9/4R4/9/9/4R4/3K5 w - - 0 1';
    const played = rows(
      fen,
      'red',
      [
        [
          'e1e3',
          T(
            '后车上前，双车连成一线。',
            'Xe sau tiến lên, hai Xe nối thành một hàng.',
            'The rear chariot moves up and the two chariots join on the file.',
          ),
        ],
        'e9f9',
      ],
      0,
      texts,
    );
    // The source's notation: no front or rear mark, which alone would move the front chariot.
    played[0]!.red = 'X5.2';
    played[0]!.redFromTo = [
      [4, 1],
      [4, 3],
    ];
    played[played.length - 1]!.result = 'red-advantage';
    out.push({
      bookKey: 'wu-guan-jun-zhong-ju',
      shape: 'from-to squares override the notation',
      title: title('坐标优先于记谱', '座標優先於記譜', 'Tọa độ thắng ký pháp', 'Squares win over notation'),
      texts,
      item: { id: 2, initialFen: fen, title: 'Mẫu: Tọa độ thắng ký pháp', mainline: line(played) },
    });
  }

  // 11. The reading guide's start item of a mating book: a mate in two where
  // black has two equal defences, so the line forks into two variants.
  {
    const texts: SampleText[] = [];
    const fen = '3c1a3/5NC2/3a1k3/3R5/9/9/9/3K5/9/9 w - - 0 1';
    const board = boardFromFen(fen);
    const quiet = T(
      '马吃炮，静着伏杀。',
      'Mã ăn Pháo, nước êm dọa sát.',
      'The horse takes the cannon: a quiet move that threatens mate.',
    );
    const mate = T('车将军，绝杀！', 'Xe chiếu tướng, tuyệt sát!', 'The chariot gives check: mate!');
    const other = T(
      '另一种应法，结果相同。',
      'Một cách chống đỡ khác, kết quả như nhau.',
      'Another defence, with the same result.',
    );
    texts.push(quiet, mate, other);
    const first = playUci(board, 'red', 'f8d9')!;
    first.half.note = quiet.zh;
    const branch = (reply: string): LinePlan => {
      const r = playUci(first.after, 'black', reply)!;
      const m = playUci(r.after, 'red', 'd6f6')!;
      m.half.note = mate.zh;
      return { halves: [r.half, m.half], result: 'red-wins' };
    };
    const second = branch('d7e8');
    second.description = other.zh;
    const laid = layOutLine({ halves: [first.half], fork: [branch('f9e8'), second] }, 'red');
    out.push({
      bookKey: 'sat-pha:sha-zhao-da-quan',
      shape: 'guide start item: a mate in two with two equal defences',
      title: title(
        '马车配合 红先 两步杀',
        '馬車配合 紅先 兩步殺',
        'Mã Xe phối hợp, sát sau 2 nước',
        'Horse and chariot: mate in 2',
      ),
      texts,
      item: {
        id: 9,
        initialFen: fen,
        title: 'Mẫu: Mã Xe phối hợp, sát sau 2 nước',
        mainline: line(laid.moves, laid.footnotes),
      },
    });
  }

  return out;
}
