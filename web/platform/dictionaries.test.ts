import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync, existsSync } from 'node:fs';
import { join, resolve } from 'node:path';

// The four interface dictionaries must stay interchangeable: a text missing
// from one language silently falls back to Vietnamese, and a placeholder
// missing from one translation shows a raw "{{name}}" or drops a number.

const ROOT = resolve(__dirname, '..', '..');
const LANGUAGES = ['vi', 'en', 'zh', 'zh-Hant'] as const;

type Dictionary = { ui: Record<string, unknown>; notation: Record<string, unknown> };

function loadDictionary(code: string): Dictionary {
  return JSON.parse(readFileSync(join(ROOT, 'assets', 'i18n', `${code}.json`), 'utf8'));
}

/** Flattens nested groups into dotted keys; every leaf must be a string. */
function flatten(node: unknown, prefix = '', out = new Map<string, string>()) {
  if (typeof node === 'string') {
    out.set(prefix, node);
    return out;
  }
  assert.ok(node && typeof node === 'object' && !Array.isArray(node), `"${prefix}" is neither a text nor a group`);
  for (const [name, child] of Object.entries(node as Record<string, unknown>)) {
    flatten(child, prefix ? `${prefix}.${name}` : name, out);
  }
  return out;
}

function placeholdersOf(text: string): string[] {
  return [...new Set([...text.matchAll(/\{\{\s*([\w.]+)\s*\}\}/g)].map((m) => m[1]))].sort();
}

