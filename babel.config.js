// The page's Babel set-up: Expo's preset, used by the export and by jest.
module.exports = function (api) {
  api.cache(true);
  return { presets: ['babel-preset-expo'] };
};
