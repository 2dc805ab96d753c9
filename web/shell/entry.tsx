// The page's entry: the router's own entry, with the first screen's routes
// and the boot gate's records loaded ahead (earlyStart.ts). The module order
// matters: the bundle runtime first, then the early start, then the framework.
import '@expo/metro-runtime';
import { firstScreen } from './earlyStart';
import { ExpoRoot } from 'expo-router';
import Head from 'expo-router/head';
import { renderRootComponent } from 'expo-router/build/renderRootComponent';
import { markBoot } from '../platform/bootMarks';

function App() {
  return (
    <Head.Provider>
      <ExpoRoot context={firstScreen.context as never} />
    </Head.Provider>
  );
}

// The first render waits for the root layout, a few milliseconds behind the
// framework: rendered without it, the root would commit its empty loading
// fallback over the static first frame, and React would then hold the boot
// screen back while that fallback shows.
void firstScreen.loaded('./_layout.tsx').then(() => {
  markBoot('root layout loaded');
  renderRootComponent(App);
});
