#!/usr/bin/env bash
# Draws the page's artwork (board and piece skins, the wood texture, move
# sounds and the CJK font subset) into assets/. Skips all work when the
# outputs were drawn by the current generator sources.
#   --force   draw everything again
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's interpreter: it is the one with python3-pil and python3-fonttools.
exec /usr/bin/python3 scripts/artwork/generate.py "$@"
