// Writes the outside origins the page connects to into the export, where the
// host reads them to build the page's content security policy. Run with the
// same EXPO_PUBLIC_* settings as the export itself:
//   node --import tsx scripts/write-connect-origins.ts dist/connect-origins.json
import { writeFileSync } from 'node:fs';
import { connectOrigins } from '../web/platform/endpoints';

const out = process.argv[2];
if (!out) {
  console.error('usage: write-connect-origins.ts <file>');
  process.exit(2);
}
writeFileSync(out, `${JSON.stringify(connectOrigins())}\n`);
