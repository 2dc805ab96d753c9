// Steps of the page's start, marked in the web view's performance timeline so
// a trace of a load shows which of them holds the first screen
// (bench/startup-trace.mjs prints them). Marking costs next to nothing.
export function markBoot(step: string): void {
  try {
    globalThis.performance?.mark?.(`boot: ${step}`);
  } catch {
    // a timeline that refuses marks changes nothing
  }
}
