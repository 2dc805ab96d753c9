// Cleaning of the books' source comments. The comments are the source texts
// of the books as collected: they carry the collecting site's banner and
// credits, annotators' credits, variation-tree labels and navigation phrases
// that the reader does not show. Pure: no React.
//
// The site and annotator lists are our own sample content (the collection's
// site and its annotators); a content update that meets other credits adds
// them here.

/** The collecting site, as it signs the texts. */
const SITE = {
  zhName: '弈林旧谱站',
  address: 'yilin-oldbook.example',
  /** Banner sentence some texts begin with. */
  banner: '本谱由弈林旧谱站整理。',
};

const esc = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** A leading credit naming the site and its address, up to the first full stop after it. */
const LEADING_CREDIT = new RegExp(
  `^\\s*(?:collected by|source:|from|sưu tầm bởi|nguồn:|theo)\\s+yilin old books\\s*\\(?\\s*(?:https?://)?(?:www\\.)?${esc(SITE.address)}\\s*\\)?[^.]*\\.\\s*`,
  'iu',
);
const FROM_SITE_NAME = new RegExp(`${esc(SITE.zhName)}[\\s\\S]*$`, 'u');
const FROM_ADDRESS_LABEL = new RegExp(
  `(?:网址|網址|website|trang web)\\s*[:：]?\\s*(?:https?://)?(?:www\\.)?${esc(SITE.address)}[\\s\\S]*$`,
  'iu',
);
const FROM_ADDRESS = new RegExp(`(?:https?://)?(?:www\\.)?${esc(SITE.address)}[\\s\\S]*$`, 'iu');

/** The source's annotator: one Chinese and two Vietnamese forms of the credit. */
const ANNOTATOR_CREDIT = /(?:墨川注|Mặc Xuyên chú|Lời bình của Mặc Xuyên)\s*[:：]?\s*/giu;

/** Phrases by which the annotators and editors of the source editions sign an added note. */
const ANNOTATOR_PHRASES = [
  '墨川注',
  '墨川增注',
  '墨川按',
  '墨川拟续',
  '墨川补',
  '墨注',
  '墨按',
  '墨补',
  '林岫注',
  '林岫按',
  '林岫补遗',
  '林岫拟着',
  '林注',
  '林按',
  '石泉增',
  '石泉注',
  '石泉拟',
  '泉按',
  '编者注',
  '编者按',
];

const CHAPTER_MARKER = /\|?《象棋兵法》[^》|]{0,12}篇\|?\s*/gu;

const NUMERALS = '一二三四五六七八九十百廿卅';
const VARIATION_NOTATION: RegExp[] = [
  /（(?:一本|自变|正和|[^（）]*[变接][^（）]*)）/gu,
  new RegExp(`(?:下着)?变[${NUMERALS}]+(?:、[${NUMERALS}]+)*`, 'gu'),
  /下着变[增下]?/gu,
];

const PUNCTUATION_RUN = /[，,;；:：、。．.!！？?\s\-—–]+/gu;

function replaceVariationNotation(text: string): string {
  return VARIATION_NOTATION.reduce((t, re) => t.replace(re, ' '), text);
}

/** The text with variation notation and punctuation reduced to single blanks. */
function reducedForm(text: string): string {
  return replaceVariationNotation(text).replace(PUNCTUATION_RUN, ' ').trim();
}

export function stripSourceJunk(text: string): string {
  let t = text.replace(CHAPTER_MARKER, '');
  if (t.trimStart().startsWith(SITE.banner)) t = t.trimStart().slice(SITE.banner.length).trimStart();
  t = t.replace(LEADING_CREDIT, '');
  t = t.replace(FROM_SITE_NAME, '').replace(FROM_ADDRESS_LABEL, '').replace(FROM_ADDRESS, '');
  t = t.replace(ANNOTATOR_CREDIT, '');
  return t.replace(/\s+/gu, ' ').trim();
}

/** A single-sentence introduction of the game ("这盘棋来介绍…"), or nothing at all. */
export function isCatalogBlurb(text: string): boolean {
  const c = stripSourceJunk(text);
  if (c === '') return true;
  if (!/^[这這]一?盘棋来介绍/u.test(c)) return false;
  return !/[。．.！？]/u.test(c.replace(/[。．.！？]+$/u, ''));
}

const TREE_LABEL_WORDS = new Set(['增', '下', '着', '注']);

/** A label of the variation tree and nothing else. */
export function isVariationTreeLabel(text: string): boolean {
  const c = stripSourceJunk(text);
  if (c === '') return true;
  const r = reducedForm(c);
  return r === '' || TREE_LABEL_WORDS.has(r);
}

const ANNOTATOR_LEFTOVERS = new Set(['增', '下', '着', '注', '此变', '以下', '此下', '此后续着', '再往下为']);

/** An annotator's credit with no remark of its own. */
export function isAnnotatorOnly(text: string): boolean {
  const c = stripSourceJunk(text);
  if (c === '') return true;
  const without = ANNOTATOR_PHRASES.reduce((t, p) => t.split(p).join(' '), c);
  const r = reducedForm(without);
  return r === '' || ANNOTATOR_LEFTOVERS.has(r);
}

const NAV_NOTE_WORDS = [
  'biến',
  'nối tiếp',
  'tiếp biến',
  'tự biến',
  'biến riêng',
  'bản chính',
  'một quyển',
  'một biến',
  'nối với',
  'nối bản',
  'tiếp bản',
  'variation',
];
const NAV_NOTE = new RegExp(`\\([^()]*(?:${NAV_NOTE_WORDS.map(esc).join('|')})[^()]*\\)`, 'giu');

const NUMBER_LIST = String.raw`\d+(?:\s*,\s*\d+)*`;
const LEADING_NAV = new RegExp(
  '^(?:' +
    [
      String.raw`nước\s+(?:sau|tiếp\s+theo)(?:\s+biến)?(?:\s+(?:sang|thành))?\s+${NUMBER_LIST}`,
      String.raw`biến\s+tiếp\s+theo(?:\s+thứ)?\s+${NUMBER_LIST}`,
      String.raw`biến\s+thứ\s+\S+(?:\s+\S+){0,4}?\s+tiếp\s+theo`,
      String.raw`biến\s+\d+`,
    ].join('|') +
    String.raw`)[:，,.]?\s*`,
  'iu',
);

/** The text without the variation-tree labels and navigation phrases the reader's own tree replaces. */
export function stripDisplayedTreeNav(text: string): string {
  let t = replaceVariationNotation(text);
  t = t.replace(NAV_NOTE, ' ');
  t = t.replace(LEADING_NAV, '');
  t = t.replace(/\s+/gu, ' ');
  t = t.replace(/^[：:，,;；、.—–\-\s]+/u, '');
  t = t.replace(/\s+([。．.!！？?])/gu, '$1');
  return t.trim();
}
