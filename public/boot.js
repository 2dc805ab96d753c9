// The first script of the page, run while index.html is read: it puts the
// static first frame in the stored theme before that frame is drawn.
(function () {
  // The page mirrors its theme choice into local storage for this
  // (web/platform/themePreferenceStore.ts); without a mirror the frame is
  // light, as the page's own first render is.
  try {
    var choice = window.localStorage.getItem('cor-ves-sa\\theme-mirror');
    var dark =
      choice === 'dark' ||
      (choice === 'system' && window.matchMedia && window.matchMedia('(prefers-color-scheme: dark)').matches);
    if (dark) document.documentElement.setAttribute('data-theme', 'dark');
  } catch (e) {
    // no storage: the light frame
  }
})();
