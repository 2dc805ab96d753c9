// What the page starts before the framework's code evaluates (imported by the
// entry ahead of it): the loads of the first screen's routes, and the reads of
// the theme and language records the boot gate waits for. The routes load
// while the framework's code is compiled and run; the records are asked for as
// soon as their stores' code is in, before the first render. The stores come
// by a dynamic import so that their code stays out of the entry chunk.
import './chunkLoader';
import { ctx } from 'expo-router/_ctx';
import { eagerRouteContext, type RouteContext } from './firstScreenRoutes';

export const firstScreen = eagerRouteContext(ctx as RouteContext);
void import('./bootStores').then((m) => m.startBootRestore()).catch(() => {});
