// The first script of the page, run while index.html is read. It puts the
// static first frame in the stored theme and starts the page's own scripts
// once that frame is on screen, so the first paint never waits for them.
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

  // The export lists the page's scripts as preloads (scripts/finish-index.mjs),
  // so they are fetched at once; here they are run, in their order, after the
  // first frame. A hidden window draws no frames: it starts them at once.
  var started = false;
  function start() {
    if (started) return;
    started = true;
    var links = document.querySelectorAll('link[data-page-script]');
    for (var i = 0; i < links.length; i++) {
      var script = document.createElement('script');
      script.src = links[i].getAttribute('href');
      script.async = false;
      document.body.appendChild(script);
    }
  }
  function whenParsed(run) {
    if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run);
    else run();
  }
  if (document.visibilityState === 'hidden' || !window.requestAnimationFrame) {
    whenParsed(start);
  } else {
    // The frame callback runs just before the frame is drawn; the timer after it.
    window.requestAnimationFrame(function () {
      setTimeout(function () {
        whenParsed(start);
      }, 0);
    });
    // Should no frame come (the window hidden meanwhile), never wait long.
    setTimeout(function () {
      whenParsed(start);
    }, 1000);
  }
})();
