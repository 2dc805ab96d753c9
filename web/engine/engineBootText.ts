// What the engine banner says, from the download status and the screen's
// own error. Kept apart from the component so it can be checked without
// rendering.

import type { NnueStatus } from './pikafishNnue';

export type BannerText = { key: string; params?: Record<string, unknown> } | { text: string };

export interface EngineBootTexts {
  progress: BannerText | null;
  error: BannerText | null;
}

const ILLEGAL_POSITION = 'play.status.illegalPosition';

function messageText(message: string): BannerText {
  return message.startsWith('play.') || message.startsWith('gameReview.') ? { key: message } : { text: message };
}

export function engineBootTexts(status: NnueStatus, isBooting: boolean, errorMessage: string | null): EngineBootTexts {
  let progress: BannerText | null = null;
  if (isBooting) {
    if (status.phase === 'downloading') {
      const fraction = status.progress?.fraction;
      progress =
        typeof fraction === 'number'
          ? { key: 'play.status.nnueDownloadingProgress', params: { percent: Math.round(100 * fraction) } }
          : { key: 'play.status.nnueDownloading' };
    } else if (status.phase === 'checking') {
      progress = { key: 'play.status.nnueChecking' };
    } else {
      progress = { key: 'play.status.engineStarting' };
    }
  }
  let error: BannerText | null = null;
  if (status.phase === 'error') {
    error = status.message ? messageText(status.message) : { key: 'play.status.nnueDownloadError' };
  } else if (errorMessage !== null && errorMessage !== ILLEGAL_POSITION && errorMessage !== '') {
    error = messageText(errorMessage);
  }
  return { progress, error };
}
