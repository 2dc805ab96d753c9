#pragma once
// The clipboard's picture through Qt, read on the main thread for a caller on
// any other thread.
#include <chrono>

#include "core/context.hpp"

namespace corvessa {

class QtClipboardImages : public ClipboardImages {
 public:
  explicit QtClipboardImages(std::chrono::milliseconds timeout = std::chrono::seconds(5)) : timeout_(timeout) {}
  // Must not be called on the main thread: it waits for it.
  Result<Bytes> imageAsPng() override;

 private:
  std::chrono::milliseconds timeout_;
};

// The step that runs on the main thread: the "image/png" form first, then any
// picture Qt can read; encoded as PNG of 8-bit RGBA.
Result<Bytes> readClipboardImageOnMainThread();

}  // namespace corvessa
