// The application configuration: app.json, plus the key of the content
// envelopes (`extra.dataEncryptionKey`). The key is the build setting
// CORVESSA_DATA_KEY as scripts/build.sh hands it over, else the development
// key that the local content origin's files are enciphered with.
const fs = require('node:fs');
const path = require('node:path');

function dataKey() {
  const given = process.env.EXPO_PUBLIC_DATA_KEY || process.env.CORVESSA_DATA_KEY;
  if (given) return given.trim().toLowerCase();
  return fs.readFileSync(path.join(__dirname, 'tools', 'content-tool', 'development-data-key.hex'), 'utf8').trim();
}

module.exports = ({ config }) => ({
  ...config,
  extra: { ...(config.extra ?? {}), dataEncryptionKey: dataKey() },
});
