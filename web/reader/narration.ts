// Spoken comments: each clip is a WAV file of the content origin named after a
// hash of the comment's source text. Clips are fetched with retries on
// temporary failures, kept in memory as playable addresses for the session,
// and played one at a time; every start or stop makes earlier plays stale.
//
// The transport, the audio player and the clock are handed in, so the rules
// here run the same under tests and in the page.
import { DataFetchError, isRetryableDataError, toDataFetchError } from '../content/dataClient';
import { versionedDataUrl } from '../content/dataPaths';

export const COMMENT_TTS_HASH_LEN = 16;
export const UI_TTS_VERSION = 3;
export const AUTO_PLAY_RETURN_TTS_TEXT = 'Quay lại biến trước.';
export const TTS_MAX_ATTEMPTS = 7;
export const TTS_STATUS_INTERVAL_MS = 200;
export const TTS_END_SLACK_MS = 400;
export const TTS_PLAY_LIMIT_MS = 90_000;
/** A poll that finds the player stopped this close to the clip's end counts as the end. */
const TTS_END_TOLERANCE_S = 0.08;

const hex = (bytes: Uint8Array) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

export async function commentTtsHash(text: string): Promise<string> {
  const digest = await globalThis.crypto.subtle.digest('SHA-256', new TextEncoder().encode(text.trim()));
  return hex(new Uint8Array(digest)).slice(0, COMMENT_TTS_HASH_LEN);
}

/** The wait before attempt n + 1 after attempt n failed with `error`. */
export function ttsRetryDelayMs(error: DataFetchError, n: number): number {
  if (error.status === 429) return Math.min(3000 * (n + 1), 45_000);
  return Math.min(1000 * 2 ** n, 15_000);
}

export type NarrationTransport = {
  /** The narration base without a trailing slash; asked once, at the first clip fetch. */
  baseUrl: () => string | Promise<string>;
  fetchBytes: (url: string) => Promise<Uint8Array>;
  sleep?: (ms: number) => Promise<void>;
  /** Makes a playable address of clip bytes. */
  toAddress: (bytes: Uint8Array) => string;
};

export type AudioPlayerStatus = {
  playing: boolean;
  didJustFinish: boolean;
  currentTime: number;
  duration: number;
  playbackRate?: number;
};

export type NarrationPlayer = {
  play(): void;
  pause(): void;
  release(): void;
  setPlaybackRate(rate: number): void;
  readonly currentStatus: AudioPlayerStatus;
  onStatus(listener: (status: AudioPlayerStatus) => void): void;
};

export type NarrationAudio = {
  setAudioMode: () => Promise<void>;
  createPlayer: (address: string, updateIntervalMs: number) => NarrationPlayer;
};

const defaultSleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

export type CacheOutcome = 'cached' | 'fetched' | 'missing' | 'error';

export class Narrator {
  private readonly addresses = new Map<string, string>();
  private readonly inFlight = new Map<string, Promise<Uint8Array>>();
  private counter = 0;
  private player: NarrationPlayer | null = null;
  private settleCurrent: ((played: boolean) => void) | null = null;
  private audioModeSet = false;
  private base: Promise<string> | null = null;

  constructor(
    private readonly transport: NarrationTransport,
    private readonly audio: NarrationAudio,
    private readonly rate: () => number,
  ) {}

  /** The clip's bytes, retrying temporary failures; concurrent calls for one clip share the request. */
  fetchTtsBytes(path: string, version?: string | number | null): Promise<Uint8Array> {
    const shared = `${path}?v=${version ?? ''}`;
    const running = this.inFlight.get(shared);
    if (running) return running;
    const p = this.fetchWithRetries(path, version).finally(() => this.inFlight.delete(shared));
    this.inFlight.set(shared, p);
    return p;
  }

  private async fetchWithRetries(path: string, version?: string | number | null): Promise<Uint8Array> {
    this.base ??= Promise.resolve(this.transport.baseUrl());
    const url = versionedDataUrl(await this.base, path, version);
    const sleep = this.transport.sleep ?? defaultSleep;
    for (let n = 0; ; n++) {
      try {
        return await this.transport.fetchBytes(url);
      } catch (raw) {
        const error = toDataFetchError(raw, url, 'Failed to fetch TTS');
        if (!isRetryableDataError(error) || n >= TTS_MAX_ATTEMPTS - 1) throw error;
        await sleep(ttsRetryDelayMs(error, n));
      }
    }
  }

