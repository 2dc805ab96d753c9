#!/usr/bin/env bash
# Sets up, builds and runs every test of the project. Used by CI as it stands.
#
# Steps that do not depend on each other run at the same time: the checks and
# the page's tests beside the build, then the host's tests beside two lanes of
# end-to-end tests. Each step writes its own log (build/steps/); a step is
# reported whole, with its time and counts, in a fixed order, so the output
# reads as if the steps had run one after another. The last line gives the
# totals: "total: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
STEPS=build/steps
rm -rf "$STEPS"
mkdir -p "$STEPS"
started=$(date +%s)

failed=0
total_passed=0
total_failed=0
declare -A PIDS LABELS
summary=()

# Starts a step in the background with its output in its own log.
start() {
  local id=$1 label=$2
  shift 2
  LABELS[$id]=$label
  (
    t0=$(date +%s)
    "$@" >"$STEPS/$id.log" 2>&1
    rc=$?
    echo "$rc $(($(date +%s) - t0))" >"$STEPS/$id.status"
  ) &
  PIDS[$id]=$!
}

# Reads the counts a suite prints at its end: "<passed> <failed>".
counts() {
  local log=$1 p=0 f=0 line
  if grep -qE 'tests? failed out of [0-9]+' "$log"; then # ctest
    line=$(grep -oE '[0-9]+ tests? failed out of [0-9]+' "$log" | tail -1)
    f=$(echo "$line" | awk '{print $1}')
    p=$(($(echo "$line" | awk '{print $NF}') - f))
  elif grep -qE '^jest: [0-9]+ passed, [0-9]+ failed' "$log"; then
    line=$(grep -E '^jest: [0-9]+ passed, [0-9]+ failed' "$log" | tail -1)
    p=$(echo "$line" | awk '{print $2}')
    f=$(echo "$line" | awk '{print $4}')
  elif grep -qE '^# pass [0-9]+' "$log"; then # node's test runner
    p=$(grep -E '^# pass [0-9]+' "$log" | tail -1 | awk '{print $3}')
    f=$(grep -E '^# fail [0-9]+' "$log" | tail -1 | awk '{print $3}')
  fi
  echo "$p $f"
}

# Waits for a step, prints its log whole and adds its counts to the totals.
# Returns the step's exit status.
finish() {
  local id=$1 log="$STEPS/$1.log" rc=1 secs=0 p f
  wait "${PIDS[$id]}"
  [ -f "$STEPS/$id.status" ] && read -r rc secs <"$STEPS/$id.status"
  echo "== ${LABELS[$id]}"
  cat "$log"
  read -r p f < <(counts "$log")
  total_passed=$((total_passed + p))
  total_failed=$((total_failed + f))
  if [ "$rc" -ne 0 ]; then
    echo "!! ${LABELS[$id]} failed"
    failed=1
    [ "$f" -eq 0 ] && total_failed=$((total_failed + 1))
  fi
  echo "-- ${LABELS[$id]}: ${secs} s"
  summary+=("$(printf '%6s s  %s' "$secs" "${LABELS[$id]}")")
  return "$rc"
}

# Runs a step in the foreground, reported like the others.
run() {
  start "$@"
  finish "$1"
}

report_end() {
  echo "== step times"
  printf '%s\n' "${summary[@]}"
  echo "wall clock: $(($(date +%s) - started)) s"
  echo "total: $total_passed passed, $total_failed failed"
  if [ $failed -ne 0 ]; then exit 1; fi
  exit 0
}

run setup "set-up" bash scripts/setup.sh || report_end
# The page is built against the local content origin that the end-to-end
# tests start (tools/content-origin).
export CORVESSA_CONTENT_ORIGIN=${CORVESSA_CONTENT_ORIGIN:-https://localhost:47443}
# The web engine refuses to start as root without this; it is set from outside
# the program on purpose.
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# The drawn artwork (sounds, boards, pieces) is imported by the page's tests as
# well as by the build, so it comes first; the build then finds it in place.
run artwork "artwork" bash scripts/generate-artwork.sh || report_end

# The build beside everything that needs only the sources.
start build "build" bash scripts/build.sh
start tsc "page type check" npx tsc --noEmit -p .
start imports "page import rule" node scripts/check-imports.mjs
start lint "page lint" npm run -s lint
start format "format check" npm run -s format:check
start pylint "python lint" node scripts/lint-python.mjs
start unit "page logic tests" node scripts/run-node-tests.mjs
start jest "page component tests" node scripts/run-jest.mjs
for id in tsc imports lint format pylint unit jest; do finish "$id"; done
finish build || report_end

# The host's tests beside the end-to-end tests. The end-to-end files that start
# the local content origin share its port, so they take turns in one lane; the
# others run in a second lane. Every launch has its own HOME and DevTools port.
start ctest "host unit tests" ctest --test-dir build --output-on-failure -j"$(nproc)"
if [ -d tests/e2e ]; then
  start e2e-origin "end-to-end tests with the content origin" node scripts/run-node-tests.mjs --e2e --lane=origin
  start e2e-local "end-to-end tests without it" node scripts/run-node-tests.mjs --e2e --lane=local
fi
finish ctest
if [ -d tests/e2e ]; then
  finish e2e-origin
  finish e2e-local
fi
report_end
