import test, { mock } from 'node:test';
import assert from 'node:assert/strict';
import type { Cuc } from '../xiangqi/cuc';
import { forkReturnTarget, stacksEqual, type NavState, type StackFrame } from '../xiangqi/lineTree';
import {
  BookAutoPlayMachine,
  bookAutoPlayChoiceKey,
  bookAutoPlayHoldMs,
  bookAutoPlayKnownKeysFromPosition,
  bookAutoPlayPlayingAction,
  bookAutoPlayStackVisitKeys,
  type AutoPlayState,
} from './autoPlay';
import { deriveReaderView, pickChoiceTarget, stepBackNav } from './readerModel';
import { floatingCommentForStack } from './moveComments';
import { framesKey } from './studyKeys';
import { plainItem, twoFootnotesItem, variantsItem } from '../xiangqi/testkit/items';

const MAIN: StackFrame = { type: 'main' };

test('decisions: action, hold and known keys', () => {
  const base = {
    step: 2,
    maxStep: 4,
    atBranchPicker: false,
    nextUnvisitedIndex: null as number | null,
    canReturnToFork: true,
    hasUnvisitedRemaining: true,
  };
  const cases: [Partial<typeof base>, string][] = [
    [{}, 'step'],
    [{ step: 4 }, 'return-fork'],
    [{ step: 4, hasUnvisitedRemaining: false }, 'end'],
    [{ step: 4, canReturnToFork: false }, 'end'],
    [{ atBranchPicker: true, nextUnvisitedIndex: 1 }, 'pick'],
    [{ atBranchPicker: true }, 'return-fork'],
    [{ atBranchPicker: true, hasUnvisitedRemaining: false }, 'end'],
  ];
  for (const [change, want] of cases)
    assert.equal(bookAutoPlayPlayingAction({ ...base, ...change }), want, JSON.stringify(change));
  assert.deepEqual(
    [bookAutoPlayHoldMs(true, 0), bookAutoPlayHoldMs(false, 0), bookAutoPlayHoldMs(false, 3)],
    [400, 0, 1400],
  );

  const item = variantsItem();
  const deep: StackFrame[] = [MAIN, { type: 'footnote', footnoteId: 'v' }, { type: 'variant', label: '1' }];
  assert.deepEqual(bookAutoPlayStackVisitKeys(deep), [
    framesKey(deep.slice(0, 1)),
    framesKey(deep.slice(0, 2)),
    framesKey(deep),
  ]);
  // Started deep in a variant, the outer fork's branches are known from the start.
  const known = bookAutoPlayKnownKeysFromPosition(item, 0, deep, ['current']);
  assert.deepEqual(known, [
    'current',
    framesKey([MAIN, { type: 'footnote', footnoteId: 'k' }]),
    framesKey(deep),
    framesKey([MAIN, { type: 'footnote', footnoteId: 'v' }, { type: 'variant', label: '2' }]),
    framesKey([{ type: 'method', methodId: 1 }]),
    framesKey([{ type: 'method', methodId: 2 }]),
  ]);
});

/** The reader around the machine: its state, narration that takes `audioMs` per comment, and a log. */
class Reader {
  nav: NavState = { cuocIdx: 0, stack: [MAIN], step: 0 };
  running = true;
  returning = false;
  log: string[] = [];
  states: AutoPlayState[] = [];
  private settledKey = '';
  private playedAudio = false;
  private narrating: ReturnType<typeof setTimeout> | null = null;
  readonly machine: BookAutoPlayMachine;

  constructor(
    readonly item: Cuc,
    readonly audioMs: number | null,
    readonly announceAudio = false,
  ) {
    this.machine = new BookAutoPlayMachine({
      setStep: (n) => this.go({ stack: this.nav.stack, step: n }, false),
      onPickChoice: (i) => {
        const c = this.view().branchChoices[i];
        if (!c) return false;
        this.go(pickChoiceTarget(this.nav, c), false);
        return true;
      },
      onReturnToFork: () => {
        const t = forkReturnTarget(this.item, 0, this.nav.stack);
        if (!t) return false;
        this.go(t, true);
        return true;
      },
      onGetReturnTarget: () => forkReturnTarget(this.item, 0, this.nav.stack),
      onStepBack: () => {
        const t = stepBackNav(this.item, this.nav);
        if (!t) return false;
        this.go(t, true);
        return true;
      },
      onAnnounceReturn: async () => this.announceAudio,
      onResetLine: () => (this.returning = false),
      onSeedKeys: () => ({
        visited: bookAutoPlayStackVisitKeys(this.nav.stack),
        known: bookAutoPlayKnownKeysFromPosition(this.item, 0, this.nav.stack, this.choiceKeys()),
      }),
      onStop: () => {
        this.running = false;
        this.log.push(`off@${Date.now()}`);
        this.render();
      },
      stopNarration: () => {},
      onStateChange: (s) => this.states.push(s),
    });
  }

