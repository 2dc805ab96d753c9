// Text contrast as the accessibility guidelines measure it: relative
// luminance of sRGB colours and the ratio (L1 + 0.05) / (L2 + 0.05). Used to
// keep texts readable on the wood and to derive readable label colours.

export type Rgb = readonly [number, number, number];

/** "#rgb", "#rrggbb" or "#rrggbbaa" (alpha ignored) as 0..255 channels. */
export function parseHexColor(hex: string): Rgb {
  const h = hex.trim().replace(/^#/, '');
  const full = h.length === 3 ? [...h].map((c) => c + c).join('') : h.slice(0, 6);
  if (!/^[0-9a-fA-F]{6}$/.test(full)) throw new Error(`not a colour: ${hex}`);
  return [0, 2, 4].map((i) => Number.parseInt(full.slice(i, i + 2), 16)) as unknown as Rgb;
}

export function toHexColor(rgb: Rgb): string {
  return `#${rgb
    .map((c) =>
      Math.round(Math.min(255, Math.max(0, c)))
        .toString(16)
        .padStart(2, '0'),
    )
    .join('')}`;
}

export function relativeLuminance(color: string | Rgb): number {
  const rgb = typeof color === 'string' ? parseHexColor(color) : color;
  const lin = (c: number) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * lin(rgb[0]) + 0.7152 * lin(rgb[1]) + 0.0722 * lin(rgb[2]);
}

export function contrastRatio(a: string | Rgb, b: string | Rgb): number {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

/** `top` at `opacity` laid over the opaque `bottom`, as the screen blends them. */
export function composite(top: string | Rgb, opacity: number, bottom: string | Rgb): Rgb {
  const t = typeof top === 'string' ? parseHexColor(top) : top;
  const b = typeof bottom === 'string' ? parseHexColor(bottom) : bottom;
  return [0, 1, 2].map((i) => t[i] * opacity + b[i] * (1 - opacity)) as unknown as Rgb;
}

/**
 * `color` itself when it reaches `min` against every one of `backgrounds`;
 * otherwise the same hue moved towards black (or white, whichever reaches the
 * ratio first) by the smallest step that does.
 */
export function readableOn(color: string, backgrounds: readonly (string | Rgb)[], min = 4.5): string {
  const base = parseHexColor(color);
  const ok = (c: Rgb) => backgrounds.every((bg) => contrastRatio(c, bg) >= min);
  if (ok(base)) return color;
  for (let step = 1; step <= 100; step++) {
    const t = step / 100;
    for (const towards of [
      [0, 0, 0],
      [255, 255, 255],
    ] as const) {
      const hex = toHexColor(composite(towards, t, base));
      if (ok(parseHexColor(hex))) return hex;
    }
  }
  return toHexColor([0, 0, 0]);
}