// Every key of the namespace "ui", by group. A line without a colon continues the group above.
const KEY_LIST = `
  tabs: home library openings review history info
  common: noInternet loadError loading retry unreadableKept unreadableLeft dismiss screenError itemDamaged connectionDropped redirectRefused bodyTooLarge
  xqipu: title subtitle sessions chapters games sessionMeta notFound unavailable loadFailed pageOf
     prevChapter nextChapter itemTitle chapterTitle books.fei-xiang-ju books.qi-ma-ju
     books.si-giac-phao books.qua-cung-phao-ju books.trung-phao-ju
     books.trung-phao-doi-binh-phong-ma books.thuan-phao books.liet-phao books.tien-nhan-chi-lo
  library: eyebrow appTitle heroSubtitle catalogTitle catalogSubtitle continueTitle playTitle
     playSubtitle setupBoardTitle setupBoardSubtitle setupBoardSubtitleDesktop addBookTitle
     addBookSubtitle myBooksTitle savedPositionsTitle savedPositionsSubtitle shareAppTitle
     shareAppSubtitle shareAppCopied reviewTitle reviewSubtitle reviewDueSubtitle chapter volume
     volumeRange volumes itemsCuc itemsBai chapters unitCuc unitBai unitCucLower unitBaiLower
     openingCuc tour.play tour.setupBoard tour.setupBoardDesktop tour.addBook tour.help
  userBook: addTitle untitled hint importing notFound empty delete deleteConfirmTitle
     deleteConfirmMessage deleteChapter rename branchesDropped deleteChapterConfirmTitle deleteChapterConfirmMessage
     deleteItem deleteItemConfirmTitle deleteItemConfirmMessage ungrouped backToChapters
     backToParent tooManyGames fileTooLarge importFileTooLarge importFileEmpty importNotRecognized
     importNoGames importingProgress
  catalog: sectionIncludes sectionPart
  explore: eyebrow title intro ui boardStyle boardSkin pieceSkin skinOption feedback sound soundHint
     haptics hapticsHint remindersTitle remindersSubtitle reminderTimeTitle language contact
     contactMessengerTitle contactMessengerSubtitle dev devEngine guide appIntro cucTour cucTourHint
     solveTour solveTourHint playTour playTourHint setupTour setupTourHint
  locale: system vi en zh zh-Hant
  theme: light dark system
  reviewReminder: title body preTitle preMessage preTimeLabel preAllow preLater deniedTitle
     deniedBody deniedOpenSettings
  book: notFound notFoundBook notFoundBookSegment notFoundItem prevItem nextItem progressSolved
     dueCount noData qtbEndgameComingSoon
  bookGuide: skip next done step banner notAvailable exploreLink
  board: boardLabel squareEmpty squarePiece squareSelected squareLegal squareHint pieceName.Tg
     pieceName.P pieceName.M pieceName.X pieceName.T pieceName.S pieceName.C check redWins blackWins
     checkmate closeComment dragComment chooseVariant chooseBranch sketchLayer removeSketchArrow
  tour: skip previous next finish step help
  play: engineAdvanced engineAdvancedHint engineThreads engineThreadsHint engineHash engineHashHint
     engineMultiPv engineMultiPvHint engineDepth engineDepthHint engineAuto engineDepthByLevel
     engineReset engineCustomDepthNote engineDecrease engineIncrease title setupTitle setupSubtitle
     settingsTitle settingsSubtitle chooseSide enginePlays youPlay engineSideRed engineSideBlack
     startGame applySettings cancel settings playerYou playerEngine sideRed sideBlack newGame
     resetPosition undo flipBoard mirrorBoard sketchDiagram sketchDiagramOff hint hintLoading
     hintClear coach coachSubtitle coachEvaluating coachBetter coachContinue coachShowBetter
     tour.hint tour.sketchDiagram tour.undo tour.flipBoard tour.engineSides tour.pager tour.share
     tour.settings tour.help swapToBlack swapToRed difficulty difficultyEasy difficultyMedium
     difficultyHard difficultyExpert moveListTitle moveListEmpty riverThinking status.yourTurn
     status.checkmateYouWin status.checkmateYouLose status.checkmateEngineWin
     status.checkmateRedWins status.checkmateBlackWins status.drawRepetition status.drawSixtyMove
     status.noPerpetualCheck status.noRepetition status.engineStarting status.nnueChecking
     status.nnueDownloading status.nnueDownloadingProgress status.nnueDownloadError
     status.engineError status.engineThinking status.waitingEngine status.ready status.error
     status.illegalPosition
  boardSetup: title resetInitial clearBoard flipBoard mirrorBoard erase fenExport fenImport
     recognize.title recognize.hint recognize.hintDesktop recognize.hintFirstDownload
     recognize.camera recognize.paste recognize.pasteEmpty recognize.library recognize.downloading
     recognize.picking recognize.running recognize.noBoard recognize.failed recognize.permission
     recognize.cropTitle recognize.cropChoose recognize.cropRotate fenShare fenImportPlaceholder
     fenImportFile savedNotice sideToMove redToMove blackToMove fenImportFolder fenImportFolderAsGroups fenImportAddRows fenImportRows
     fenImportPreviewMore fenImportNamePlaceholder fenImportRemoveRow fenImportEditNames
     fenImportApply fenImportOk fenImportOkMany fenImportOkPartial fenImportTitle fenImportHint
     confirm save saveUpdate savedTitle savedEmpty saveNamePlaceholder saveGroupLabel
     saveGroupUngrouped saveGroupNew saveGroupNamePlaceholder saveSubgroupNamePlaceholder addGroup
     addSubgroup addSubgroupUnder subgroupsHeading subgroupCount groupDelete groupDeleteConfirmTitle
     groupDeleteConfirmMessage groupDeleteConfirmMessageWithChildren groupCount saveConfirm
     saveCancel savedLoad savedPlay savedDelete savedDeleteConfirmTitle savedDeleteConfirmMessage
     savedRename savedChangeGroup savedJustNow savedShowMore savedMoves savedMovesTree playTitle
     tour.share tour.resetClear tour.view tour.erase tour.fen tour.pieceTray tour.save tour.confirm
     tour.help errors.missing_king errors.too_many_kings errors.king_outside_palace
     errors.advisor_outside_palace errors.advisor_not_diagonal errors.advisor_wrong_side
     errors.elephant_across_river errors.pawn_illegal_square errors.pawn_wrong_side
     errors.pawn_wrong_file errors.too_many_pieces errors.kings_facing errors.opponent_in_check
     errors.both_in_check errors.invalid_fen errors.fen_file_read errors.fen_folder_empty
     errors.fen_none_valid errors.fen_storage_quota errors.xqf_invalid
  analysis: title purposeTitle purposeFor purposeExplain afterPly landsOn noAnchor purposeNoPlan run
     stop starting thinking hint engineStatus errorUnknown depth step stepA11y evalRed evalBlack
     evalEqual mateWin mateLose mateDraw
  cuc: mainline methods variants autoPlayCountdown tabBoard variantLabel methodLabel variantHint
     branchStudied resetBranch settings settingsClose showComments showCommentsHint playCommentAudio
     playCommentAudioHint narrationVietnameseOnly commentAudioRate commentAudioRateHint controls.playEngine
     controls.solveTrainer controls.rewindBranch controls.prevMove controls.nextMove
     controls.nextMovePick controls.pickVariant controls.autoPlay controls.pauseAutoPlay
     controls.forwardEnd controls.flipBoard controls.resetBranch controls.sketchDiagram
     controls.sketchDiagramOff controls.clearSketches tour.playEngine tour.solveTrainer tour.nav
     tour.navAutoPlay tour.resetBranch tour.flipBoard tour.pager tour.settings tour.bookmark
     tour.help resultRedWins resultBlackWins resultRedAdvantage resultBlackAdvantage resultDraw
     studyMateRed studyMateBlack studyCheck studyHint
  solve: title goalRedWin goalBlackWin goalRedAdv goalBlackAdv goalFollow yourTurn solved wrong
     mistakes nextReview reveal flipBoard mirrorBoard backToFork pickVariant noSolution sideRed sideBlack
     tour.share tour.bookmark tour.reveal tour.flipBoard tour.practiceSides tour.pager tour.help
  review: title subtitle empty cta sectionDue sectionSaved emptyAll
  bookmark: add remove
  share: appIntro appLine storeHint board boardSaved boardFailed
  history: title cta yourElo eloLine empty moveCount outcomeWin outcomeLoss outcomeDraw
     depthFallback
  gameReview: title notFound analyzing starting engineError winningRed winningBlack suggestBetter
     hideHint bestLineCaption branchHint evalChartA11y evalChartHint quality.best quality.good
     quality.inaccuracy quality.mistake quality.blunder comment gameInfo players date event site
     round result resultRed resultBlack resultDraw
  languageOnboarding: title subtitle continue
  appIntro: skip next start step slides.tactics.title slides.tactics.body slides.endgame.title
     slides.endgame.body slides.middlegame.title slides.middlegame.body slides.opening.title
     slides.opening.body
  forceUpdate: title message button currentVersion missingStoreUrl
  legal: section privacyPolicy termsOfUse openSourceLicenses pikafishCredit
  reviewPrompt: title message positive negative later
`;

