// The time (page clock) of the first frame the home screen shows in, read
// after a reload. The page's policy allows no evaluated strings, so the wait
// runs as one function in the page; when the document is replaced while we
// wait, the new one is asked.
export async function homeShownAfterReload(page) {
  for (;;) {
    try {
      return await page.evaluate(
        () =>
          new Promise((resolve) => {
            const tick = () =>
              document.querySelector('[data-testid="aso.screen.home"]')
                ? resolve(performance.now())
                : requestAnimationFrame(tick);
            tick();
          }),
      );
    } catch {
      await new Promise((r) => setTimeout(r, 20));
    }
  }
}