  cachedAddress(path: string, version?: string | number | null): string | undefined {
    return this.addresses.get(`${path}?v=${version ?? ''}`);
  }

  async ensureCached(path: string, version?: string | number | null): Promise<CacheOutcome> {
    if (this.cachedAddress(path, version)) return 'cached';
    try {
      const bytes = await this.fetchTtsBytes(path, version);
      this.addresses.set(`${path}?v=${version ?? ''}`, this.transport.toAddress(bytes));
      return 'fetched';
    } catch (e) {
      return e instanceof DataFetchError && e.status === 404 ? 'missing' : 'error';
    }
  }

  /** Plays one clip to its end: true when it ended as the current play, false otherwise. */
  async play(path: string, version?: string | number | null): Promise<boolean> {
    const mine = ++this.counter;
    this.haltPlayer();
    let address = this.cachedAddress(path, version);
    if (!address) {
      await this.ensureCached(path, version);
      address = this.cachedAddress(path, version);
    }
    if (!address || mine !== this.counter) return false;
    if (!this.audioModeSet) {
      try {
        await this.audio.setAudioMode();
        this.audioModeSet = true;
      } catch {
        // tried again at the next play
      }
      if (mine !== this.counter) return false;
    }
    try {
      const player = this.audio.createPlayer(address, TTS_STATUS_INTERVAL_MS);
      this.player = player;
      player.setPlaybackRate(this.rate());
      player.play();
      player.setPlaybackRate(this.rate());
      return await this.waitForEnd(player, mine);
    } catch {
      if (mine === this.counter) this.stop();
      return false;
    }
  }

  private waitForEnd(player: NarrationPlayer, mine: number): Promise<boolean> {
    return new Promise<boolean>((resolve) => {
      let done = false;
      let endTimer: ReturnType<typeof setTimeout> | null = null;
      const finish = (ended: boolean) => {
        if (done) return;
        done = true;
        clearInterval(poll);
        clearTimeout(limit);
        if (endTimer) clearTimeout(endTimer);
        if (this.settleCurrent === settle) this.settleCurrent = null;
        resolve(ended && mine === this.counter);
      };
      const settle = (played: boolean) => finish(played);
      this.settleCurrent = settle;
      const look = (status: AudioPlayerStatus, polled: boolean) => {
        if (done) return;
        if (mine !== this.counter) return finish(false);
        if (status.didJustFinish) return finish(true);
        const duration = status.duration;
        if (polled && !status.playing && duration > 0 && status.currentTime >= duration - TTS_END_TOLERANCE_S) {
          return finish(true);
        }
        if (duration > 0) {
          const speed = status.playbackRate && status.playbackRate > 0 ? status.playbackRate : 1;
          if (endTimer) clearTimeout(endTimer);
          const ms = (Math.max(0, duration - status.currentTime) / speed) * 1000 + TTS_END_SLACK_MS;
          endTimer = setTimeout(() => finish(true), ms);
        }
      };
      player.onStatus((s) => look(s, false));
      const poll = setInterval(() => {
        try {
          look(player.currentStatus, true);
        } catch {
          finish(false);
        }
      }, TTS_STATUS_INTERVAL_MS);
      const limit = setTimeout(() => finish(true), TTS_PLAY_LIMIT_MS);
    });
  }

  private haltPlayer(): void {
    const settle = this.settleCurrent;
    this.settleCurrent = null;
    settle?.(false);
    const player = this.player;
    this.player = null;
    if (player) {
      try {
        player.pause();
        player.release();
      } catch {
        // a player that is already gone needs nothing more
      }
    }
  }

  stop(): void {
    this.counter++;
    this.haltPlayer();
  }

  setLiveRate(rate: number): void {
    try {
      this.player?.setPlaybackRate(rate);
    } catch {
      // the rate applies from the next clip
    }
  }

  /** Fetches clips one by one ahead of need; stops when told. */
  async prefetch(
    paths: readonly { path: string; version?: string | number | null }[],
    isCancelled: () => boolean,
  ): Promise<void> {
    for (const { path, version } of paths) {
      if (isCancelled()) return;
      await this.ensureCached(path, version);
    }
  }
}
