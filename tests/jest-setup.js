// jsdom lacks the text codecs that the data client and readers use.
const { TextEncoder, TextDecoder } = require('node:util');
if (typeof global.TextEncoder === 'undefined') global.TextEncoder = TextEncoder;
if (typeof global.TextDecoder === 'undefined') global.TextDecoder = TextDecoder;

// The page loads each language's dictionary when it is first shown; component
// tests switch languages directly, so all four are in from the start.
// jest's module loader has no script chunks: a dictionary a test removes comes back from its file.
const { installDictionary, setDictionarySource } = require('../web/platform/i18n');
const dictionaryFile = (code) => require(`../assets/i18n/${code}.json`);
for (const code of ['vi', 'en', 'zh', 'zh-Hant']) installDictionary(code, dictionaryFile(code));
setDictionarySource(async (code) => dictionaryFile(code));

// findBy and waitFor wait for a state; their one-second default gives up
// before a busy machine has rendered it. A wait ends as soon as the state
// holds, so a longer limit costs nothing when things go well.
require('@testing-library/dom').configure({ asyncUtilTimeout: 20000 });
