// Starts loading the first screen's routes. Imported by the page's entry ahead
// of the framework, so the fetches run while the framework's code evaluates.
import { ctx } from 'expo-router/_ctx';
import { eagerRouteContext, type RouteContext } from './firstScreenRoutes';

// The chunk loader is installed by the framework's own start-up, which has not
// run yet at this point: install it first (installing it twice is harmless).
// eslint-disable-next-line @typescript-eslint/no-require-imports
require('expo/src/async-require');

export const firstScreen = eagerRouteContext(ctx as RouteContext);
