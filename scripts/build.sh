#!/usr/bin/env bash
# Builds the page's static export (dist/) and the host that embeds it
# (build/corvessa).
#   CORVESSA_CONTENT_ORIGIN  content origin the page and host talk to (default: the real one)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
mkdir -p build

# Artwork (boards, pieces, textures, sounds) is drawn by our own generator.
if [ -x scripts/generate-artwork.sh ]; then
  scripts/generate-artwork.sh
fi

# Book index data compiled into the page; rewrites only files whose input changed.
node tools/book-index/gen-book-index.mjs

EXPO_PUBLIC_CONTENT_ORIGIN="${CORVESSA_CONTENT_ORIGIN:-}" \
  npx expo export --platform web --output-dir dist --clear >build/expo-export.log 2>&1 || {
  cat build/expo-export.log; exit 1; }

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVESSA_WEB_DIST="$ROOT/dist" >build/cmake-configure.log 2>&1 || {
  cat build/cmake-configure.log; exit 1; }
cmake --build build -j"$(nproc)"
