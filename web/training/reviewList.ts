// The review list: the items due now (earliest first), then the bookmarked
// ones that are not due, each grouped by book in the order of its first row.
import { dueProblems, type TrainingRecord } from './srs';

export type ReviewRow = { key: string; href: string; title: string; bookTitle: string };

export type ReviewSection = { kind: 'due' | 'saved'; bookTitle: string; rows: ReviewRow[] };

/** Turns a record key into a row; null for keys that lead nowhere (they are left out). */
export type ReviewRowResolver = (key: string) => Omit<ReviewRow, 'key'> | null;

export function reviewKeys(
  records: Readonly<Record<string, TrainingRecord>>,
  bookmarks: Readonly<Record<string, number>>,
  now: number,
): { due: string[]; saved: string[] } {
  const due = dueProblems(records, now).map((d) => d.key);
  const dueSet = new Set(due);
  const saved = Object.entries(bookmarks)
    .sort((a, b) => b[1] - a[1])
    .map(([key]) => key)
    .filter((key) => !dueSet.has(key));
  return { due, saved };
}

function group(kind: ReviewSection['kind'], keys: readonly string[], resolve: ReviewRowResolver): ReviewSection[] {
  const byBook = new Map<string, ReviewSection>();
  for (const key of keys) {
    const row = resolve(key);
    if (!row) continue;
    let section = byBook.get(row.bookTitle);
    if (!section) {
      section = { kind, bookTitle: row.bookTitle, rows: [] };
      byBook.set(row.bookTitle, section);
    }
    section.rows.push({ key, ...row });
  }
  return [...byBook.values()];
}

export function reviewSections(
  records: Readonly<Record<string, TrainingRecord>>,
  bookmarks: Readonly<Record<string, number>>,
  now: number,
  resolve: ReviewRowResolver,
): ReviewSection[] {
  const { due, saved } = reviewKeys(records, bookmarks, now);
  return [...group('due', due, resolve), ...group('saved', saved, resolve)];
}

/** The count shown on a badge: "99+" past 99. */
export function badgeCount(count: number): string {
  return count > 99 ? '99+' : String(count);
}
