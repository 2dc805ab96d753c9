// Ids of the records the workbench keeps (groups, saved positions, personal
// books and their items): a prefix, the creation time in base 36 and a few
// random base-36 characters, so ids sort roughly by age and two records made
// in the same millisecond still differ.

export type RecordIdPrefix = 'grp' | 'pos' | 'ubook' | 'uitem' | 'imp';

/** Up to 6 random base-36 characters. */
function randomPart(random: () => number): string {
  return random().toString(36).slice(2, 8);
}

export function newRecordId(prefix: RecordIdPrefix, now: number, random: () => number = Math.random): string {
  return `${prefix}-${Math.max(0, Math.floor(now)).toString(36)}-${randomPart(random)}`;
}
