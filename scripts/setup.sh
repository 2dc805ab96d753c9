#!/usr/bin/env bash
# Installs everything the project needs on a fresh Debian 12 machine: system
# packages for the host, the engine, the artwork and the recognition test
# models, then the page's packages.
set -euo pipefail
cd "$(dirname "$0")/.."

APT_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev qt6-image-formats-plugins
  nlohmann-json3-dev libcurl4-openssl-dev libidn2-dev libssl-dev libgtest-dev libgmock-dev libbrotli-dev
  xvfb xclip xdotool openssl clang-format clang-tidy
  fairy-stockfish espeak-ng
  fonts-noto-cjk imagemagick sox python3-pil python3-fonttools
  libpng-dev libjpeg62-turbo-dev libwebp-dev python3-onnx python3-numpy
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

# ONNX Runtime for board recognition (no Debian package).
bash scripts/fetch-onnxruntime.sh

# The page's packages, exactly as locked.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
