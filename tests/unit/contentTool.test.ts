// The content tool: plaintext tree in, the origin's enciphered layout out.
import test from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { publishContent } from '../../tools/content-tool/contentTree';
import { dataKeyFromHex, decryptEnvelope, plaintextToText } from '../../web/content/envelope';
import { commentTtsHash } from '../../web/reader/narration';

const KEY_HEX = '0f'.repeat(32);
const TOOL = path.resolve(__dirname, '../../tools/content-tool/content-tool');

function tempTree(t: { after: (fn: () => void) => void }, files: Record<string, string>): string {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'content-tool-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, rel)), { recursive: true });
    fs.writeFileSync(path.join(dir, rel), text);
  }
  return dir;
}

const open = (file: string) =>
  plaintextToText(decryptEnvelope(new Uint8Array(fs.readFileSync(file)), dataKeyFromHex(KEY_HEX)));

test('data files are enciphered in place of their plaintext, each under a new nonce', async (t) => {
  const src = tempTree(t, {
    'data/vel-ka-ro/cuc-05.json': '{"id":5}',
    'data/vel-ka-ro/cuc-06.json': '{"id":5}',
    'data/x/raw.plain': 'not json',
    'data/x/ignored.txt': 'left out',
  });
  const out = path.join(src, 'out');
  const files = await publishContent({ sources: [src], out, keyHex: KEY_HEX });
  assert.deepEqual(files.map((f) => f.path).sort(), ['vel-ka-ro/cuc-05.enc', 'vel-ka-ro/cuc-06.enc', 'x/raw.enc']);
  assert.equal(open(path.join(out, 'data/vel-ka-ro/cuc-05.enc')), '{"id":5}');
  assert.equal(open(path.join(out, 'data/x/raw.enc')), 'not json');
  assert.equal(fs.existsSync(path.join(out, 'data/x/ignored.enc')), false);
  const nonce = (f: string) =>
    fs
      .readFileSync(path.join(out, 'data', f))
      .subarray(4, 16)
      .toString('hex');
  assert.notEqual(nonce('vel-ka-ro/cuc-05.enc'), nonce('vel-ka-ro/cuc-06.enc'), 'same plaintext, different nonce');

  // Published again: new nonces, and files no longer in the sources are gone.
  const before = nonce('vel-ka-ro/cuc-05.enc');
  fs.rmSync(path.join(src, 'data/x'), { recursive: true });
  await publishContent({ sources: [src], out, keyHex: KEY_HEX });
  assert.notEqual(nonce('vel-ka-ro/cuc-05.enc'), before);
  assert.equal(fs.existsSync(path.join(out, 'data/x/raw.enc')), false);
});

test('a .json source that is not JSON stops the publication and leaves the old tree', async (t) => {
  const src = tempTree(t, { 'data/a/bai-001.json': '{"id":1}' });
  const out = path.join(src, 'out');
  await publishContent({ sources: [src], out, keyHex: KEY_HEX });
  fs.writeFileSync(path.join(src, 'data/a/bai-002.json'), '{broken');
  await assert.rejects(publishContent({ sources: [src], out, keyHex: KEY_HEX }), /bai-002\.json is not JSON/);
  assert.equal(open(path.join(out, 'data/a/bai-001.enc')), '{"id":1}');
});

test('narration clips are named after the hash of their text, under the book or the interface', async (t) => {
  const src = tempTree(t, {
    'tts/narration.json': JSON.stringify([
      { bookKey: 'vkr', locale: 'vi', itemId: 5, text: ' Xe tiến 1 ', wav: 'a.wav' },
      { bookKey: 'wu-guan-jun-zhong-ju', locale: 'vi', itemId: 12, text: 'Mã nhảy' },
      { locale: 'vi', text: 'Quay lại biến trước.' },
    ]),
    'tts/a.wav': 'RIFF-clip',
  });
  const out = path.join(src, 'out');
  await publishContent({ sources: [src], out, keyHex: KEY_HEX });
  const clip = path.join(out, 'tts/vel-ka-ro/vi/cuc-05', `${await commentTtsHash('Xe tiến 1')}.wav`);
  assert.equal(fs.readFileSync(clip, 'utf8'), 'RIFF-clip');
  const silent = path.join(out, 'tts/wu-guan-jun-zhong-ju/vi/bai-012', `${await commentTtsHash('Mã nhảy')}.wav`);
  assert.equal(fs.readFileSync(silent).subarray(0, 4).toString(), 'RIFF');
  assert.ok(fs.existsSync(path.join(out, 'tts/ui/vi', `${await commentTtsHash('Quay lại biến trước.')}.wav`)));
});