const GUIDE_BOOKS = [
  'sat-pha__lien-tuong-sat',
  'sat-pha__sha-zhao-da-quan',
  'sat-pha__qi-zi-gong-sha',
  'zhong-ju-miao-shou-300',
  'wu-guan-jun-zhong-ju',
  'jian-yi-sheng-shi',
  'jing-qiao-shi-yong-100',
  'shi-yong-can-ju-1',
  'shi-yong-can-ju-2',
  'shi-yong-can-ju-3',
];
const GUIDE_SLIDES = ['intro', 'purpose', 'method', 'ideas', 'roadmap', 'rules'];

function expectedUiKeys(): string[] {
  const keys: string[] = [];
  let group = '';
  for (const line of KEY_LIST.split('\n')) {
    if (!line.trim()) continue;
    const head = /^\s*([\w]+):(.*)$/.exec(line);
    const names = head ? head[2] : line;
    if (head) group = head[1];
    for (const name of names.trim().split(/\s+/).filter(Boolean)) keys.push(`${group}.${name}`);
  }
  for (const book of GUIDE_BOOKS) {
    keys.push(`bookGuide.books.${book}.title`);
    for (const slide of GUIDE_SLIDES) {
      keys.push(`bookGuide.books.${book}.slides.${slide}.title`, `bookGuide.books.${book}.slides.${slide}.body`);
    }
  }
  return keys;
}

// Placeholders the code fills in, per key; every other key has none.
const PLACEHOLDERS: Record<string, string> = {
  'common.unreadableKept': 'name',
  'common.unreadableLeft': 'name',
  'userBook.importFileTooLarge': 'limit name',
  'userBook.importFileEmpty': 'name',
  'userBook.importNotRecognized': 'name',
  'userBook.importNoGames': 'name',
  'userBook.importingProgress': 'name percent',
  'xqipu.sessions': 'count',
  'xqipu.chapters': 'count',
  'xqipu.games': 'count',
  'xqipu.sessionMeta': 'chapters games',
  'xqipu.pageOf': 'current total',
  'xqipu.itemTitle': 'n',
  'xqipu.chapterTitle': 'n',
  'library.reviewDueSubtitle': 'count',
  'library.chapter': 'n',
  'library.volume': 'n',
  'library.volumeRange': 'end start',
  'library.volumes': 'count',
  'library.itemsCuc': 'count',
  'library.itemsBai': 'count',
  'library.chapters': 'count',
  'library.openingCuc': 'count',
  'userBook.deleteConfirmMessage': 'title',
  'userBook.deleteChapterConfirmMessage': 'count title',
  'userBook.deleteItemConfirmMessage': 'title',
  'userBook.tooManyGames': 'max',
  'userBook.branchesDropped': 'count',
  'solve.nextReview': 'date',
  'boardSetup.savedNotice': 'title',
  'catalog.sectionIncludes': 'count unit',
  'catalog.sectionPart': 'section',
  'explore.skinOption': 'n',
  'reviewReminder.body': 'count',
  'book.notFoundBookSegment': 'segment',
  'book.notFoundItem': 'id unit',
  'book.progressSolved': 'solved total',
  'book.dueCount': 'count',
  'bookGuide.step': 'current total',
  'board.squareEmpty': 'file rank',
  'board.squarePiece': 'file piece rank side',
  'board.squareSelected': 'base',
  'board.squareLegal': 'base',
  'board.chooseVariant': 'label',
  'board.chooseBranch': 'index',
  'board.removeSketchArrow': 'index',
  'tour.step': 'current total',
  'play.engineAuto': 'value',
  'play.engineCustomDepthNote': 'depth',
  'play.engineDecrease': 'name',
  'play.engineIncrease': 'name',
  'play.coachBetter': 'move',
  'play.status.nnueDownloadingProgress': 'percent',
  'play.status.error': 'message',
  'boardSetup.recognize.downloading': 'percent',
  'boardSetup.fenImportRows': 'count',
  'boardSetup.fenImportPreviewMore': 'count',
  'boardSetup.fenImportOkMany': 'count',
  'boardSetup.fenImportOkPartial': 'count failed',
  'boardSetup.fenImportTitle': 'index',
  'boardSetup.addSubgroupUnder': 'title',
  'boardSetup.subgroupCount': 'count',
  'boardSetup.groupDeleteConfirmMessage': 'title',
  'boardSetup.groupDeleteConfirmMessageWithChildren': 'count title',
  'boardSetup.groupCount': 'count',
  'boardSetup.savedDeleteConfirmMessage': 'title',
  'boardSetup.savedShowMore': 'count',
  'boardSetup.savedMoves': 'count',
  'boardSetup.savedMovesTree': 'count',
  'analysis.purposeFor': 'piece',
  'analysis.afterPly': 'ply',
  'analysis.landsOn': 'square',
  'analysis.engineStatus': 'status',
  'analysis.depth': 'depth',
  'analysis.step': 'index',
  'analysis.stepA11y': 'index notation',
  'analysis.evalRed': 'score',
  'analysis.evalBlack': 'score',
  'analysis.mateWin': 'moves',
  'analysis.mateLose': 'moves',
  'cuc.autoPlayCountdown': 'seconds',
  'cuc.variantLabel': 'label',
  'cuc.methodLabel': 'n',
  'cuc.controls.pickVariant': 'n',
  'solve.mistakes': 'count',
  'review.subtitle': 'count',
  'review.cta': 'count',
  'share.appLine': 'name',
  'history.cta': 'elo',
  'history.eloLine': 'elo tier',
  'history.moveCount': 'count',
  'history.depthFallback': 'depth',
  'gameReview.analyzing': 'done total',
  'appIntro.step': 'current total',
  'forceUpdate.message': 'current minimum',
  'forceUpdate.currentVersion': 'version',
};

