// The generators' formulaic texts: titles and short comments written in
// Chinese, as the books write them, each with its Vietnamese and English
// translation (the comment overlays) and, for titles, a Traditional form.
import type { PieceType, Side } from '../../web/xiangqi/board';
import type { Half } from './lines';

export interface Texts {
  zh: string;
  vi: string;
  en: string;
}

const HANT: Record<string, string> = {
  车: '車',
  马: '馬',
  将: '將',
  帅: '帥',
  杀: '殺',
  红: '紅',
  两: '兩',
  对: '對',
  胜: '勝',
  单: '單',
  双: '雙',
  战: '戰',
  弃: '棄',
  军: '軍',
  绝: '絕',
  实: '實',
  连: '連',
  静: '靜',
  变: '變',
  应: '應',
  后: '後',
  进: '進',
  闲: '閑',
  困: '困',
  毙: '斃',
  开: '開',
  动: '動',
  终: '終',
  负: '負',
  从: '從',
  这: '這',
  样: '樣',
  谱: '譜',
  试: '試',
  选: '選',
  题: '題',
  势: '勢',
  兑: '兌',
  优: '優',
  紧: '緊',
  余: '餘',
  仅: '僅',
  护: '護',
  卫: '衛',
  侧: '側',
  着: '著',
  盘: '盤',
  来: '來',
  种: '種',
  迟: '遲',
  们: '們',
  满: '滿',
  结: '結',
  点: '點',
  线: '線',
  长: '長',
  击: '擊',
  阵: '陣',
  习: '習',
  难: '難',
};

/** The Traditional form of a text made of the generators' own words. */
export function toHant(text: string): string {
  return [...text].map((c) => HANT[c] ?? c).join('');
}

const NUM_ZH = [
  '零',
  '一',
  '两',
  '三',
  '四',
  '五',
  '六',
  '七',
  '八',
  '九',
  '十',
  '十一',
  '十二',
  '十三',
  '十四',
  '十五',
];

export function zhCount(n: number): string {
  return NUM_ZH[n] ?? String(n);
}

const PIECE_ZH: Record<Side, Record<PieceType, string>> = {
  red: { X: '车', M: '马', T: '相', S: '仕', Tg: '帅', P: '炮', C: '兵' },
  black: { X: '车', M: '马', T: '象', S: '士', Tg: '将', P: '炮', C: '卒' },
};
const PIECE_VI: Record<PieceType, string> = { X: 'Xe', M: 'Mã', T: 'Tượng', S: 'Sĩ', Tg: 'Tướng', P: 'Pháo', C: 'Tốt' };
const PIECE_EN: Record<PieceType, [string, string]> = {
  X: ['chariot', 'chariots'],
  M: ['horse', 'horses'],
  T: ['elephant', 'elephants'],
  S: ['advisor', 'advisors'],
  Tg: ['king', 'kings'],
  P: ['cannon', 'cannons'],
  C: ['pawn', 'pawns'],
};
const SIDE_ZH: Record<Side, string> = { red: '红', black: '黑' };
const SIDE_VI: Record<Side, string> = { red: 'Đỏ', black: 'Đen' };
const SIDE_EN: Record<Side, string> = { red: 'Red', black: 'Black' };

const ATTACK_ORDER: PieceType[] = ['X', 'M', 'P', 'C'];

function capitalise(s: string): string {
  return s.charAt(0).toUpperCase() + s.slice(1);
}

