// Where the floating comment card sits, and the narration preferences that
// travel with it. The card's place is stored as fractions of the layer over
// the reader, so it keeps its relative place for every window size.

export type OverlayPosition = { nx: number; ny: number };

export const DEFAULT_COMMENT_OVERLAY: OverlayPosition = { nx: 0.04, ny: 0.08 };
export const COMMENT_TTS_RATES = [0.75, 1, 1.25, 1.5, 2] as const;
export type CommentTtsRate = (typeof COMMENT_TTS_RATES)[number];
export const DEFAULT_COMMENT_TTS_RATE: CommentTtsRate = 1;
/** Card width before the layer has been measured. */
export const UNMEASURED_LAYER_WIDTH = 360;
/** Text area height before the layer has been measured. */
export const UNMEASURED_TEXT_HEIGHT = 220;
/** Movement that turns a press on the handle into a drag. */
export const DRAG_SLOP_PX = 2;

export function clamp(v: number, lo: number, hi: number): number {
  if (hi < lo) return lo;
  return Math.min(hi, Math.max(lo, v));
}

export function overlayCardWidth(pw: number): number {
  return Math.max(0, Math.min(pw - 32, 380));
}

export function overlayPixels(
  pos: OverlayPosition,
  pw: number,
  ph: number,
  cw: number,
  ch: number,
): { x: number; y: number } {
  return {
    x: clamp(pos.nx * pw, 0, Math.max(0, pw - cw)),
    y: clamp(pos.ny * ph, 0, Math.max(0, ph - ch)),
  };
}

export function overlayNorm(x: number, y: number, pw: number, ph: number): OverlayPosition {
  return {
    nx: pw === 0 ? DEFAULT_COMMENT_OVERLAY.nx : x / pw,
    ny: ph === 0 ? DEFAULT_COMMENT_OVERLAY.ny : y / ph,
  };
}

/** The card's place while dragging: the start plus the movement, kept inside the layer. */
export function dragPosition(
  start: { x: number; y: number },
  dx: number,
  dy: number,
  layer: { width: number; height: number },
  card: { width: number; height: number },
): { x: number; y: number } {
  return {
    x: clamp(start.x + dx, 0, layer.width - card.width),
    y: clamp(start.y + dy, 0, layer.height - card.height),
  };
}

export function isDragging(dx: number, dy: number): boolean {
  return Math.abs(dx) > DRAG_SLOP_PX || Math.abs(dy) > DRAG_SLOP_PX;
}

export function parseCommentTtsRate(value: unknown): CommentTtsRate {
  return (COMMENT_TTS_RATES as readonly unknown[]).includes(value)
    ? (value as CommentTtsRate)
    : DEFAULT_COMMENT_TTS_RATE;
}

export function formatCommentTtsRate(rate: number): string {
  return `${rate}×`;
}

export type CommentOverlayPrefs = {
  position: OverlayPosition;
  showComments: boolean;
  playCommentAudio: boolean;
  commentAudioRate: CommentTtsRate;
};

/** Restores each field on its own: a field of the wrong shape takes its default. */
export function restoredCommentPrefs(value: unknown): CommentOverlayPrefs {
  const v = (value && typeof value === 'object' ? value : {}) as Record<string, unknown>;
  const p = v.position as Record<string, unknown> | null | undefined;
  const finite = (n: unknown): n is number => typeof n === 'number' && Number.isFinite(n);
  return {
    position: p && finite(p.nx) && finite(p.ny) ? { nx: p.nx, ny: p.ny } : { ...DEFAULT_COMMENT_OVERLAY },
    showComments: typeof v.showComments === 'boolean' ? v.showComments : true,
    playCommentAudio: typeof v.playCommentAudio === 'boolean' ? v.playCommentAudio : true,
    commentAudioRate: parseCommentTtsRate(v.commentAudioRate),
  };
}
