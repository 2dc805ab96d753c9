// Stable element identifiers for tests and tooling; never translated or themed.
export const ASO = {
  screen: {
    home: 'aso.screen.home',
    library: 'aso.screen.library',
    cucViewer: 'aso.screen.cuc-viewer',
    solve: 'aso.screen.solve',
    play: 'aso.screen.play',
    explore: 'aso.screen.explore',
    xqipu: 'aso.screen.xqipu',
    history: 'aso.screen.history',
    gameReview: 'aso.screen.game-review',
  },
  tab: {
    home: 'aso.tab.home',
    library: 'aso.tab.library',
    history: 'aso.tab.history',
    explore: 'aso.tab.explore',
  },
  play: { setup: 'aso.play.setup', start: 'aso.play.start', callout: 'aso.play-callout' },
  historyRow: 'aso.history.row',
  gameReviewDone: 'aso.game-review.done',
  seedDone: 'aso.seed.done',
  board: 'aso.board',
  moveList: 'aso.move-list',
  cucTab: { board: 'aso.cuc-tab.board', variants: 'aso.cuc-tab.variants' },
  theme: { light: 'aso.theme.light', dark: 'aso.theme.dark', system: 'aso.theme.system' },
  cucControl: {
    settings: 'aso.cuc-control.settings',
    showComments: 'aso.cuc-control.show-comments',
    playCommentAudio: 'aso.cuc-control.play-comment-audio',
    commentAudioRate: 'aso.cuc-control.comment-audio-rate',
    rewindBranch: 'aso.cuc-control.rewind-branch',
    prev: 'aso.cuc-control.prev',
    next: 'aso.cuc-control.next',
    forwardEnd: 'aso.cuc-control.forward-end',
    flip: 'aso.cuc-control.flip',
    playEngine: 'aso.cuc-control.play-engine',
    solveTrainer: 'aso.cuc-control.solve-trainer',
    resetBranch: 'aso.cuc-control.reset-branch',
    autoPlay: 'aso.cuc-control.auto-play',
    nextChoice: 'aso.cuc-control.next-choice',
    comment: 'aso.cuc-control.comment',
  },
  cucTour: { skip: 'aso.cuc-tour.skip', next: 'aso.cuc-tour.next', finish: 'aso.cuc-tour.finish' },
} as const;

export const asoSectionId = (id: string) => `aso.section.${id}`;
export const asoBookId = (key: string) => `aso.book.${key.replaceAll(':', '-')}`;
export const asoMethodId = (id: string | number) => `aso.move-list.method.${id}`;
export const asoTabId = (tab: keyof typeof ASO.tab) => ASO.tab[tab];