const NOTATION_KEYS = ['king', 'cannon', 'horse', 'rook', 'elephant', 'advisor', 'pawn'].map((p) => `piece.${p}`);

// Piece letters of the move notation, in the order of NOTATION_KEYS.
const NOTATION_LETTERS: Record<string, string[]> = {
  vi: ['Tg', 'P', 'M', 'X', 'T', 'S', 'C'],
  en: ['K', 'C', 'H', 'R', 'E', 'A', 'P'],
  zh: ['帅', '炮', '马', '车', '相', '士', '兵'],
  'zh-Hant': ['帥', '炮', '馬', '車', '相', '士', '兵'],
};

const dictionaries = Object.fromEntries(LANGUAGES.map((code) => [code, loadDictionary(code)])) as Record<
  (typeof LANGUAGES)[number],
  Dictionary
>;
const uiTexts = Object.fromEntries(LANGUAGES.map((code) => [code, flatten(dictionaries[code].ui)])) as Record<
  (typeof LANGUAGES)[number],
  Map<string, string>
>;

test('the key list itself is complete: 722 interface keys plus 7 notation letters', () => {
  const keys = expectedUiKeys();
  assert.equal(new Set(keys).size, keys.length, 'a key is listed twice');
  assert.equal(keys.length + NOTATION_KEYS.length, 729);
  for (const key of Object.keys(PLACEHOLDERS))
    assert.ok(keys.includes(key), `placeholder entry for unknown key ${key}`);
});

test('every dictionary holds exactly the listed keys, each with a non-empty text', () => {
  const expected = [...expectedUiKeys()].sort();
  for (const code of LANGUAGES) {
    const dict = dictionaries[code];
    assert.deepEqual(Object.keys(dict).sort(), ['notation', 'ui'], `${code}: namespaces`);
    const actual = [...uiTexts[code].keys()].sort();
    const missing = expected.filter((k) => !uiTexts[code].has(k));
    const extra = actual.filter((k) => !expected.includes(k));
    assert.deepEqual({ missing, extra }, { missing: [], extra: [] }, `${code}: keys differ from the list`);
    for (const [key, text] of uiTexts[code]) assert.ok(text.trim().length > 0, `${code}: empty text for ${key}`);
  }
});

test('every text carries exactly the placeholders of its key', () => {
  const problems: string[] = [];
  for (const code of LANGUAGES) {
    for (const [key, text] of uiTexts[code]) {
      const want = (PLACEHOLDERS[key] ?? '').split(' ').filter(Boolean).sort();
      const got = placeholdersOf(text);
      if (got.join(',') !== want.join(',')) problems.push(`${code} ${key}: has {${got}} wants {${want}}`);
      // A stray single brace or a half-written placeholder would show up verbatim.
      const leftover = text.replace(/\{\{\s*[\w.]+\s*\}\}/g, '');
      if (/\{\{|\}\}/.test(leftover)) problems.push(`${code} ${key}: malformed placeholder`);
    }
  }
  assert.deepEqual(problems, []);
});

test('the product name is Corvessa in every language', () => {
  for (const code of LANGUAGES) {
    assert.equal(uiTexts[code].get('library.appTitle'), 'Corvessa', code);
    for (const key of ['reviewPrompt.title', 'share.appIntro']) {
      assert.match(uiTexts[code].get(key) ?? '', /Corvessa/, `${code} ${key}`);
    }
  }
});

test('translations are written for their language, not copied from English', () => {
  // Texts that are legitimately the same in every language: names, formats and pure placeholders.
  const sameEverywhere = new Set([
    'library.appTitle',
    'catalog.sectionIncludes',
    'locale.zh',
    'locale.zh-Hant',
    'play.playerEngine',
    'analysis.engineStatus',
    'history.eloLine',
    'tour.step',
    'xqipu.pageOf',
    'bookGuide.step',
  ]);
  for (const code of ['vi', 'zh', 'zh-Hant'] as const) {
    const copies = [...uiTexts[code]]
      .filter(([key, text]) => !sameEverywhere.has(key) && /[a-z]{3}/i.test(text) && text === uiTexts.en.get(key))
      .map(([key]) => key);
    assert.deepEqual(copies, [], `${code}: texts identical to English`);
  }
  const simplifiedOnly = [...uiTexts['zh-Hant']].filter(
    ([key, text]) =>
      text === uiTexts.zh.get(key) &&
      /[\u4e00-\u9fff]{4}/.test(text) &&
      /[们这说车马剧话个门时应无开关设类阶错]/.test(text),
  );
  assert.deepEqual(
    simplifiedOnly.map(([key]) => key),
    [],
    'zh-Hant texts still in simplified characters',
  );
});

