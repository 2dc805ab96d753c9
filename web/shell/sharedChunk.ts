// The export puts the code that two or more of the later screens' scripts
// share into one script of its own. The first screen needs none of it (its
// code is all in the entry script), so index.html does not load it
// (scripts/finish-index.mjs): a chunk that needs it loads it alongside.
// index.html names the shared script and the chunks that need nothing of it.

export type LoadChunk = (path: string) => Promise<void>;

/** The shared script's address, and the file names of the chunks that stand alone. */
export type SharedChunkPlan = { shared: string; alone: ReadonlySet<string> };

const fileName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

/**
 * A chunk loader that loads the shared script beside every chunk that is not
 * known to stand alone. The two load side by side: a chunk only defines its
 * modules, which run once both are in. `load` keeps one load per address.
 */
export function withSharedChunk(load: LoadChunk, plan: SharedChunkPlan | null): LoadChunk {
  if (!plan) return load;
  const { shared, alone } = plan;
  return (path) =>
    path === shared || alone.has(fileName(path))
      ? load(path)
      : Promise.all([load(shared), load(path)]).then(() => undefined);
}

/** The plan index.html carries, or null (a page that loads the shared script itself). */
export function readSharedChunkPlan(doc: { querySelector(selector: string): Element | null }): SharedChunkPlan | null {
  const shared = doc.querySelector('meta[name="corvessa-shared-chunk"]')?.getAttribute('content');
  if (!shared) return null;
  const alone = doc.querySelector('meta[name="corvessa-chunks-alone"]')?.getAttribute('content') ?? '';
  return { shared, alone: new Set(alone.split(/\s+/).filter(Boolean)) };
}
