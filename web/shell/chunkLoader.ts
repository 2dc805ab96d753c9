// Installs the loader of the page's script chunks. The framework's own start-up
// installs it too, but later than the early start needs it (earlyStart.ts):
// imported first, this runs before any module that loads a chunk. Installing
// it twice is harmless. Chunks that need the shared script get it loaded
// alongside (sharedChunk.ts).
import { readSharedChunkPlan, withSharedChunk, type LoadChunk } from './sharedChunk';

require('expo/src/async-require');

const LOADER = '__loadBundleAsync';
const loaderHost = globalThis as unknown as Record<string, LoadChunk | undefined>;
const load = loaderHost[LOADER];
if (load && typeof document !== 'undefined') loaderHost[LOADER] = withSharedChunk(load, readSharedChunkPlan(document));