test('notation piece letters follow each language', () => {
  for (const code of LANGUAGES) {
    const notation = flatten(dictionaries[code].notation);
    assert.deepEqual([...notation.keys()].sort(), [...NOTATION_KEYS].sort(), `${code}: notation keys`);
    assert.deepEqual(
      NOTATION_KEYS.map((k) => notation.get(k)),
      NOTATION_LETTERS[code],
      `${code}: notation letters`,
    );
  }
});

// --- keys used by the code -------------------------------------------------

const UI_GROUPS = new Set(expectedUiKeys().map((k) => k.split('.')[0]));
const FILE_SUFFIX =
  /\.(tsx?|jsx?|mjs|json|png|jpe?g|svg|webp|ttf|otf|mp3|wav|onnx|nnue|html|css|md|txt|fen|pgn|xqf|cbl|cbr)$/i;

function sourceFiles(dir: string, out: string[] = []): string[] {
  if (!existsSync(dir)) return out;
  for (const name of readdirSync(dir)) {
    if (name === 'node_modules') continue;
    const path = join(dir, name);
    if (statSync(path).isDirectory()) sourceFiles(path, out);
    else if (/\.(tsx?|jsx?)$/.test(name) && !/\.test\.(tsx?|jsx?)$/.test(name)) out.push(path);
  }
  return out;
}

/**
 * Translation keys written as literals: every key-shaped literal inside the
 * first argument of t(...) (so both branches of a condition count), literals
 * given to a name ending in "key" or "Key" (labelKey: '...', const TITLE_KEY =
 * '...'), and any literal of three or more segments under an interface group
 * ('play.status.illegalPosition'). Test identifiers such as testID="play.flip"
 * share the dotted shape and are skipped. Keys put together at run time
 * ('gameReview.quality.' + quality) cannot be seen here.
 */
