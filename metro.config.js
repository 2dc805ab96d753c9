// The bundler's set-up: Expo's defaults, with two changes that keep the first
// screen from initialising modules it does not use:
// - requires are inlined at their first use, so a module is initialised only
//   when something first reads from it;
// - "react-native" (and "react-native-web") resolve to an index of getters
//   (scripts/metro/reactNativeWebLazy.js), so the sixty modules behind
//   react-native-web's index are initialised one by one as they are used.
const path = require('node:path');
const { getDefaultConfig } = require('expo/metro-config');

const LAZY_INDEX = path.join(__dirname, 'scripts/metro/reactNativeWebLazy.js');
// The names the index is asked for by: Babel's web preset rewrites
// "react-native" in every package to react-native-web's index.
const INDEX_NAMES = new Set(['react-native', 'react-native/index', 'react-native-web', 'react-native-web/dist/index']);

const config = getDefaultConfig(__dirname);

const baseOptions = config.transformer.getTransformOptions;
config.transformer.getTransformOptions = async (...args) => {
  const options = await baseOptions(...args);
  return { ...options, transform: { ...options.transform, inlineRequires: true } };
};

config.resolver.resolveRequest = (context, moduleName, platform) => {
  if (platform === 'web' && INDEX_NAMES.has(moduleName)) return { type: 'sourceFile', filePath: LAZY_INDEX };
  return context.resolveRequest(context, moduleName, platform);
};

module.exports = config;
