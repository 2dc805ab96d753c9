// Reading the export's source maps for the start-up tools: which original file
// and name a generated position comes from, and which file each generated line
// starts in (the export writes one module per line). Only what those tools
// need of the source map format (version 3, no index maps).
import { readFileSync } from 'node:fs';

const B64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
const DIGIT = new Map([...B64].map((c, i) => [c, i]));

/** The base-64 VLQ numbers of one segment. */
function decodeSegment(text) {
  const out = [];
  let value = 0;
  let shift = 0;
  for (const c of text) {
    const d = DIGIT.get(c);
    value += (d & 31) << shift;
    if (d & 32) shift += 5;
    else {
      out.push(value & 1 ? -(value >>> 1) : value >>> 1);
      value = 0;
      shift = 0;
    }
  }
  return out;
}

/**
 * A source map: `lines[i]` holds the segments of generated line i + 1 as
 * [column, source index, original line, original column, name index], sorted
 * by column; segments without a source are left out.
 */
export function readSourceMap(path) {
  const map = JSON.parse(readFileSync(path, 'utf8'));
  const lines = [];
  let source = 0;
  let line = 0;
  let column = 0;
  let name = 0;
  for (const text of map.mappings.split(';')) {
    const segments = [];
    let generated = 0;
    for (const seg of text ? text.split(',') : []) {
      const v = decodeSegment(seg);
      generated += v[0];
      if (v.length < 4) continue;
      source += v[1];
      line += v[2];
      column += v[3];
      if (v.length > 4) name += v[4];
      segments.push([generated, source, line, column, v.length > 4 ? name : -1]);
    }
    lines.push(segments);
  }
  return { sources: map.sources, names: map.names ?? [], lines };
}

/** The original file, line (1-based) and name of a generated position (line 1-based, column 0-based), or null. */
export function originalPosition(map, line, column) {
  const segments = map.lines[line - 1];
  if (!segments?.length) return null;
  let found = null;
  for (const s of segments) {
    if (s[0] > column) break;
    found = s;
  }
  found ??= segments[0];
  return { source: map.sources[found[1]], line: found[2] + 1, name: found[4] >= 0 ? map.names[found[4]] : null };
}

/** The original file each generated line starts in (null for a line with no mapping). */
export function lineSources(map) {
  return map.lines.map((segments) => (segments.length ? map.sources[segments[0][1]] : null));
}
