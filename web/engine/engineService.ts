// The page's one engine service. It holds the shared engine process while
// any screen needs it, introduces the page to it once per start, and runs the
// searches of every screen through one engine client, one at a time.
//
// Each screen opens a channel. A screen's new search replaces its own running
// or waiting one; another screen's search waits its turn instead of stopping
// it. Screens take turns in the order they first asked, so a screen that
// searches position after position (the review) cannot starve another. A
// channel hears only its own searches: the client drops every line that
// belongs to a search stopped or replaced before its answer came.
//
// No React, no timers: tests drive it line by line.

import { EngineClient, connectEngine, type SearchHandlers, type SearchSpec } from './engineClient';
import type { EngineLink } from './engineLink';

/** What a screen hears about the engine as a whole. */
export interface EngineChannelEvents {
  /** The engine process runs and is being introduced. */
  onStarted?(): void;
  /** The engine answered the introduction: searches may start. */
  onReady?(): void;
  /** The engine refused the position of this channel's running search. */
  onRefused?(): void;
  /** The engine failed; nothing running or waiting counts any more. */
  onError?(message: string): void;
  /** The engine could not be started. */
  onStartFailed?(message: string): void;
  /**
   * Runs every call into this channel's owner (events and search handlers),
   * so the owner can settle once afterwards. `progress` is true for a line's
   * progress report, which changes no state beyond the reading itself.
   */
  batch?(change: () => void, progress: boolean): void;
}

/** One screen's view of the engine. */
export interface EngineChannel {
  /** True once the engine has answered the introduction. */
  readonly ready: boolean;
  /** True while this channel's search runs (also while it is being stopped). */
  readonly searching: boolean;
  /** True while this channel's stopped search's answer is awaited. */
  readonly stopping: boolean;
  /** True while a search of this channel waits for its turn. */
  readonly hasQueued: boolean;
  /** Searches `spec`, replacing this channel's running or waiting search. */
  search(spec: SearchSpec, handlers?: SearchHandlers): void;
  /** Stops this channel's search and drops its waiting one; their lines and answers are dropped. */
  stop(): void;
  /** Tells the engine that what follows is a new game. */
  newGame(): void;
  /** The screen is gone: its searches end and its reference on the engine is given back. */
  close(): void;
}

interface Waiting {
  spec: SearchSpec;
  handlers: SearchHandlers;
}

class Channel implements EngineChannel {
  closed = false;

  constructor(
    private readonly service: EngineService,
    readonly events: EngineChannelEvents,
  ) {}

  get ready(): boolean {
    return this.service.isReady;
  }

  get searching(): boolean {
    return this.service.runs(this);
  }

  get stopping(): boolean {
    return this.service.stops(this);
  }

  get hasQueued(): boolean {
    return this.service.queues(this);
  }

  search(spec: SearchSpec, handlers: SearchHandlers = {}): void {
    if (!this.closed) this.service.search(this, spec, handlers);
  }

  stop(): void {
    if (!this.closed) this.service.stop(this);
  }

  newGame(): void {
    if (!this.closed) this.service.newGame();
  }

  close(): void {
    if (this.closed) return;
    this.closed = true;
    this.service.close(this);
  }

  /** Runs a call into the owner through its batch, if it has one. */
  deliver(change: () => void, progress = false): void {
    if (this.closed) return;
    if (this.events.batch) this.events.batch(change, progress);
    else change();
  }
}

export class EngineService {
  private readonly client: EngineClient;
  private readonly channels = new Set<Channel>();
  /** The channel whose search the client runs (or last ran). */
  private owner: Channel | null = null;
  /** Each channel's search waiting for another channel's to end, in turn order. */
  private readonly waiting = new Map<Channel, Waiting>();
  private release: (() => void) | null = null;
  private started = false;

  constructor(private readonly link: EngineLink) {
    this.client = new EngineClient({
      send: (line) => this.send(line),
      onReady: () => {
        for (const channel of [...this.channels]) channel.deliver(() => channel.events.onReady?.());
      },
      onRefused: () => {
        const owner = this.owner;
        this.owner = null;
        owner?.deliver(() => owner.events.onRefused?.());
      },
    });
  }

  get isReady(): boolean {
    return this.client.isReady && this.release !== null;
  }

