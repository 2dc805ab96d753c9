#!/usr/bin/env bash
# Builds the recognition benchmark's peer (bench/ort-peer.cpp) into
# build/ort-peer, beside the ONNX Runtime library the program ships. Not part
# of the product build; run after scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/libonnxruntime.so.1 ]; then
  echo "build first: bash scripts/build.sh" >&2
  exit 1
fi
g++ -std=c++17 -O2 -Wall -Wextra -I third_party/onnxruntime/include bench/ort-peer.cpp \
  build/libonnxruntime.so.1 -Wl,-rpath,'$ORIGIN' -o build/ort-peer
