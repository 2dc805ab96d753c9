// The photo dialog's flow without React: take an image from the clipboard or a
// file, show it for cropping, send the crop to the host and hand the board it
// reads to the editor. Everything asynchronous here can be overtaken by the
// user (closing, cancelling, picking again, confirming again), so each step
// checks that it is still the latest of its kind before it touches the state.
import type { Board } from '../xiangqi';
import type { RecognitionModelStatus } from './recognitionModels';
import type { RecognizedBoard } from './recognizedBoard';
import { HostCommand, type HostCommandName } from '../platform/host/commands';
import { errorText } from '../platform/host/hostBridge';

export type RecognitionPhase = 'idle' | 'picking' | 'cropping' | 'downloading' | 'recognizing' | 'done' | 'error';

export interface PhotoFlowState {
  open: boolean;
  phase: RecognitionPhase;
  /** Download share, 0 to 0.99, or null while unknown. */
  progress: number | null;
  error: string | null;
  /** Object address of the image in the crop view. */
  cropSrc: string | null;
  modelsCached: boolean;
}

export const CLIPBOARD_EMPTY = 'clipboard_empty';
export const IMAGE_UNREADABLE = 'image_unreadable';

/** The file dialog's one filter. */
export const IMAGE_FILE_FILTERS = [{ name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'webp'] }];

export interface PhotoFlowDeps {
  invoke(cmd: HostCommandName, args?: Record<string, unknown>): Promise<unknown>;
  /** The shell's file-open dialog: a path, or null when cancelled. */
  openFileDialog(options: { multiple: false; directory: false; filters: typeof IMAGE_FILE_FILTERS }): Promise<unknown>;
  recognize(imagePath: string): Promise<RecognizedBoard>;
  areModelsCached(): boolean;
  probeModelsCached(): Promise<boolean>;
  subscribeModelStatus(listener: (s: RecognitionModelStatus) => void): () => void;
  createObjectURL(blob: Blob): string;
  revokeObjectURL(url: string): void;
}

export interface PhotoFlow {
  getState(): PhotoFlowState;
  subscribe(listener: () => void): () => void;
  openModal(): void;
  closeModal(): void;
  pickLibrary(): Promise<void>;
  pasteClipboard(): Promise<void>;
  cancelCrop(): void;
  confirmCrop(blob: Blob): Promise<void>;
  /** The screen is going: whatever is under way is dropped, and an open dialog closes. */
  dispose(): void;
}

function asBytes(value: unknown): Uint8Array | null {
  if (value instanceof Uint8Array) return value;
  if (value instanceof ArrayBuffer) return new Uint8Array(value);
  if (ArrayBuffer.isView(value)) return new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (Array.isArray(value) && value.every((v) => typeof v === 'number')) return Uint8Array.from(value);
  return null;
}

export function stagedImageType(path: string): string {
  const lower = path.toLowerCase();
  if (lower.endsWith('.png')) return 'image/png';
  if (lower.endsWith('.webp')) return 'image/webp';
  return 'image/jpeg';
}