  /** Opens a channel; the first one starts the engine (or asks again after a failed start). */
  open(events: EngineChannelEvents = {}): EngineChannel {
    const channel = new Channel(this, events);
    this.channels.add(channel);
    if (this.release === null) {
      this.connect();
    } else if (this.started) {
      // The engine already runs: tell the newcomer once its opener has it.
      void Promise.resolve().then(() => {
        channel.deliver(() => channel.events.onStarted?.());
        if (this.isReady) channel.deliver(() => channel.events.onReady?.());
      });
    }
    return channel;
  }

  /** One line of engine output (the link delivers them; tests may too). */
  handleLine(line: string): void {
    this.client.handleLine(line);
    this.pump();
  }

  runs(channel: Channel): boolean {
    return this.owner === channel && this.client.searching;
  }

  stops(channel: Channel): boolean {
    return this.runs(channel) && this.client.stopping;
  }

  queues(channel: Channel): boolean {
    return this.waiting.has(channel) || (this.runs(channel) && this.client.hasQueued);
  }

  search(channel: Channel, spec: SearchSpec, handlers: SearchHandlers): void {
    const wrapped = this.wrap(channel, handlers);
    if (this.runs(channel)) {
      // The channel's own search gives way to its newer one.
      this.client.search(spec, wrapped);
      return;
    }
    if (!this.client.searching && this.waiting.size === 0) {
      this.begin(channel, spec, wrapped);
      return;
    }
    // Another screen's search runs: wait for it. A channel keeps its place
    // in the turn order when it replaces its waiting search.
    this.waiting.set(channel, { spec, handlers: wrapped });
  }

  stop(channel: Channel): void {
    this.waiting.delete(channel);
    if (this.runs(channel)) {
      this.client.stop();
      this.owner = null;
    }
    this.pump();
  }

  newGame(): void {
    this.client.newGame();
  }

  close(channel: Channel): void {
    this.stop(channel);
    this.channels.delete(channel);
    if (this.channels.size > 0 || this.release === null) return;
    // The last screen is gone: give the engine back. A later start is a new
    // process with a new introduction.
    const release = this.release;
    this.release = null;
    this.started = false;
    this.client.handleError();
    release();
  }

  private send(line: string): void {
    try {
      this.link.send(line);
    } catch {
      // No engine to talk to (outside the desktop); the start reports it.
    }
  }

  private connect(): void {
    this.release = connectEngine(this.link, {
      onLine: (line) => this.handleLine(line),
      onError: (message) => this.fail(message),
      onStarted: () => {
        this.started = true;
        for (const channel of [...this.channels]) channel.deliver(() => channel.events.onStarted?.());
        this.client.introduce();
      },
      onStartFailed: (message) => {
        // Give up this start; the next screen to open asks again.
        const release = this.release;
        this.release = null;
        release?.();
        for (const channel of [...this.channels]) channel.deliver(() => channel.events.onStartFailed?.(message));
      },
    });
  }

  private fail(message: string): void {
    this.client.handleError();
    this.owner = null;
    this.waiting.clear();
    for (const channel of [...this.channels]) channel.deliver(() => channel.events.onError?.(message));
  }

  private begin(channel: Channel, spec: SearchSpec, handlers: SearchHandlers): void {
    this.owner = channel;
    this.client.search(spec, handlers);
  }

  /** Starts the next waiting search once nothing runs. */
  private pump(): void {
    if (this.client.searching) return;
    const next = this.waiting.entries().next();
    if (next.done) return;
    const [channel, search] = next.value;
    this.waiting.delete(channel);
    this.begin(channel, search.spec, search.handlers);
  }

  private wrap(channel: Channel, handlers: SearchHandlers): SearchHandlers {
    return {
      onStart: () => channel.deliver(() => handlers.onStart?.()),
      onInfo: (info, line) => channel.deliver(() => handlers.onInfo?.(info, line), true),
      onBestMove: (move) => channel.deliver(() => handlers.onBestMove?.(move)),
      onStopped: () => channel.deliver(() => handlers.onStopped?.()),
    };
  }
}

const services = new WeakMap<EngineLink, EngineService>();

/** The one service of an engine link: every screen of the page shares it. */
export function engineServiceFor(link: EngineLink): EngineService {
  let service = services.get(link);
  if (!service) {
    service = new EngineService(link);
    services.set(link, service);
  }
  return service;
}
