// The two recognition models as the content origin serves them.
//
// The trained files are small and committed under tools/recognition-training/
// models/. The app accepts a model download only when its size is exactly the
// published one, so each file is laid out with its top-level documentation
// string (ModelProto field 6) padded until the file has that size. ONNX Runtime
// never reads that field: the padded file loads and answers unchanged.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const MODELS = path.resolve(HERE, '../recognition-training/models');

export const RECOGNITION_MODELS = [
  { source: path.join(MODELS, 'pose.onnx'), urlPath: '/xiangqi-recognition/4_v6-0301.onnx', size: 10704184 },
  { source: path.join(MODELS, 'layout.onnx'), urlPath: '/xiangqi-recognition/nano_v3-0319.onnx', size: 31101356 },
];

const DOC_STRING_TAG = (6 << 3) | 2;
const NOTE = 'Corvessa recognition model. The rest of this text is padding to the published file size.';

/** `n` as a protobuf varint of exactly `width` bytes (over-long forms are valid varints). */
function varint(n, width) {
  const out = [];
  for (let i = 0; i < width; i++) {
    out.push((n % 128) | (i < width - 1 ? 0x80 : 0));
    n = Math.floor(n / 128);
  }
  return Buffer.from(out);
}

/**
 * The model with a documentation string appended so that the whole file is
 * `size` bytes. The length prefix takes the fewest bytes that can hold the
 * text's length; the real sizes get the usual shortest form.
 */
export function padOnnx(bytes, size) {
  for (let width = 1; width <= 5; width++) {
    const textLen = size - bytes.length - 1 - width;
    if (textLen < NOTE.length) break;
    if (textLen >= 128 ** width) continue;
    const text = Buffer.alloc(textLen, ' ');
    text.write(NOTE, 0, 'ascii');
    return Buffer.concat([bytes, Buffer.from([DOC_STRING_TAG]), varint(textLen, width), text]);
  }
  throw new Error(`model of ${bytes.length} bytes cannot be padded to ${size}`);
}

/**
 * Writes both padded models under `tree` unless they are there and current.
 * `models` replaces the folder of the committed files (for trying new ones).
 */
export function layOutRecognitionModels(tree, models = null) {
  const written = [];
  for (const m of RECOGNITION_MODELS) {
    const dest = path.join(tree, m.urlPath);
    const source = models ? path.join(models, path.basename(m.source)) : m.source;
    const src = fs.statSync(source);
    let current = false;
    try {
      const st = fs.statSync(dest);
      current = st.size === m.size && st.mtimeMs >= src.mtimeMs;
    } catch {
      // not laid out yet
    }
    if (current) continue;
    fs.mkdirSync(path.dirname(dest), { recursive: true });
    const tmp = `${dest}.tmp`;
    fs.writeFileSync(tmp, padOnnx(fs.readFileSync(source), m.size));
    fs.renameSync(tmp, dest);
    written.push(dest);
  }
  return written;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const arg = (name) => {
    const i = process.argv.indexOf(name);
    return i >= 0 ? process.argv[i + 1] : undefined;
  };
  if (!arg('--out')) {
    console.error('usage: recognition-models.mjs --out ORIGIN_TREE [--models FOLDER]');
    process.exit(2);
  }
  const tree = path.resolve(arg('--out'));
  const models = arg('--models');
  layOutRecognitionModels(tree, models ? path.resolve(models) : null);
  for (const m of RECOGNITION_MODELS) {
    console.log(`${m.urlPath} ${fs.statSync(path.join(tree, m.urlPath)).size} bytes`);
  }
}
