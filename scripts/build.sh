#!/usr/bin/env bash
# Builds the page's static export (dist/) and the host that embeds it
# (build/corvessa).
#   CORVESSA_CONTENT_ORIGIN  content origin the page and host talk to (default: the real one)
#   CORVESSA_TEST_HOOKS      1: compile in the page's test hooks (the movable training clock);
#                            default 1 for a loopback content origin (a test build), else 0
#   CORVESSA_DATA_KEY        key of the content envelopes, 64 hexadecimal digits
#                            (default: the development key of tools/content-tool)
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
mkdir -p build

# One key for the page's configuration, its default key and the content tool.
DATA_KEY=${CORVESSA_DATA_KEY:-$(tr -d '[:space:]' <tools/content-tool/development-data-key.hex)}
if ! [[ $DATA_KEY =~ ^[0-9a-fA-F]{64}$ ]]; then
  echo "CORVESSA_DATA_KEY must be 64 hexadecimal digits" >&2
  exit 1
fi
DATA_KEY=${DATA_KEY,,}

# Artwork (boards, pieces, textures, sounds) is drawn by our own generator.
if [ -x scripts/generate-artwork.sh ]; then
  scripts/generate-artwork.sh
fi

# Book index data compiled into the page; rewrites only files whose input changed.
node tools/book-index/gen-book-index.mjs

# Builds against our own local origin are test builds; a build for the real
# origin never carries the hooks unless asked for by name.
case "${CORVESSA_CONTENT_ORIGIN:-}" in
  https://localhost:*|https://127.0.0.1:*|https://\[::1\]:*) default_hooks=1 ;;
  *) default_hooks=0 ;;
esac
# The content origin is written into the page when files are transformed, so
# the transform cache stays inside this checkout: another checkout building
# at the same time against another origin must never share it.
mkdir -p build/tmp
TMPDIR="$ROOT/build/tmp" EXPO_PUBLIC_TEST_HOOKS="${CORVESSA_TEST_HOOKS:-$default_hooks}" \
EXPO_PUBLIC_CONTENT_ORIGIN="${CORVESSA_CONTENT_ORIGIN:-}" EXPO_PUBLIC_DATA_KEY="$DATA_KEY" \
  npx expo export --platform web --output-dir dist --clear >build/expo-export.log 2>&1 || {
  cat build/expo-export.log; exit 1; }
# The static first frame names the exported wood photograph.
node scripts/finish-index.mjs dist
# The host allows the page to connect only to these (its content security policy).
EXPO_PUBLIC_CONTENT_ORIGIN="${CORVESSA_CONTENT_ORIGIN:-}" \
  node --import tsx scripts/write-connect-origins.ts dist/connect-origins.json

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVESSA_WEB_DIST="$ROOT/dist" \
  -DCORVESSA_CONTENT_ORIGIN="${CORVESSA_CONTENT_ORIGIN:-}" -DCORVESSA_MODEL_HUB_URL="${EXPO_PUBLIC_MODEL_HUB_URL:-}" \
  >build/cmake-configure.log 2>&1 || {
  cat build/cmake-configure.log; exit 1; }
cmake --build build -j"${CORVESSA_BUILD_JOBS:-$(nproc)}"
