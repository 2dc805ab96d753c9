#!/usr/bin/env bash
# Installs what training the recognition models needs (not needed to build or
# test the app, which only uses the committed model files): Debian's CPU
# PyTorch and ONNX for /usr/bin/python3, and the CJK fonts the drawn piece and
# board looks use. ONNX Runtime for the export check comes from the npm
# registry into a scratch folder (see README).
set -euo pipefail
pkgs=(python3-torch python3-onnx python3-numpy python3-pil fonts-noto-cjk fonts-dejavu-core
      fonts-arphic-ukai fonts-arphic-uming fonts-wqy-zenhei fonts-wqy-microhei
      fonts-arphic-bkai00mp fonts-arphic-bsmi00lp fonts-arphic-gkai00mp fonts-arphic-gbsn00lp
      fonts-cwtex-kai fonts-cwtex-ming fonts-cwtex-heib fonts-cwtex-yen fonts-cwtex-fs
      fonts-cns11643-kai fonts-cns11643-sung fonts-hanazono fonts-ipafont-mincho fonts-ipafont-gothic
      fonts-lxgw-wenkai)
missing=()
for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
ORT_DIR=${CORVESSA_ORT_NODE_MODULES:-/tmp/corvessa-ort/node_modules}
if [ ! -f "$ORT_DIR/onnxruntime-node/package.json" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && npm pack --silent onnxruntime-node@1.30.0 onnxruntime-common@1.30.0 >/dev/null)
  mkdir -p "$ORT_DIR/onnxruntime-node" "$ORT_DIR/onnxruntime-common"
  # Only unpacked: the package's install script would download from elsewhere.
  tar -xzf "$work"/onnxruntime-node-1.30.0.tgz -C "$ORT_DIR/onnxruntime-node" --strip-components=1
  tar -xzf "$work"/onnxruntime-common-1.30.0.tgz -C "$ORT_DIR/onnxruntime-common" --strip-components=1
fi
bash "$(dirname "$0")/../../scripts/generate-artwork.sh"
echo "ready; export CORVESSA_ORT_NODE_MODULES=$ORT_DIR"
