#!/usr/bin/env bash
# Sets up, builds and runs every test of the project. Used by CI as it stands.
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

bash scripts/setup.sh || exit 1
# The page is built against the local content origin that the end-to-end
# tests start (tools/content-origin).
export CORVESSA_CONTENT_ORIGIN=${CORVESSA_CONTENT_ORIGIN:-https://localhost:47443}
bash scripts/build.sh || exit 1

failed=0
step() {
  local name=$1; shift
  echo "== $name"
  if ! "$@"; then echo "!! $name failed"; failed=1; fi
}

# The web engine refuses to start as root without this; it is set from outside
# the program on purpose.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

step "page type check" npx tsc --noEmit -p .
step "host unit tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
step "page logic tests" node scripts/run-node-tests.mjs
step "page component tests" node scripts/run-jest.mjs
if [ -d tests/e2e ]; then
  step "end-to-end tests" node scripts/run-node-tests.mjs --e2e
fi

if [ $failed -ne 0 ]; then echo "some test suites failed"; exit 1; fi
echo "all test suites passed"
