#!/usr/bin/env bash
# Sets up, builds and runs the application.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

# The app fetches its engine network (and other content) from the project's
# local content origin: HTTPS on loopback with a certificate from a test
# authority made on this machine, which the host trusts through
# CORVESSA_CA_FILE. Set CORVESSA_CONTENT_ORIGIN to use another origin.
ORIGIN_PORT=${CORVESSA_ORIGIN_PORT:-47443}
export CORVESSA_CONTENT_ORIGIN=${CORVESSA_CONTENT_ORIGIN:-https://localhost:$ORIGIN_PORT}
CORVESSA_CA_FILE=${CORVESSA_CA_FILE:-$(node tools/content-origin/origin.mjs prepare)}
export CORVESSA_CA_FILE

bash scripts/build.sh
node tools/content-origin/origin.mjs serve --port "$ORIGIN_PORT" &
ORIGIN_PID=$!
trap 'kill "$ORIGIN_PID" 2>/dev/null || true' EXIT
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
build/corvessa "$@"