  view() {
    return deriveReaderView(this.item, this.nav)!;
  }
  choiceKeys() {
    const v = this.view();
    return v.showBranchPicker ? v.branchChoices.map((c) => bookAutoPlayChoiceKey(this.nav.stack, c)) : [];
  }
  comment() {
    const v = this.view();
    return floatingCommentForStack(v.resolved, this.nav.step, v.showBranchPicker ? null : v.lastHalfSide);
  }
  go(target: { stack: StackFrame[]; step: number }, returning: boolean) {
    this.nav = { cuocIdx: 0, ...target };
    this.returning = returning;
    const label = target.stack
      .slice(1)
      .map((f) => (f.type === 'footnote' ? f.footnoteId : f.type === 'variant' ? f.label : f.type))
      .join('');
    this.log.push(`${target.stack[0].type === 'method' ? 'm' : 'M'}${label}:${target.step}@${Date.now()}`);
    this.render();
  }
  render() {
    const text = this.comment();
    const key = `${framesKey(this.nav.stack)}:${this.nav.step}:${text}`;
    if (key !== this.settledKey && !this.narrating) {
      if (this.audioMs !== null && text && !this.returning) {
        this.narrating = setTimeout(() => {
          this.narrating = null;
          this.settledKey = key;
          this.playedAudio = true;
          this.render();
        }, this.audioMs);
      } else {
        this.settledKey = key;
        this.playedAudio = false;
      }
    }
    const v = this.view();
    this.machine.update({
      enabled: true,
      running: this.running,
      itemId: this.item.id,
      step: this.nav.step,
      maxStep: v.maxStep,
      stack: this.nav.stack,
      atBranchPicker: v.showBranchPicker,
      choiceKeys: this.choiceKeys(),
      ttsSettled: this.settledKey === key,
      playedAudio: this.settledKey === key && this.playedAudio,
      comment: text,
    });
  }
}

function run(reader: Reader, ms: number) {
  reader.render();
  mock.timers.tick(0);
  for (let t = 0; t < ms; t += 10) mock.timers.tick(10);
}

async function runAsync(reader: Reader, ms: number) {
  reader.render();
  mock.timers.tick(0);
  for (let t = 0; t < ms; t += 10) {
    mock.timers.tick(10);
    // Let the announcement's promise settle between ticks.
    for (let i = 0; i < 3; i++) await Promise.resolve();
  }
}

test('a line without choices: first move at once, then every 1.4 s, off 2.5 s after the last hold', (t) => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 0 });
  t.after(() => mock.timers.reset());
  const reader = new Reader(plainItem(), null);
  run(reader, 15_000);
  assert.deepEqual(reader.log, ['M:1@0', 'M:2@1400', 'M:3@2800', 'M:4@4200', 'M:5@5600', 'M:6@7000', 'off@10900']);
  assert.equal(reader.machine.state, 'idle');
});

test('with narration each next move follows 0.4 s after the clip ended', (t) => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 0 });
  t.after(() => mock.timers.reset());
  const reader = new Reader(plainItem(), 1000);
  run(reader, 4000);
  // Step 1 is played at once (nothing to say at the start); each comment then takes 1 s.
  assert.deepEqual(reader.log.slice(0, 3), ['M:1@0', 'M:2@1400', 'M:3@2800']);
});

test('depth first through every branch, announcing and walking back to each fork', async (t) => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 0 });
  t.after(() => mock.timers.reset());
  const reader = new Reader(twoFootnotesItem(), null);
  await runAsync(reader, 30_000);
  assert.deepEqual(reader.log, [
    'M:1@0',
    'M:2@1400',
    'M:3@2800',
    'M:4@4200',
    'Ma:1@5600',
    'Ma:2@7000',
    'Man:1@8400',
    'Man:2@9800',
    // announced at 11.2 s, a silent announcement waits 1.2 s, then one half-move back every 0.32 s
    'Man:1@12720',
    'Ma:2@13040',
    // the fork of "n" is used up: back out to the main line's fork
    'Ma:1@15960',
    'M:4@16280',
    'Mb:1@17680',
    'Mb:2@19080',
    'Mb:3@20480',
    'Mb:4@21880',
    'off@25780',
  ]);
  assert.deepEqual(reader.states.slice(0, 5), ['playing', 'announcing', 'rewinding', 'playing', 'announcing']);
});

test('methods are visited after the footnotes of the main line’s last row', async (t) => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 0 });
  t.after(() => mock.timers.reset());
  const reader = new Reader(variantsItem(), null, true);
  await runAsync(reader, 80_000);
  assert.deepEqual(reader.log, [
    'M:1@0',
    'M:2@1400',
    'M:3@2800',
    'M:4@4200',
    // the black-side footnote, then back (an announcement with audio needs no pause)
    'Mk:1@5600',
    'Mk:2@7000',
    'Mk:1@8720',
    'M:4@9040',
    'Mv1:1@10440',
    'Mv1:2@11840',
    'Mv1x1:1@13240',
    'Mv1x1:2@14640',
    'Mv1x1:1@16360',
    'Mv1:2@16680',
    'Mv1x2:1@18080',
    'Mv1x2:2@19480',
    'Mv1x2:1@21200',
    'Mv1:2@21520',
    'Mv1:1@23240',
    'M:4@23560',
    'Mv2:1@24960',
    'Mv2:2@26360',
    'Mv2:1@28080',
    'M:4@28400',
    // the methods come last; each returns to the end of the main line
    'm:1@29800',
    'm:2@31200',
    'm:1@32920',
    'M:4@33240',
    'm:1@34640',
    'm:2@36040',
    'off@39940',
  ]);
  assert.ok(stacksEqual(reader.nav.stack, [{ type: 'method', methodId: 2 }]));
});

test('switching off stops at once and cancels the pending move', (t) => {
  mock.timers.enable({ apis: ['setTimeout', 'Date'], now: 0 });
  t.after(() => mock.timers.reset());
  const reader = new Reader(plainItem(), null);
  run(reader, 2000);
  reader.running = false;
  reader.render();
  const before = reader.log.length;
  run(reader, 5000);
  assert.equal(reader.log.length, before);
  assert.equal(reader.machine.state, 'idle');
});
