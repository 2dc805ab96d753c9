// A small seeded random source: the generators make the same content from the
// same seed on every machine.
import crypto from 'node:crypto';

export class Rng {
  private s: number;
  constructor(seed: string | number) {
    this.s = crypto.createHash('sha256').update(String(seed)).digest().readUInt32LE(0) || 1;
  }
  /** mulberry32: a float in [0, 1). */
  next(): number {
    this.s = (this.s + 0x6d2b79f5) >>> 0;
    let t = this.s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  }
  int(lo: number, hi: number): number {
    return lo + Math.floor(this.next() * (hi - lo + 1));
  }
  pick<T>(items: readonly T[]): T {
    return items[Math.floor(this.next() * items.length)]!;
  }
}
