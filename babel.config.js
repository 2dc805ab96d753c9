// The page's Babel set-up: Expo's preset, used by the export and by jest.
module.exports = (api) => {
  api.cache(true);
  return { presets: ['babel-preset-expo'] };
};
