// Geometry of the evaluation chart under the review board: red-view values
// per ply turned into a line, the areas between it and the midline, and the
// mapping between plies and x positions. Pure functions, drawn by EvalChart.

export const EVAL_CHART_CAP_CP = 800;
export const EVAL_CHART_HEIGHT = 64;
// Mate scores sit at ±(30000 − moves); anything this far out is a mate.
const MATE_FLOOR_CP = 29000;

export interface ChartPoint {
  x: number;
  y: number;
  ply: number;
}

export function clampEvalCp(cp: number, cap: number = EVAL_CHART_CAP_CP): number {
  if (cp >= MATE_FLOOR_CP) return cap;
  if (cp <= -MATE_FLOOR_CP) return -cap;
  return Math.max(-cap, Math.min(cap, cp));
}

export function evalToY(cp: number, height: number, cap: number = EVAL_CHART_CAP_CP): number {
  return height / 2 - (clampEvalCp(cp, cap) / cap) * Math.max(1, height / 2 - 2);
}

export function plyToX(ply: number, count: number, width: number): number {
  if (count <= 1) return width / 2;
  return (ply / (count - 1)) * width;
}

export function plyFromX(x: number, width: number, count: number): number {
  if (count <= 1 || width <= 0) return 0;
  return Math.round(Math.min(1, Math.max(0, x / width)) * (count - 1));
}

export function evalChartPoints(
  evals: readonly (number | null)[],
  width: number,
  height: number,
  cap: number = EVAL_CHART_CAP_CP,
): ChartPoint[] {
  if (evals.length === 0 || !(width > 0) || !(height > 0)) return [];
  const points: ChartPoint[] = [];
  evals.forEach((value, ply) => {
    if (value == null) return;
    points.push({ x: plyToX(ply, evals.length, width), y: evalToY(value, height, cap), ply });
  });
  return points;
}

function fmt(n: number): string {
  return n.toFixed(2);
}

export function evalLinePath(points: readonly ChartPoint[]): string {
  if (points.length === 0) return '';
  return points.map((p, i) => `${i === 0 ? 'M' : 'L'} ${fmt(p.x)} ${fmt(p.y)}`).join(' ');
}

export function insertZeroCrossings(points: readonly ChartPoint[], mid: number): ChartPoint[] {
  const out: ChartPoint[] = [];
  points.forEach((p, i) => {
    if (i > 0) {
      const prev = points[i - 1];
      const a = prev.y - mid;
      const b = p.y - mid;
      if (a !== 0 && b !== 0 && Math.sign(a) !== Math.sign(b)) {
        const t = (mid - prev.y) / (p.y - prev.y);
        out.push({ x: prev.x + t * (p.x - prev.x), y: mid, ply: prev.ply });
      }
    }
    out.push(p);
  });
  return out;
}

export function evalAreaPaths(points: readonly ChartPoint[], mid: number): { red: string[]; black: string[] } {
  const result = { red: [] as string[], black: [] as string[] };
  let run: ChartPoint[] = [];
  let runSign = 0;
  const close = () => {
    if (run.length > 0 && runSign !== 0) {
      const first = run[0];
      const last = run[run.length - 1];
      const parts = [`M ${fmt(first.x)} ${fmt(mid)}`];
      for (const p of run) parts.push(`L ${fmt(p.x)} ${fmt(p.y)}`);
      parts.push(`L ${fmt(last.x)} ${fmt(mid)}`, 'Z');
      (runSign > 0 ? result.red : result.black).push(parts.join(' '));
    }
    run = [];
    runSign = 0;
  };
  for (const p of insertZeroCrossings(points, mid)) {
    const d = mid - p.y;
    const sign = Math.abs(d) < 0.05 ? 0 : d > 0 ? 1 : -1;
    if (sign === 0) {
      if (run.length > 0) {
        run.push(p);
        close();
      }
      run = [p];
      runSign = 0;
    } else if (runSign === 0 || sign === runSign) {
      run.push(p);
      runSign = sign;
    } else {
      close();
      run = [p];
      runSign = sign;
    }
  }
  close();
  return result;
}
