// What the page starts before the framework's code evaluates (imported by the
// entry ahead of it): the reads of the theme and language records the boot
// gate waits for, and the loads of the first screen's routes.
//
// The first screen's screens are named here so that their code, and all the
// code under them, sits in the entry script: their route files then load
// without fetching more than a few lines, and the code that only other screens
// share stays in a script of its own that the first screen never loads
// (sharedChunk.ts). Named, not run: a module is set up at its first use.
import './chunkLoader';
import { ctx } from 'expo-router/_ctx';
import { eagerRouteContext, type RouteContext } from './firstScreenRoutes';
import { startBootRestore } from './bootStores';
import { RootLayout } from './RootLayout';
import { TabLayout } from './TabLayout';
import { HomeScreen } from '../books/HomeScreen';

startBootRestore();
export const firstScreen = eagerRouteContext(ctx as RouteContext);

/** The first screen's screens, in the entry script; never called. */
export const firstScreenCode = () => [RootLayout, TabLayout, HomeScreen];
