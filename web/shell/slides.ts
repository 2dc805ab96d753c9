// Paging of the introduction's horizontal slide list.

/**
 * The first slide that is at least 60 % visible at a horizontal offset, or -1
 * while none is (mid-swipe), when the current slide stays as it was.
 */
export function currentSlideIndex(offsetX: number, pageWidth: number, count: number): number {
  if (pageWidth <= 0) return 0;
  for (let i = 0; i < count; i++) {
    const visible = Math.min(offsetX + pageWidth, (i + 1) * pageWidth) - Math.max(offsetX, i * pageWidth);
    if (visible >= 0.6 * pageWidth) return i;
  }
  return -1;
}