test('the command line: help, hash, and a round trip through encrypt and decrypt', (t) => {
  const dir = tempTree(t, { 'plain.json': '{"ok":true}' });
  assert.match(execFileSync(TOOL, ['--help'], { encoding: 'utf8' }), /content-tool build --src DIR/);
  execFileSync(TOOL, ['encrypt', path.join(dir, 'plain.json'), path.join(dir, 'x.enc'), '--key', KEY_HEX]);
  assert.equal(
    execFileSync(TOOL, ['decrypt', path.join(dir, 'x.enc'), '--key', KEY_HEX], { encoding: 'utf8' }),
    '{"ok":true}',
  );
  assert.throws(() =>
    execFileSync(TOOL, ['decrypt', path.join(dir, 'x.enc'), '--key', 'ab'.repeat(32)], { stdio: 'pipe' }),
  );
  assert.throws(() => execFileSync(TOOL, ['encrypt', 'a', 'b', '--key', 'abc'], { stdio: 'pipe' }));
});

test('comment files of one book in several sources are merged, the later source winning per text', async (t) => {
  const first = tempTree(t, { 'data/b/comments.vi.json': JSON.stringify({ 一: 'Một', 二: 'Hai' }) });
  const second = tempTree(t, { 'data/b/comments.vi.json': JSON.stringify({ 二: 'Hai!', 三: 'Ba' }) });
  const out = path.join(first, 'out');
  await publishContent({ sources: [first, second], out, keyHex: KEY_HEX });
  assert.deepEqual(JSON.parse(open(path.join(out, 'data/b/comments.vi.enc'))), { 一: 'Một', 二: 'Hai!', 三: 'Ba' });
});

test('a narration entry with words to speak becomes the same spoken WAV clip on every build', async (t) => {
  const src = tempTree(t, {
    'tts/narration.json': JSON.stringify([
      { bookKey: 'fan-gong-ma-zhuan-ji', locale: 'vi', itemId: 1, text: '中炮。', speak: 'Pháo đầu.' },
    ]),
  });
  const clip = path.join('tts/fan-gong-ma-zhuan-ji/vi/bai-001', `${await commentTtsHash('中炮。')}.wav`);
  const a = path.join(src, 'a');
  const b = path.join(src, 'b');
  await publishContent({ sources: [src], out: a, keyHex: KEY_HEX });
  await publishContent({ sources: [src], out: b, keyHex: KEY_HEX });
  const wav = fs.readFileSync(path.join(a, clip));
  assert.equal(wav.subarray(0, 4).toString('latin1'), 'RIFF');
  assert.equal(wav.readUInt16LE(22), 1, 'mono');
  assert.equal(wav.readUInt16LE(34), 16, '16-bit');
  // Speech, not the silent stand-in: well over a quarter of a second at 22,050 Hz.
  assert.ok(wav.length > 44 + 22050 * 2 * 0.25, `${wav.length} bytes`);
  assert.ok(wav.equals(fs.readFileSync(path.join(b, clip))));
});

test('the same spoken words under many items are one file on disk, and a later clip replaces only its own path', async (t) => {
  const first = tempTree(t, {
    'tts/narration.json': JSON.stringify([
      { bookKey: 'fan-gong-ma-zhuan-ji', locale: 'vi', itemId: 1, text: '中炮。', speak: 'Pháo đầu.' },
      { bookKey: 'fan-gong-ma-zhuan-ji', locale: 'vi', itemId: 2, text: '中炮。', speak: 'Pháo đầu.' },
      { bookKey: 'vkr', locale: 'vi', itemId: 3, text: '中炮。', speak: 'Pháo đầu.' },
    ]),
  });
  const second = tempTree(t, {
    'tts/narration.json': JSON.stringify([{ bookKey: 'vkr', locale: 'vi', itemId: 3, text: '中炮。', wav: 'own.wav' }]),
    'tts/own.wav': 'RIFF-own',
  });
  const hash = await commentTtsHash('中炮。');
  const clip = (book: string, item: string) => path.join(first, 'out/tts', book, 'vi', item, `${hash}.wav`);
  await publishContent({ sources: [first], out: path.join(first, 'out'), keyHex: KEY_HEX });
  const [one, two, three] = [
    clip('fan-gong-ma-zhuan-ji', 'bai-001'),
    clip('fan-gong-ma-zhuan-ji', 'bai-002'),
    clip('vel-ka-ro', 'cuc-03'),
  ];
  assert.equal(fs.statSync(two).ino, fs.statSync(one).ino);
  assert.equal(fs.statSync(three).ino, fs.statSync(one).ino);

  await publishContent({ sources: [first, second], out: path.join(first, 'out'), keyHex: KEY_HEX });
  assert.equal(fs.readFileSync(three, 'utf8'), 'RIFF-own');
  assert.equal(fs.readFileSync(one).subarray(0, 4).toString('latin1'), 'RIFF');
  assert.ok(fs.readFileSync(two).equals(fs.readFileSync(one)));
  assert.ok(fs.readFileSync(one).length > 1000, 'the spoken clip is untouched');
});
