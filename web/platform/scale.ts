// Sizes that grow a little with the window: the spacing and type scale of every screen.
export const GUIDELINE_BASE_WIDTH = 350;
const GUIDELINE_BASE_HEIGHT = 680;
export const SCALE_WIDTH_CAP = 430;
const CAP = SCALE_WIDTH_CAP / GUIDELINE_BASE_WIDTH;

export type ScaleFunctions = {
  s: (n: number) => number;
  vs: (n: number) => number;
  ms: (n: number, factor?: number) => number;
  mvs: (n: number, factor?: number) => number;
};

export function makeScale(width: number, height: number, pixelRatio = 1): ScaleFunctions {
  const short = Math.min(width, height);
  const long = Math.max(width, height);
  const ratio = pixelRatio > 0 ? pixelRatio : 1;
  const round = (n: number) => Math.round(n * ratio) / ratio;
  const s = (n: number) => round(Math.min((short / GUIDELINE_BASE_WIDTH) * n, n * CAP));
  const vs = (n: number) => round(Math.min((long / GUIDELINE_BASE_HEIGHT) * n, n * CAP));
  return {
    s,
    vs,
    ms: (n, factor = 0.5) => round(n + (s(n) - n) * factor),
    mvs: (n, factor = 0.5) => round(n + (vs(n) - n) * factor),
  };
}

// The window is measured once, when the page's code loads.
function windowSize(): [number, number, number] {
  const w = globalThis as { innerWidth?: number; innerHeight?: number; devicePixelRatio?: number };
  return [w.innerWidth || GUIDELINE_BASE_WIDTH, w.innerHeight || GUIDELINE_BASE_HEIGHT, w.devicePixelRatio || 1];
}

export const { s, vs, ms, mvs } = makeScale(...windowSize());
