// The two board-recognition models: the host downloads them once into the
// user's folder and keeps them; the page asks before every recognition, shows
// the host's progress, and remembers that they were seen ready. One call at a
// time, however many callers: the host writes each download to one partial
// file.

import { DATA_GATEWAY_ORIGIN, MODEL_HUB_BASE_URL } from '../platform/endpoints';
import { HostCommand, HostEvent } from '../platform/host/commands';
import { downloadFraction, downloadWithProgress } from '../platform/host/download';
import { errorText, isDesktopShell, loadHostBridge, type HostBridge } from '../platform/host/hostBridge';
import { storageGetString, storageSetString } from '../platform/storage/persistedStore';

export const RECOGNITION_POSE_FILENAME = '4_v6-0301.onnx';
export const RECOGNITION_LAYOUT_FILENAME = 'nano_v3-0319.onnx';
export const RECOGNITION_POSE_SIZE = 10704184;
export const RECOGNITION_LAYOUT_SIZE = 31101356;
export const RECOGNITION_R2_DIR = `${DATA_GATEWAY_ORIGIN}/xiangqi-recognition`;
export const RECOGNITION_POSE_DOWNLOAD_URL = `${RECOGNITION_R2_DIR}/${RECOGNITION_POSE_FILENAME}`;
export const RECOGNITION_LAYOUT_DOWNLOAD_URL = `${RECOGNITION_R2_DIR}/${RECOGNITION_LAYOUT_FILENAME}`;
// The same files on the public model hub, tried when the content origin fails.
export const RECOGNITION_POSE_HF_URL = `${MODEL_HUB_BASE_URL}/${RECOGNITION_POSE_FILENAME}`;
export const RECOGNITION_LAYOUT_HF_URL = `${MODEL_HUB_BASE_URL}/${RECOGNITION_LAYOUT_FILENAME}`;

export const RECOGNITION_MODELS_READY_KEY = 'xiangqi-recognition-models-ready';
export const RECOGNITION_NOT_ON_DESKTOP = 'Board recognition models are only available in the desktop app.';

export type RecognitionModelPhase = 'idle' | 'checking' | 'downloading' | 'ready' | 'error';

export interface RecognitionModelStatus {
  phase: RecognitionModelPhase;
  progress?: { file: string; bytesWritten: number; totalBytes: number; fraction: number | null };
  posePath?: string;
  layoutPath?: string;
  message?: string;
}

export interface EnsuredModelPaths {
  posePath: string;
  layoutPath: string;
}

export interface RecognitionModelsDeps {
  isDesktop: () => boolean;
  loadBridge: () => Promise<HostBridge>;
  getString: (key: string) => string | undefined;
  setString: (key: string, value: string) => void;
}

/** Never 100 % before "ready": the host answers after the last byte. */
export function modelProgressFraction(bytesWritten: number, totalBytes: number): number | null {
  return downloadFraction(bytesWritten, totalBytes);
}

export function createRecognitionModels(deps: RecognitionModelsDeps) {
  let status: RecognitionModelStatus = { phase: 'idle' };
  const listeners = new Set<(s: RecognitionModelStatus) => void>();
  let inFlight: Promise<EnsuredModelPaths> | null = null;

  function setStatus(next: RecognitionModelStatus) {
    status = next;
    if (next.phase === 'ready') rememberReady();
    for (const l of [...listeners]) l(status);
  }

  function rememberReady() {
    try {
      deps.setString(RECOGNITION_MODELS_READY_KEY, '1');
    } catch {
      // Only a shortcut for the photo dialog's hint.
    }
  }

  async function run(): Promise<EnsuredModelPaths> {
    setStatus({ phase: 'checking' });
    try {
      const bridge = await deps.loadBridge();
      const paths = (await downloadWithProgress(
        bridge,
        HostCommand.recognitionEnsureModels,
        {
          poseUrl: RECOGNITION_POSE_DOWNLOAD_URL,
          poseFallbackUrl: RECOGNITION_POSE_HF_URL,
          poseSize: RECOGNITION_POSE_SIZE,
          layoutUrl: RECOGNITION_LAYOUT_DOWNLOAD_URL,
          layoutFallbackUrl: RECOGNITION_LAYOUT_HF_URL,
          layoutSize: RECOGNITION_LAYOUT_SIZE,
        },
        HostEvent.recognitionModelProgress,
        (p) =>
          setStatus({
            phase: 'downloading',
            progress: { file: p.file ?? '', bytesWritten: p.bytesWritten, totalBytes: p.total, fraction: p.fraction },
          }),
      )) as EnsuredModelPaths;
      setStatus({ phase: 'ready', posePath: paths.posePath, layoutPath: paths.layoutPath });
      return { posePath: paths.posePath, layoutPath: paths.layoutPath };
    } catch (error) {
      setStatus({ phase: 'error', message: errorText(error) });
      throw error;
    }
  }

  function areCached(): boolean {
    if (status.phase === 'ready') return true;
    try {
      return deps.getString(RECOGNITION_MODELS_READY_KEY) === '1';
    } catch {
      return false;
    }
  }

  return {
    ensure(): Promise<EnsuredModelPaths> {
      if (!deps.isDesktop()) return Promise.reject(new Error(RECOGNITION_NOT_ON_DESKTOP));
      if (!inFlight) {
        inFlight = run().finally(() => {
          inFlight = null;
        });
      }
      return inFlight;
    },
    areCached,
    async probeCached(): Promise<boolean> {
      if (areCached()) return true;
      if (!deps.isDesktop()) return false;
      try {
        const bridge = await deps.loadBridge();
        const cached = (await bridge.invoke(HostCommand.recognitionModelsCached, {
          poseSize: RECOGNITION_POSE_SIZE,
          layoutSize: RECOGNITION_LAYOUT_SIZE,
        })) as boolean;
        if (cached === true) rememberReady();
        return cached === true;
      } catch {
        return false;
      }
    },
    getStatus: (): RecognitionModelStatus => status,
    subscribe(listener: (s: RecognitionModelStatus) => void): () => void {
      listeners.add(listener);
      listener(status);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

const models = createRecognitionModels({
  isDesktop: isDesktopShell,
  loadBridge: loadHostBridge,
  getString: storageGetString,
  setString: storageSetString,
});

export const ensureRecognitionModels = (): Promise<EnsuredModelPaths> => models.ensure();
export const probeRecognitionModelsCached = (): Promise<boolean> => models.probeCached();
export const areRecognitionModelsCached = (): boolean => models.areCached();
export const getRecognitionModelStatus = (): RecognitionModelStatus => models.getStatus();
export const subscribeRecognitionModelStatus = (listener: (s: RecognitionModelStatus) => void): (() => void) =>
  models.subscribe(listener);
