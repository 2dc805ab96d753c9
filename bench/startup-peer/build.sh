#!/usr/bin/env bash
# Builds the start-up benchmark's peer (a minimal Qt WebEngine program) into
# build/startup-peer/. Not part of the application's build or of CI.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S bench/startup-peer -B build/startup-peer -DCMAKE_BUILD_TYPE=Release >build/startup-peer.log 2>&1 || {
  cat build/startup-peer.log; exit 1; }
cmake --build build/startup-peer -j"${CORVESSA_BUILD_JOBS:-2}" >>build/startup-peer.log 2>&1 || {
  cat build/startup-peer.log; exit 1; }
echo build/startup-peer/startup-peer
