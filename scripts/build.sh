#!/usr/bin/env bash
# Builds the page's static export and the host that embeds it.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

# Artwork (boards, pieces, textures, sounds) is drawn by our own generator.
if [ -x scripts/generate-artwork.sh ]; then
  scripts/generate-artwork.sh
fi

npx expo export --platform web --output-dir build/web --clear >build/expo-export.log 2>&1 || {
  cat build/expo-export.log; exit 1; }

cmake -S . -B build/host -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVESSA_WEB_DIST="$ROOT/build/web" >build/cmake-configure.log 2>&1 || {
  cat build/cmake-configure.log; exit 1; }
cmake --build build/host -j"$(nproc)"