export function createPhotoFlow(deps: PhotoFlowDeps, replaceBoard: () => (board: Board) => void): PhotoFlow {
  let state: PhotoFlowState = {
    open: false,
    phase: 'idle',
    progress: null,
    error: null,
    cropSrc: null,
    modelsCached: deps.areModelsCached(),
  };
  const listeners = new Set<() => void>();
  // Latest recognition; a run whose number is no longer this one is stale.
  let run = 0;
  // Latest image asked for the crop view (a pick, a paste); older ones that
  // arrive late are dropped.
  let pick = 0;

  function set(patch: Partial<PhotoFlowState>) {
    state = { ...state, ...patch };
    for (const l of [...listeners]) l();
  }

  function releaseCrop() {
    const src = state.cropSrc;
    if (src?.startsWith('blob:')) deps.revokeObjectURL(src);
    if (src !== null) set({ cropSrc: null });
  }

  // The host's copies of the user's pictures go as soon as the dialog does.
  function releaseStagedImages() {
    deps.invoke(HostCommand.recognitionReleaseImages).catch(() => {});
  }

  async function loadForCrop(path: string, ticket: number) {
    set({ phase: 'picking', error: null });
    try {
      const staged = (await deps.invoke(HostCommand.recognitionStageImage, { sourcePath: path })) as string;
      const bytes = asBytes(await deps.invoke(HostCommand.recognitionReadImage, { path: staged }));
      if (ticket !== pick) return;
      if (!bytes) throw new Error(IMAGE_UNREADABLE);
      const url = deps.createObjectURL(new Blob([bytes as BlobPart], { type: stagedImageType(String(staged)) }));
      releaseCrop();
      set({ cropSrc: url, phase: 'cropping' });
    } catch (e) {
      if (ticket !== pick) return;
      set({ phase: 'error', error: errorText(e) });
    }
  }

  async function runRecognition(imagePath: string, t: number) {
    // Until the models are known to be here the first thing to happen is their
    // download: saying "reading the board" then would be untrue for minutes.
    set({ error: null, phase: state.modelsCached ? 'recognizing' : 'downloading', progress: null });
    const unsubscribe = deps.subscribeModelStatus((s) => {
      if (t !== run) return;
      if (s.phase === 'downloading') set({ phase: 'downloading', progress: s.progress?.fraction ?? null });
      else if (s.phase === 'ready') set({ phase: 'recognizing', modelsCached: true });
    });
    try {
      const result = await deps.recognize(imagePath);
      if (t !== run) return;
      replaceBoard()(result.board);
      set({ phase: 'done' });
      releaseCrop();
      set({ open: false });
      releaseStagedImages();
    } catch (e) {
      if (t !== run) return;
      set({ phase: 'error', error: errorText(e) });
    } finally {
      unsubscribe();
    }
  }

  function closeModal() {
    run++;
    pick++;
    set({ open: false, phase: 'idle', error: null });
    releaseCrop();
    releaseStagedImages();
  }

  async function pasteClipboard() {
    const ticket = ++pick;
    set({ phase: 'picking' });
    try {
      const path = await deps.invoke(HostCommand.recognitionPasteClipboardImage);
      if (ticket !== pick) return;
      if (typeof path !== 'string' || path === '') {
        set({ phase: 'error', error: CLIPBOARD_EMPTY });
        return;
      }
      await loadForCrop(path, ticket);
    } catch (e) {
      if (ticket !== pick) return;
      const text = errorText(e);
      set({ phase: 'error', error: text.includes(CLIPBOARD_EMPTY) ? CLIPBOARD_EMPTY : text });
    }
  }

  return {
    getState: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
    openModal() {
      pick++;
      releaseCrop();
      set({ error: null, phase: 'idle', progress: null, modelsCached: deps.areModelsCached(), open: true });
      deps.probeModelsCached().then(
        (cached) => {
          if (cached) set({ modelsCached: true });
        },
        () => {},
      );
    },
    closeModal,
    async pickLibrary() {
      const ticket = ++pick;
      set({ phase: 'picking' });
      let chosen: unknown;
      try {
        chosen = await deps.openFileDialog({ multiple: false, directory: false, filters: IMAGE_FILE_FILTERS });
      } catch (e) {
        if (ticket === pick) set({ phase: 'error', error: errorText(e) });
        return;
      }
      if (ticket !== pick) return;
      if (typeof chosen === 'string' && chosen !== '') await loadForCrop(chosen, ticket);
      else set({ phase: 'idle' });
    },
    pasteClipboard,
    cancelCrop() {
      // A recognition of the crop being abandoned must not fill the board later.
      run++;
      pick++;
      releaseCrop();
      set({ phase: 'idle', error: null });
    },
    async confirmCrop(blob) {
      const t = ++run;
      set({ phase: 'picking' });
      try {
        const bytes = new Uint8Array(await blob.arrayBuffer());
        if (t !== run) return;
        const saved = String(await deps.invoke(HostCommand.recognitionSaveCroppedImage, { bytes }));
        if (t !== run) return;
        await runRecognition(saved.replace(/^file:\/\//, ''), t);
      } catch (e) {
        if (t === run) set({ phase: 'error', error: errorText(e) });
      }
    },
    dispose() {
      if (state.open || state.cropSrc) closeModal();
      else {
        run++;
        pick++;
      }
    },
  };
}

/** The dialog's message for an error: the host's short codes get their own, everything else one. */
export function recognitionErrorKey(error: string | null): string | null {
  if (error === null) return null;
  if (error === CLIPBOARD_EMPTY) return 'boardSetup.recognize.pasteEmpty';
  if (error.includes('no_board')) return 'boardSetup.recognize.noBoard';
  return 'boardSetup.recognize.failed';
}

/** Something is under way in the start view: no buttons, a spinner and one line. */
export function isPhotoFlowBusy(s: Pick<PhotoFlowState, 'phase' | 'cropSrc'>): boolean {
  return s.phase === 'downloading' || s.phase === 'recognizing' || (s.phase === 'picking' && s.cropSrc === null);
}

/** The crop shown is being read. */
export function isPhotoFlowConfirming(s: Pick<PhotoFlowState, 'phase' | 'cropSrc'>): boolean {
  return s.cropSrc !== null && (s.phase === 'picking' || s.phase === 'downloading' || s.phase === 'recognizing');
}
