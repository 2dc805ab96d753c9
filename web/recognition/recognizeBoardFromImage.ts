// One recognition from start to end: make sure the models are here, have the
// host read the staged image, and turn its answer into a board.
import { invoke } from '../platform/host/bridge';
import { HostCommand, type HostCommandName } from '../platform/host/commands';
import { ensureRecognitionModels, type EnsuredModelPaths } from './recognitionModels';
import { toRecognizedBoard, type BoardRecognition, type RecognizedBoard } from './recognizedBoard';

export const IMAGE_PATH_REQUIRED = 'imagePath required on desktop';

export interface RecognizeDeps {
  ensureModels(): Promise<EnsuredModelPaths>;
  invoke(cmd: HostCommandName, args: Record<string, unknown>): Promise<unknown>;
}

const desktop: RecognizeDeps = { ensureModels: ensureRecognitionModels, invoke };

export async function recognizeBoardFromImage(
  { imagePath }: { imagePath: string },
  deps: RecognizeDeps = desktop,
): Promise<RecognizedBoard> {
  const { posePath, layoutPath } = await deps.ensureModels();
  if (!imagePath) throw new Error(IMAGE_PATH_REQUIRED);
  const answer = (await deps.invoke(HostCommand.recognizeBoard, {
    imagePath,
    posePath,
    layoutPath,
  })) as BoardRecognition;
  return toRecognizedBoard(answer);
}