function keysUsedIn(source: string): string[] {
  const found = new Set<string>();
  const keyShaped = /(['"`])([A-Za-z]+(?:\.[A-Za-z_][\w-]*)+)\1/g;
  const isUiKeyShape = (literal: string) => UI_GROUPS.has(literal.split('.')[0]) && !FILE_SUFFIX.test(literal);

  for (const call of source.matchAll(/(?<![\w$.])(?:i18n\.)?t\(/g)) {
    const arg = firstArgument(source, call.index! + call[0].length);
    const plain = /^\s*(['"])([^'"\n]+)\1\s*$/.exec(arg);
    if (plain) {
      found.add(plain[2]);
      continue;
    }
    for (const m of arg.matchAll(keyShaped)) if (isUiKeyShape(m[2])) found.add(m[2]);
  }
  for (const m of source.matchAll(keyShaped)) {
    const literal = m[2];
    if (!isUiKeyShape(literal)) continue;
    const before = source.slice(Math.max(0, m.index! - 80), m.index!);
    if (/testID\s*[=:]\s*\{?[^}<>]*$/.test(before) || /nativeID\s*[=:]\s*$/.test(before)) continue;
    const named = /[\w$]*key\s*[:=]\s*$/i.test(before);
    if (named || literal.split('.').length >= 3) found.add(literal);
  }
  return [...found];
}

/** The text of a call's first argument, from just after "(" to the first top-level "," or ")". */
function firstArgument(source: string, from: number): string {
  let depth = 0;
  let quote = '';
  for (let i = from; i < source.length; i++) {
    const c = source[i];
    if (quote) {
      if (c === '\\') i++;
      else if (c === quote) quote = '';
    } else if (c === "'" || c === '"' || c === '`') quote = c;
    else if (c === '(' || c === '[' || c === '{') depth++;
    else if (c === ')' || c === ']' || c === '}') {
      if (depth === 0) return source.slice(from, i);
      depth--;
    } else if (c === ',' && depth === 0) return source.slice(from, i);
  }
  return source.slice(from);
}

function keyExists(key: string): boolean {
  const ns = key.includes(':') ? key.slice(0, key.indexOf(':')) : 'ui';
  const path = key.includes(':') ? key.slice(key.indexOf(':') + 1) : key;
  if (ns === 'notation') return flatten(dictionaries.vi.notation).has(path);
  if (ns !== 'ui') return false;
  return uiTexts.vi.has(path);
}

test('the key scanner finds literal keys and skips file names and prefixes', () => {
  const cases: [string, string[]][] = [
    [`t('play.title')`, ['play.title']],
    [`i18n.t("common.loading", { x: 1 })`, ['common.loading']],
    [
      `t(loading ? 'play.hintLoading' : shown ? 'play.hintClear' : 'play.hint')`,
      ['play.hintLoading', 'play.hintClear', 'play.hint'],
    ],
    [`const item = { labelKey: 'theme.dark' }; const TITLE_KEY = 'play.title';`, ['theme.dark', 'play.title']],
    [`setError('play.status.illegalPosition')`, ['play.status.illegalPosition']],
    [`t('notation:piece.king')`, ['notation:piece.king']],
    [`import x from './play.tsx'; const p = 'gameReview.quality.' + q;`, []],
    [`<View testID="play.coach-banner" /><B testID={compact ? 'play.apply.now' : ASO.x} />`, []],
    [`button(t('play.flipBoard'), '⇅', onFlip, false, 'play.flip')`, ['play.flipBoard']],
    [`format(t, 'x'); at('foo.bar'); obj.t('nope.key')`, []],
  ];
  for (const [source, keys] of cases) assert.deepEqual(keysUsedIn(source).sort(), keys.sort(), source);
});

test('every key the code uses exists in the dictionaries', () => {
  const missing: string[] = [];
  let seen = 0;
  for (const file of [...sourceFiles(join(ROOT, 'web')), ...sourceFiles(join(ROOT, 'routes'))]) {
    const source = readFileSync(file, 'utf8');
    for (const key of keysUsedIn(source)) {
      seen++;
      if (!keyExists(key)) missing.push(`${file.slice(ROOT.length + 1)}: ${key}`);
    }
  }
  assert.ok(seen > 0, 'the scan found no keys at all; the scanner is broken');
  assert.deepEqual(missing, []);
});

// --- what screen readers announce ----------------------------------------

const A11Y_PROP = /(?<![\w$-])(accessibilityLabel|accessibilityHint|aria-label|a11y\w*|\w+A11y)\s*([=:])\s*/g;

/**
 * The fixed text pieces of one expression: whole string literals and the
 * parts of template literals outside their ${...} holes, holes searched too.
 * Returns the pieces and where the expression ends: at the first top-level
 * ",", ";", ")", "]" or "}" (the closing brace itself when `braced`).
 */
function textPieces(source: string, from: number, braced: boolean): { pieces: string[]; end: number } {
  const pieces: string[] = [];
  let i = from;
  const template = () => {
    let text = '';
    while (i < source.length && source[i] !== '`') {
      if (source[i] === '\\') {
        text += source[i + 1] ?? '';
        i += 2;
      } else if (source[i] === '$' && source[i + 1] === '{') {
        pieces.push(text);
        text = '';
        i += 2;
        code(true);
      } else text += source[i++];
    }
    i++;
    pieces.push(text);
  };
  const code = (untilBrace: boolean) => {
    let depth = 0;
    while (i < source.length) {
      const c = source[i];
      if (c === "'" || c === '"') {
        let j = i + 1;
        while (j < source.length && source[j] !== c) j += source[j] === '\\' ? 2 : 1;
        // A value compared with (side === 'red') is data, not wording.
        const compared =
          /[!=]==?\s*$/.test(source.slice(Math.max(0, i - 6), i)) || /^\s*[!=]==?/.test(source.slice(j + 1, j + 7));
        if (!compared) pieces.push(source.slice(i + 1, j));
        i = j + 1;
        continue;
      }
      if (c === '`') {
        i++;
        template();
        continue;
      }
      if (c === '(' || c === '[' || c === '{') depth++;
      else if (c === ')' || c === ']' || c === '}') {
        if (depth === 0) {
          if (untilBrace && c === '}') i++;
          return;
        }
        depth--;
      } else if ((c === ',' || c === ';') && depth === 0 && !untilBrace) return;
      i++;
    }
  };
  code(braced);
  return { pieces: pieces.filter((p) => p.length > 0), end: i };
}

/**
 * Wording written straight into what a screen reader announces: literal text
 * given to an accessibility label or hint (or to a prop that carries one, such
 * as a11y or stepA11y), outside any dictionary key. Punctuation between
 * translated parts ("${title}. ${hint}") is fine; a letter is not.
 */
/** A dictionary key, or the fixed start of one put together at run time (t(`board.pieceName.${type}`)). */
function isKeyOrKeyStart(text: string): boolean {
  if (keyExists(text)) return true;
  return /^[A-Za-z]+(?:\.[\w-]+)*\.$/.test(text) && [...uiTexts.vi.keys()].some((key) => key.startsWith(text));
}

function literalLabelsIn(source: string): string[] {
  const found: string[] = [];
  for (const m of source.matchAll(A11Y_PROP)) {
    const at = m.index! + m[0].length;
    let pieces: string[];
    if (m[2] === '=' && (source[at] === '"' || source[at] === "'")) {
      pieces = [source.slice(at + 1, source.indexOf(source[at], at + 1))];
    } else if (m[2] === '=' && source[at] === '{') {
      pieces = textPieces(source, at + 1, true).pieces;
    } else if (m[2] === ':') {
      pieces = textPieces(source, at, false).pieces;
    } else continue;
    for (const piece of pieces) if (/\p{L}/u.test(piece) && !isKeyOrKeyStart(piece)) found.push(piece);
  }
  return found;
}

test('the label scanner finds wording outside the dictionaries', () => {
  const cases: [string, string[]][] = [
    [`<Pressable accessibilityLabel="Back" />`, ['Back']],
    [`<NavButton label="‹" a11y="back" /><NavButton a11y='forward' />`, ['back', 'forward']],
    [`<View accessibilityLabel={open ? 'Close' : t('board.closeComment')} />`, ['Close']],
    [`<View accessibilityLabel={\`Move \${n}\`} aria-label="Menu" />`, ['Move ', 'Menu']],
    [`const props = { accessibilityHint: 'Opens the book', testID: 'x.y' };`, ['Opens the book']],
    [`<View accessibilityLabel={\`\${title}. \${hint}\`} accessibilityHint={t('board.squareHint')} />`, []],
    [`<Text accessibilityLabel={\`\${a}\${n > 0 ? \` · \${t('solve.mistakes', { count: n })}\` : ''}\`} />`, []],
    [`<B a11y={t('cuc.controls.prevMove')} label="‹" testID="review.back" />`, []],
    [`function NavButton(props: { label: string; a11y: string }) {}`, []],
    [`<P accessibilityLabel={t(\`board.pieceName.\${type}\`)} /><Q accessibilityLabel={side === 'red' ? r : b} />`, []],
    [
      `<P accessibilityLabel={t(\`board.nothing.\${type}\`)} /><Q accessibilityLabel={side === 'red' ? 'Red' : b} />`,
      ['board.nothing.', 'Red'],
    ],
  ];
  for (const [source, texts] of cases) assert.deepEqual(literalLabelsIn(source), texts, source);
});

test('every text a screen reader announces comes from the dictionaries', () => {
  const literal: string[] = [];
  for (const file of [...sourceFiles(join(ROOT, 'web')), ...sourceFiles(join(ROOT, 'routes'))]) {
    for (const text of literalLabelsIn(readFileSync(file, 'utf8')))
      literal.push(`${file.slice(ROOT.length + 1)}: "${text}"`);
  }
  assert.deepEqual(literal, []);
});

// --- how the texts read ----------------------------------------------------

/**
 * There are no plural forms, so a "{{count}}" text must read right for one as
 * well as for many. Renders every English count text with 1 and with 2 and
 * reports a plural noun after "1" ("1 moves") or a singular one after "2"
 * ("2 problem"); a noun is any word the English dictionary also uses with or
 * without a final "s". The other placeholders get plain sample values
 * ({{unit}} the lower-case unit word it is given in the catalogue).
 */
function countReadingFaults(texts: Map<string, string>): Map<string, string> {
  const words = new Set([...texts.values()].flatMap((text) => text.toLowerCase().match(/[a-z]+/g) ?? []));
  const samples: Record<string, string> = { unit: 'problem', title: 'Endgames', failed: '3' };
  const faults = new Map<string, string>();
  for (const [key, text] of texts) {
    if (!text.includes('{{count}}')) continue;
    for (const count of [1, 2]) {
      const shown = text.replace(/\{\{(\w+)\}\}/g, (_, name) =>
        name === 'count' ? String(count) : (samples[name] ?? 'x'),
      );
      // The number and the two words after it: "1 opening deals" has its noun second.
      // "subgroup(s)" is written for either number.
      for (const m of shown.matchAll(new RegExp(`(?<![\\d.])${count} ([A-Za-z]+(?:\\(s\\))?)(?: ([A-Za-z]+))?`, 'g'))) {
        const after = [m[1], m[2]].filter((w) => w && !w.endsWith('(s)')).map((w) => w.toLowerCase());
        const plural = after.find((w) => w.endsWith('s') && words.has(w.slice(0, -1)));
        const singular = after.find((w) => !w.endsWith('s') && words.has(`${w}s`));
        if (count === 1 && plural) faults.set(key, shown);
        if (count === 2 && singular && !plural) faults.set(key, shown);
      }
    }
  }
  return faults;
}

// English count texts whose wording is fixed as it stands (named with their
// English text where their screens are described), kept although "1 chapters"
// reads wrong. Every other count text is phrased to read right for any count.
const FIXED_COUNT_TEXTS = [
  'xqipu.sessions',
  'xqipu.chapters',
  'xqipu.games',
  'library.volumes',
  'library.itemsCuc',
  'library.itemsBai',
  'library.chapters',
  'library.openingCuc',
  'userBook.deleteChapterConfirmMessage',
  'catalog.sectionIncludes',
  'boardSetup.subgroupCount',
  'boardSetup.groupCount',
  'boardSetup.savedMoves',
  'boardSetup.savedMovesTree',
  'history.moveCount',
];

test('the count checker flags counts that read wrong for one or for many', () => {
  const cases: [string, boolean][] = [
    ['{{count}} moves', true],
    ['{{count}} opening deals', true],
    ['{{count}} problems are due for review today.', true],
    ['{{count}} {{unit}}', true],
    ['Moves: {{count}}', false],
    ['Due for review today: {{count}}', false],
    ['Show more ({{count}} left)', false],
    ['…and {{count}} more', false],
    ['Review {{count}} due', false],
    ['Delete “{{title}}” and {{count}} subgroup(s)?', false],
  ];
  const vocabulary = ['move', 'moves', 'deal', 'deals', 'problem', 'problems', 'left', 'more', 'subgroup', 'subgroups'];
  for (const [text, wrong] of cases) {
    const texts = new Map([
      ['k', text],
      ['vocabulary', vocabulary.join(' ')],
    ]);
    assert.equal(countReadingFaults(texts).has('k'), wrong, text);
  }
});

test('English count texts read right for one and for many', () => {
  const faults = countReadingFaults(uiTexts.en);
  const unexpected = [...faults]
    .filter(([key]) => !FIXED_COUNT_TEXTS.includes(key))
    .map(([key, shown]) => `${key}: "${shown}"`);
  assert.deepEqual(unexpected, [], 'count texts that read wrong');
  const stale = FIXED_COUNT_TEXTS.filter((key) => !faults.has(key));
  assert.deepEqual(stale, [], 'listed as fixed but no longer reading wrong: drop them from the list');
});

// Characters that exist only in one of the two Chinese scripts, as pairs of
// simplified and traditional forms (characters shared by both are left out).
const SCRIPT_PAIRS =
  '将將 杀殺 胜勝 红紅 马馬 车車 变變 书書 谱譜 这這 个個 们們 说說 时時 应應 无無 开開 关關 设設 ' +
  '类類 错錯 网網 题題 习習 复複 对對 盘盤 选選 择擇 图圖 点點 击擊 动動 战戰 级級 会會 记記 录錄 历歷 ' +
  '载載 体體 简簡 为為 与與 进進 还還 过過 读讀 线線 连連 双雙 帅帥 兑兌 优優 负負 结結 谢謝 评評 ' +
  '让讓 认認 识識 图圖 转轉 请請 从從 册冊 删刪 组組 级級 闭閉 启啟 载載 检檢 权權 戏戲 区區 导導 ' +
  '档檔 单單 辑輯 齐齊 须須 务務 础礎 满滿 输輸 赢贏 势勢 着著';
const SIMPLIFIED_ONLY = new Set([...SCRIPT_PAIRS.replace(/\s+/g, '')].filter((_, i) => i % 2 === 0));
const TRADITIONAL_ONLY = new Set([...SCRIPT_PAIRS.replace(/\s+/g, '')].filter((_, i) => i % 2 === 1));

test('Chinese texts use Chinese punctuation and one script each', () => {
  // The names of the two written forms are each shown in their own script.
  const ownScriptNames = new Set(['locale.zh', 'locale.zh-Hant']);
  const problems: string[] = [];
  for (const [code, foreign] of [
    ['zh', TRADITIONAL_ONLY],
    ['zh-Hant', SIMPLIFIED_ONLY],
  ] as const) {
    for (const [key, text] of uiTexts[code]) {
      // A dash set off by spaces is Latin typography; Chinese uses "：", "，" or an unspaced "——".
      if (/ [—–-] |(?<!—)—(?!—)/.test(text)) problems.push(`${code} ${key}: dash "${text}"`);
      const stray = [...text].filter((c) => foreign.has(c));
      if (stray.length && !ownScriptNames.has(key)) problems.push(`${code} ${key}: ${stray.join('')} in "${text}"`);
    }
  }
  assert.deepEqual(problems, []);
});

test('each language is named in its own words, the same wherever it is offered', async () => {
  const { LANGUAGE_NAMES, LOCALE_CODES } = await import('./locale');
  for (const code of LOCALE_CODES) {
    // The dictionary of a language names that language the way the picker and the first-run choice do.
    assert.equal(uiTexts[code].get(`locale.${code}`), LANGUAGE_NAMES[code].native, `${code} names itself`);
  }
  assert.match(LANGUAGE_NAMES.vi.native, /ệ/);
  for (const c of LANGUAGE_NAMES.zh.native)
    assert.ok(!TRADITIONAL_ONLY.has(c), 'simplified Chinese named in its own script');
  for (const c of LANGUAGE_NAMES['zh-Hant'].native)
    assert.ok(!SIMPLIFIED_ONLY.has(c), 'traditional Chinese named in its own script');
  // The Chinese written forms are always shown by their own names, in every dictionary.
  for (const code of LANGUAGES) {
    assert.equal(uiTexts[code].get('locale.zh'), LANGUAGE_NAMES.zh.native, `${code} locale.zh`);
    assert.equal(uiTexts[code].get('locale.zh-Hant'), LANGUAGE_NAMES['zh-Hant'].native, `${code} locale.zh-Hant`);
  }
});

test('a sentence never opens with a unit the code fills in lower case', () => {
  // "book.notFoundItem" gets "problem" / "bài", not "Problem": a text that began
  // with it would show a sentence starting in lower case ("problem #1 not found").
  const LOWER_CASE_UNIT = ['book.notFoundItem'];
  const problems: string[] = [];
  for (const code of ['vi', 'en'] as const) {
    for (const key of LOWER_CASE_UNIT) {
      const text = uiTexts[code].get(key) ?? '';
      if (/^\s*\{\{\s*unit\s*\}\}/.test(text)) problems.push(`${code} ${key}: "${text}"`);
    }
  }
  assert.deepEqual(problems, []);
});
