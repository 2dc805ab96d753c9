// A scripted engine for the game and review tests: it starts at once and
// records what it is sent; the test plays the engine's answers itself.
import type { EngineLink } from '../engineLink';

/** Connects `target` to such an engine, lets the start settle and returns the lines sent. */
export async function connectRecordingEngine(target: { connect(link: EngineLink): () => void }): Promise<string[]> {
  const sent: string[] = [];
  target.connect({
    start: () => Promise.resolve(),
    stop: () => Promise.resolve(),
    send: (line) => sent.push(line),
    addOutputListener: () => ({ remove() {} }),
    addErrorListener: () => ({ remove() {} }),
  });
  // One turn for the start, one for what follows it.
  await Promise.resolve();
  await Promise.resolve();
  return sent;
}