function joinEn(parts: string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]}`;
}

/** The attacking force of a side ("车马炮", "Xe Mã Pháo", "Chariot, horse and cannon"). */
export function attackTexts(counts: Partial<Record<PieceType, number>>, side: Side): Texts {
  const zh: string[] = [];
  const vi: string[] = [];
  const en: string[] = [];
  for (const t of ATTACK_ORDER) {
    const n = counts[t] ?? 0;
    if (!n) continue;
    zh.push(n >= 2 ? `双${PIECE_ZH[side][t]}` : PIECE_ZH[side][t]);
    vi.push(n >= 2 ? `Song ${PIECE_VI[t]}` : PIECE_VI[t]);
    en.push(n >= 2 ? `two ${PIECE_EN[t][1]}` : `${PIECE_EN[t][0]}`);
  }
  if (zh.length === 0) return { zh: SIDE_ZH[side] + PIECE_ZH[side].Tg, vi: 'Tướng', en: 'King' };
  return { zh: zh.join(''), vi: vi.join(' '), en: capitalise(joinEn(en)) };
}

/** A defending force: its attacking pieces, then its advisors and elephants. */
export function defenceTexts(counts: Partial<Record<PieceType, number>>, side: Side): Texts {
  const pieces = attackTexts(counts, side);
  const hasPieces = ATTACK_ORDER.some((t) => (counts[t] ?? 0) > 0);
  const s = counts.S ?? 0;
  const t = counts.T ?? 0;
  let zh = '';
  let vi = '';
  let en = '';
  if (s === 2 && t === 2) {
    zh = `${PIECE_ZH[side].S}${PIECE_ZH[side].T}全`;
    vi = 'Sĩ Tượng toàn';
    en = 'full advisors and elephants';
  } else {
    const zs: string[] = [];
    const vs: string[] = [];
    const es: string[] = [];
    if (s) {
      zs.push(s === 2 ? `双${PIECE_ZH[side].S}` : `单${PIECE_ZH[side].S}`);
      vs.push(s === 2 ? 'Song Sĩ' : 'Sĩ');
      es.push(s === 2 ? 'two advisors' : 'an advisor');
    }
    if (t) {
      zs.push(t === 2 ? `双${PIECE_ZH[side].T}` : `单${PIECE_ZH[side].T}`);
      vs.push(t === 2 ? 'Song Tượng' : 'Tượng');
      es.push(t === 2 ? 'two elephants' : 'an elephant');
    }
    zh = zs.join('');
    vi = vs.join(' ');
    en = joinEn(es);
  }
  if (hasPieces) {
    return {
      zh: pieces.zh + zh,
      vi: [pieces.vi, vi].filter(Boolean).join(' '),
      en: [pieces.en, en].filter(Boolean).join(' with '),
    };
  }
  if (!zh) return { zh: `单${PIECE_ZH[side].Tg}`, vi: 'Tướng đơn', en: 'a bare king' };
  return { zh, vi, en };
}

/** "红先 三步杀" and its translations. */
export function mateTexts(side: Side, n: number): Texts {
  return {
    zh: `${SIDE_ZH[side]}先 ${zhCount(n)}步杀`,
    vi: `${SIDE_VI[side]} đi trước, sát sau ${n} nước`,
    en: `${SIDE_EN[side]} to move, mate in ${n}`,
  };
}

/**
 * The comment of a winning half-move from what it does: a sacrifice, a
 * capture, a check, a quiet move, and the final blow.
 */
export function moveComment(h: Half, opts: { sacrifice: boolean; last: boolean }): Texts {
  const side = h.side;
  const p = PIECE_ZH[side][h.piece.type];
  const pv = PIECE_VI[h.piece.type];
  const pe = PIECE_EN[h.piece.type][0];
  const victim = h.captured ? PIECE_ZH[h.captured.side][h.captured.type] : '';
  const victimVi = h.captured ? PIECE_VI[h.captured.type] : '';
  const victimEn = h.captured ? PIECE_EN[h.captured.type][0] : '';
  let zh: string;
  let vi: string;
  let en: string;
  if (opts.last && !h.check) {
    // No check, yet no legal move is left: in xiangqi that loses as mate does.
    zh = h.captured ? `${p}吃${victim}，困毙！` : `${p}闲着，困毙！`;
    vi = h.captured ? `${pv} ăn ${victimVi}, đối phương hết nước đi!` : `${pv} đi nước chờ, đối phương hết nước đi!`;
    en = h.captured
      ? `The ${pe} takes the ${victimEn}: no legal move is left!`
      : `A waiting ${pe} move: no legal move is left!`;
    return { zh, vi, en };
  }
  if (opts.last) {
    if (h.captured) {
      zh = `${p}吃${victim}，绝杀！`;
      vi = `${pv} ăn ${victimVi}, tuyệt sát!`;
      en = `The ${pe} takes the ${victimEn}: mate!`;
    } else {
      zh = `${p}将军，绝杀！`;
      vi = `${pv} chiếu tướng, tuyệt sát!`;
      en = `The ${pe} gives check: mate!`;
    }
    return { zh, vi, en };
  }
  if (opts.sacrifice) {
    zh = h.check ? `弃${p}将军。` : `弃${p}！`;
    vi = h.check ? `Thí ${pv} chiếu tướng.` : `Thí ${pv}!`;
    en = h.check ? `The ${pe} is given up with check.` : `The ${pe} is given up!`;
  } else if (h.captured) {
    zh = h.check ? `${p}吃${victim}将军。` : `${p}吃${victim}。`;
    vi = h.check ? `${pv} ăn ${victimVi} chiếu tướng.` : `${pv} ăn ${victimVi}.`;
    en = h.check ? `The ${pe} takes the ${victimEn} with check.` : `The ${pe} takes the ${victimEn}.`;
  } else if (h.check) {
    zh = `${p}将军。`;
    vi = `${pv} chiếu tướng.`;
    en = `The ${pe} gives check.`;
  } else {
    zh = `${p}静着，伏杀。`;
    vi = `${pv} đi nước êm, dọa sát.`;
    en = `A quiet ${pe} move that threatens mate.`;
  }
  return { zh, vi, en };
}

export const FROM_PLAY: Texts = { zh: '实战中局', vi: 'Trung cuộc thực chiến', en: 'From play' };

/** What the comment says when the engine's view of a game swings towards `side`. */
export type Swing = 'mate' | 'edge' | 'turn';

const SWING_TEXTS: Record<Swing, Record<Side, Texts>> = {
  mate: {
    red: {
      zh: '至此红方已有杀局。',
      vi: 'Đến đây Đỏ đã có thế thắng bằng chiếu hết.',
      en: 'From here Red has a forced mate.',
    },
    black: {
      zh: '至此黑方已有杀局。',
      vi: 'Đến đây Đen đã có thế thắng bằng chiếu hết.',
      en: 'From here Black has a forced mate.',
    },
  },
  edge: {
    red: {
      zh: '此后红方取得明显优势。',
      vi: 'Từ đây Đỏ giành ưu thế rõ rệt.',
      en: 'From here Red has a clear advantage.',
    },
    black: {
      zh: '此后黑方取得明显优势。',
      vi: 'Từ đây Đen giành ưu thế rõ rệt.',
      en: 'From here Black has a clear advantage.',
    },
  },
  turn: {
    red: { zh: '局势转向红方。', vi: 'Thế cờ chuyển sang có lợi cho Đỏ.', en: "The game turns in Red's favour." },
    black: { zh: '局势转向黑方。', vi: 'Thế cờ chuyển sang có lợi cho Đen.', en: "The game turns in Black's favour." },
  },
};

export function swingTexts(side: Side, kind: Swing): Texts {
  return SWING_TEXTS[kind][side];
}

/** Every comment a self-played game may carry. */
export const ALL_SWING_TEXTS: readonly Texts[] = Object.values(SWING_TEXTS).flatMap((bySide) => Object.values(bySide));
