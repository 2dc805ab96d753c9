// Stand-ins for what surrounds the engine screens, for the screens' own tests.
// A jest.mock factory hands one on, for example
//   jest.mock('../../web/board/boardShare', () => require('./engineStubs').boardShareStub);

/** The network file is neither wanted nor downloading. */
export const nnueStatusStub = { usePikafishNnueStatus: () => ({ phase: 'idle' }) };

/** The board's share card is the board view's own business. */
export const boardShareStub = {
  useBoardShare: () => ({ card: null, share: () => Promise.resolve('cancelled'), busy: false }),
  ShareBoardButton: () => null,
};

/** The engine never finishes starting: the screen is what is tested. */
export const pikafishLifecycleStub = {
  startPikafishEngine: () => new Promise(() => {}),
  stopPikafishEngine: () => Promise.resolve(),
  reapplyPikafishUciOptions: () => Promise.resolve(),
};
