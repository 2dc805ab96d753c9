// Command line of the content tool; see usage() or run with --help.
import fs from 'node:fs';

import { dataKeyFromHex, decryptEnvelope, encryptEnvelope, plaintextToText } from '../../web/content/envelope';
import { commentTtsHash } from '../../web/reader/narration';
import { publishContent } from './contentTree';
import { dataKeyHexSetting } from './dataKeySetting';

function usage(): string {
  return `content-tool: enciphers plaintext content into the content origin's layout.

Usage:
  content-tool build --src DIR [--src DIR]... --out DIR [--key HEX]
      Each source folder holds
        data/<path>.json    a content file (item, comments, index); must be JSON
        data/<path>.plain   enciphered as it stands (for test fixtures)
        tts/narration.json  narration clips: [{"bookKey", "locale", "itemId", "text", "wav"|"speak"}]
                            (no bookKey/itemId: an interface phrase; "speak": words
                            synthesised with espeak-ng and sox; neither: silence)
      Comment files (comments.<locale>.json) of one book in several sources are
      merged, later sources winning per text.
      and out/data/<path>.enc and out/tts/<clip path> are written (both folders
      are replaced). Every file gets a fresh random nonce.
  content-tool encrypt IN OUT [--key HEX]    one file into one envelope
  content-tool decrypt IN [--key HEX]        prints an envelope's plaintext
  content-tool hash TEXT                     prints a narration clip's hash

The key is --key, else CORVESSA_DATA_KEY, else the development key in
tools/content-tool/development-data-key.hex (64 hexadecimal digits).`;
}

function take(args: string[], name: string): string[] {
  const values: string[] = [];
  for (let i = 0; i < args.length; i++) {
    if (args[i] === name) {
      const v = args[i + 1];
      if (v === undefined) throw new Error(`${name} needs a value`);
      values.push(v);
      args.splice(i, 2);
      i--;
    }
  }
  return values;
}

async function main(argv: string[]): Promise<number> {
  const args = [...argv];
  if (args.length === 0 || args.includes('--help') || args.includes('-h')) {
    console.log(usage());
    return args.length === 0 ? 2 : 0;
  }
  const command = args.shift();
  const keyArg = take(args, '--key')[0];
  switch (command) {
    case 'build': {
      const sources = take(args, '--src');
      const out = take(args, '--out')[0];
      if (sources.length === 0 || !out || args.length > 0) throw new Error('build needs --src DIR and --out DIR');
      const files = await publishContent({ sources, out, keyHex: dataKeyHexSetting(keyArg) });
      const data = files.filter((f) => f.kind === 'data').length;
      console.log(`content-tool: ${data} data files and ${files.length - data} narration clips in ${out}`);
      return 0;
    }
    case 'encrypt': {
      const [input, output] = args;
      if (!input || !output) throw new Error('encrypt needs IN and OUT');
      fs.writeFileSync(
        output,
        encryptEnvelope(new Uint8Array(fs.readFileSync(input)), dataKeyFromHex(dataKeyHexSetting(keyArg))),
      );
      return 0;
    }
    case 'decrypt': {
      const [input] = args;
      if (!input) throw new Error('decrypt needs IN');
      const plain = decryptEnvelope(new Uint8Array(fs.readFileSync(input)), dataKeyFromHex(dataKeyHexSetting(keyArg)));
      process.stdout.write(plaintextToText(plain));
      return 0;
    }
    case 'hash': {
      if (args.length !== 1) throw new Error('hash needs one TEXT');
      console.log(await commentTtsHash(args[0]!));
      return 0;
    }
    default:
      throw new Error(`unknown command ${command}; see --help`);
  }
}

main(process.argv.slice(2)).then(
  (code) => process.exit(code),
  (e: unknown) => {
    console.error(`content-tool: ${e instanceof Error ? e.message : String(e)}`);
    process.exit(1);
  },
);
