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
total_passed=0
total_failed=0
# Runs one suite, shows its output and adds its counts to the totals.
step() {
  local name=$1; shift
  local log=build/step.log
  echo "== $name"
  "$@" 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local p=0 f=0
  if grep -qE 'tests? failed out of [0-9]+' "$log"; then        # ctest
    local line; line=$(grep -oE '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
    f=$(echo "$line" | awk '{print $1}'); p=$(( $(echo "$line" | awk '{print $NF}') - f ))
  elif grep -qE '^jest: [0-9]+ passed, [0-9]+ failed' "$log"; then
    p=$(grep -oE '^jest: [0-9]+ passed' "$log" | tail -1 | grep -oE '[0-9]+')
    f=$(grep -oE '[0-9]+ failed' "$log" | tail -1 | grep -oE '[0-9]+')
  elif grep -qE '^# pass [0-9]+' "$log"; then                   # node's test runner
    p=$(grep -E '^# pass [0-9]+' "$log" | tail -1 | awk '{print $3}')
    f=$(grep -E '^# fail [0-9]+' "$log" | tail -1 | awk '{print $3}')
  fi
  total_passed=$((total_passed + p)); total_failed=$((total_failed + f))
  if [ "$rc" -ne 0 ]; then
    echo "!! $name failed"; failed=1
    [ "$f" -eq 0 ] && total_failed=$((total_failed + 1))
  fi
}

# The web engine refuses to start as root without this; it is set from outside
# the program on purpose.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

step "page type check" npx tsc --noEmit -p .
step "page import rule" node scripts/check-imports.mjs
step "page lint" npm run -s lint
step "format check" npm run -s format:check
step "python lint" node scripts/lint-python.mjs
step "host unit tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
step "page logic tests" node scripts/run-node-tests.mjs
step "page component tests" node scripts/run-jest.mjs
if [ -d tests/e2e ]; then
  step "end-to-end tests" node scripts/run-node-tests.mjs --e2e
fi

echo "total: $total_passed passed, $total_failed failed"
if [ $failed -ne 0 ]; then exit 1; fi
