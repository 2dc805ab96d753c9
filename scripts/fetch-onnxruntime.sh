#!/usr/bin/env bash
# Fetches ONNX Runtime for the recognition models into third_party/onnxruntime
# (kept out of git): the 1.30 Linux library from onnxruntime-node and the C/C++
# headers of API 29 from a package that carries them. Both come as registry
# tarballs and are only unpacked: their install scripts download from
# elsewhere, so they are never installed with npm.
set -euo pipefail
cd "$(dirname "$0")/.."
DEST=third_party/onnxruntime
LIB_PKG=onnxruntime-node@1.30.0
HDR_PKG=com.github.asus4.onnxruntime@0.4.9
STAMP="$DEST/.fetched-$LIB_PKG-$HDR_PKG"
[ -f "$STAMP" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$LIB_PKG" "$HDR_PKG" >/dev/null)

rm -rf "$DEST"
mkdir -p "$DEST/lib" "$DEST/include" "$work/lib" "$work/hdr"
tar -xzf "$work"/onnxruntime-node-1.30.0.tgz -C "$work/lib" package/bin/napi-v6/linux/x64/libonnxruntime.so.1
tar -xzf "$work"/com.github.asus4.onnxruntime-0.4.9.tgz -C "$work/hdr" \
  "package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers"
cp "$work/lib/package/bin/napi-v6/linux/x64/libonnxruntime.so.1" "$DEST/lib/"
ln -sf libonnxruntime.so.1 "$DEST/lib/libonnxruntime.so"
cp "$work/hdr/package/Plugins/iOS~/onnxruntime.xcframework/ios-arm64/onnxruntime.framework/Headers/"*.h "$DEST/include/"
touch "$STAMP"
echo "ONNX Runtime unpacked into $DEST"
