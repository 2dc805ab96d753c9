import test, { mock } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { Narrator, commentTtsHash, type AudioPlayerStatus, type NarrationPlayer } from './narration';

test('the clip hash is the first 16 hex digits of SHA-256 of the trimmed text', async () => {
  const text = 'Quay lại biến trước.';
  const want = createHash('sha256').update(text, 'utf8').digest('hex').slice(0, 16);
  assert.equal(await commentTtsHash(text), want);
  assert.equal(await commentTtsHash(`  ${text}\n`), want);
  assert.match(await commentTtsHash(''), /^[0-9a-f]{16}$/);
});

/** A transport answering from a script of statuses (200 = bytes), recording URLs and waits. */
function scripted(statuses: (number | 'offline')[]) {
  const urls: string[] = [];
  const waits: number[] = [];
  let i = 0;
  const transport = {
    baseUrl: () => 'https://o.test/tts',
    fetchBytes: async (url: string) => {
      urls.push(url);
      const s = statuses[Math.min(i++, statuses.length - 1)];
      if (s === 'offline') throw new Error('Failed to fetch');
      if (s !== 200) throw new Error(`CDN status: HTTP ${s} Busy`);
      return new Uint8Array([1, 2, 3]);
    },
    sleep: async (ms: number) => {
      waits.push(ms);
    },
    toAddress: () => 'blob:clip',
  };
  return { transport, urls, waits };
}

const noAudio = {
  setAudioMode: async () => {},
  createPlayer: () => {
    throw new Error('unused');
  },
};

test('clip fetches retry temporary failures with the stated waits', async () => {
  const cases: [string, (number | 'offline')[], string, number[], number][] = [
    ['503 twice, then 200', [503, 503, 200], 'fetched', [1000, 2000], 3],
    ['404 is not retried', [404], 'missing', [], 1],
    ['403 is not retried', [403], 'error', [], 1],
    ['429 every time', [429], 'error', [3000, 6000, 9000, 12000, 15000, 18000], 7],
    ['offline every time', ['offline'], 'error', [1000, 2000, 4000, 8000, 15000, 15000], 7],
  ];
  for (const [name, statuses, outcome, waits, attempts] of cases) {
    const s = scripted(statuses);
    const narrator = new Narrator(s.transport, noAudio, () => 1);
    assert.equal(await narrator.ensureCached('vkr/vi/bai-001/abc.wav', 7), outcome, name);
    assert.deepEqual(s.waits, waits, name);
    assert.equal(s.urls.length, attempts, name);
    assert.equal(s.urls[0], 'https://o.test/tts/vkr/vi/bai-001/abc.wav?v=7', name);
  }
});

test('a fetched clip is kept; concurrent fetches share one request', async () => {
  const s = scripted([200]);
  const narrator = new Narrator(s.transport, noAudio, () => 1);
  const [a, b] = await Promise.all([narrator.ensureCached('p.wav', 1), narrator.ensureCached('p.wav', 1)]);
  assert.deepEqual([a, b], ['fetched', 'fetched']);
  assert.equal(s.urls.length, 1);
  assert.equal(await narrator.ensureCached('p.wav', 1), 'cached');
  assert.equal(await narrator.ensureCached('p.wav', 2), 'fetched', 'another version is another clip');
});

class FakePlayer implements NarrationPlayer {
  status: AudioPlayerStatus = { playing: false, didJustFinish: false, currentTime: 0, duration: 0, playbackRate: 1 };
  listener: ((s: AudioPlayerStatus) => void) | null = null;
  released = false;
  rates: number[] = [];
  startedAt = 0;
  play() {
    this.startedAt = Date.now();
    this.status = { ...this.status, playing: true };
  }
  pause() {
    this.status = { ...this.status, playing: false };
  }
  release() {
    this.released = true;
  }
  setPlaybackRate(rate: number) {
    this.rates.push(rate);
    this.status = { ...this.status, playbackRate: rate };
  }
  /** The clip runs on the (mocked) clock at its rate. */
  get currentStatus() {
    const s = this.status;
    if (!s.playing || !s.duration) return s;
    const currentTime = Math.min(s.duration, ((Date.now() - this.startedAt) / 1000) * (s.playbackRate ?? 1));
    return { ...s, currentTime, playing: currentTime < s.duration };
  }
  onStatus(listener: (s: AudioPlayerStatus) => void) {
    this.listener = listener;
  }
  emit(change: Partial<AudioPlayerStatus>) {
    this.status = { ...this.status, ...change };
    this.listener?.(this.status);
  }
}

function audioWith(players: FakePlayer[]) {
  return {
    setAudioMode: async () => {},
    createPlayer: () => {
      const p = new FakePlayer();
      players.push(p);
      return p;
    },
  };
}

async function flush() {
  for (let i = 0; i < 10; i++) await Promise.resolve();
}

test('a play ends when the clip finishes, by the end timer, or false when superseded', async (t) => {
  mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 0 });
  t.after(() => mock.timers.reset());
  const players: FakePlayer[] = [];
  let rate = 1.5;
  const narrator = new Narrator(scripted([200]).transport, audioWith(players), () => rate);

  const finished = narrator.play('a.wav', 1);
  await flush();
  assert.deepEqual(players[0].rates, [1.5, 1.5]);
  players[0].emit({ didJustFinish: true });
  assert.equal(await finished, true);

  // A 3 s clip at 1.5× is found stopped at its end by the poll after 2 s.
  const timed = narrator.play('a.wav', 1);
  await flush();
  players[1].emit({ duration: 3, currentTime: 0 });
  let done: boolean | null = null;
  void timed.then((v) => (done = v));
  mock.timers.tick(1900);
  await flush();
  assert.equal(done, null);
  mock.timers.tick(100);
  await flush();
  assert.equal(done, true);

  // Superseded by a newer play: the first answers false and its player is released.
  const first = narrator.play('a.wav', 1);
  await flush();
  const second = narrator.play('a.wav', 1);
  assert.equal(await first, false);
  await flush();
  assert.equal(players[2].released, true);
  narrator.setLiveRate(2);
  assert.deepEqual(players[3].rates.at(-1), 2);
  narrator.stop();
  assert.equal(await second, false);
  rate = 1;
});

test('a missing clip answers false without a player', async () => {
  const players: FakePlayer[] = [];
  const narrator = new Narrator(scripted([404]).transport, audioWith(players), () => 1);
  assert.equal(await narrator.play('gone.wav', 1), false);
  assert.equal(players.length, 0);
});
