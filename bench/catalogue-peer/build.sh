#!/usr/bin/env bash
# Builds the catalogue scroll's peer into build/catalogue-peer: the page
# (one script bundled by esbuild, react-native-web standing in for
# react-native) and a bare Qt WebEngine window to show it.
#   bash bench/catalogue-peer/build.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
OUT=build/catalogue-peer
mkdir -p "$OUT"
cp bench/catalogue-peer/index.html "$OUT/index.html"
node bench/catalogue-peer/bundle.mjs "$OUT/peer.js"
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC -o "$OUT/peer-host" bench/catalogue-peer/host.cpp \
  $(pkg-config --cflags --libs Qt6WebEngineWidgets Qt6Widgets)
echo "built $OUT"
