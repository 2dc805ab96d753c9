// Installs the loader of the page's script chunks. The framework's own start-up
// installs it too, but later than the early start needs it (earlyStart.ts):
// imported first, this runs before any module that loads a chunk. Installing
// it twice is harmless.
require('expo/src/async-require');
