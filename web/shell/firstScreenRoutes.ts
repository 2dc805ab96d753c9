// The route files the home screen is drawn from, loaded as soon as the page's
// code starts and handed to the router synchronously once they are in.
//
// Each route is its own script chunk, and the router asks for a route's chunk
// only when it first renders that route. On the way to the home screen that
// made a chain of fetches (root layout, then the tab layout, then the home
// route), and every route still on its way when its screen rendered showed
// its loading fallback; React then holds the real screen back until the
// fallback has shown for a while. Started together at once, the three are in
// long before the boot gate opens, and a route whose module is in renders
// without suspending.

/** The router's view of the route files: a function of the file's key, plus the list of keys. */
export type RouteContext = ((key: string) => unknown) & {
  keys(): string[];
  resolve?: (key: string) => string;
  id?: string;
};

/** The routes of the first screen: the root layout, the tab layout and the home tab. */
export const FIRST_SCREEN_ROUTES: readonly string[] = ['./_layout.tsx', './(tabs)/_layout.tsx', './(tabs)/index.tsx'];

let firstScreen: Promise<void> = Promise.resolve();

/**
 * A route context that starts loading `eager` at once and afterwards answers
 * each of them with its loaded module instead of a promise. Every other key,
 * and an eager one not yet in or failed, goes to `context` as before (a
 * failed load is asked for again there and reported by the router).
 */
export function eagerRouteContext(
  context: RouteContext,
  eager: readonly string[] = FIRST_SCREEN_ROUTES,
): { context: RouteContext; ready: Promise<void>; loaded: (key: string) => Promise<void> } {
  const loaded = new Map<string, unknown>();
  const known = new Set(context.keys());
  const loads = new Map(
    eager
      .filter((key) => known.has(key))
      .map((key) => [
        key,
        Promise.resolve(context(key)).then(
          (module) => void loaded.set(key, module),
          () => {},
        ),
      ]),
  );
  const eagerContext = Object.assign((key: string) => (loaded.has(key) ? loaded.get(key) : context(key)), {
    keys: () => context.keys(),
    resolve: context.resolve,
    id: context.id,
  }) as RouteContext;
  const ready = Promise.all(loads.values()).then(() => {});
  firstScreen = ready;
  return { context: eagerContext, ready, loaded: (key) => loads.get(key) ?? Promise.resolve() };
}

/** Settles once the first screen's routes are in (at once when none were started). Never rejects. */
export function firstScreenRoutesReady(): Promise<void> {
  return firstScreen;
}
