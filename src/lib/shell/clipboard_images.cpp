#include "clipboard_images.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <future>
#include <memory>

namespace corvessa {

namespace {
// Pictures past this many pixels are not taken (a 12,000 × 8,000 screenshot
// still is), nor past this much memory as 8-bit RGBA.
constexpr qint64 kMaxClipboardPixels = 100'000'000;
constexpr qint64 kMaxClipboardBytes = 400ll << 20;

bool tooLarge(QSize size) {
  const qint64 pixels = qint64(size.width()) * qint64(size.height());
  return pixels > kMaxClipboardPixels || pixels * 4 > kMaxClipboardBytes;
}

Error tooLargeError(QSize size) {
  return Error{"image_unreadable: the clipboard picture of " + std::to_string(size.width()) + " × " +
               std::to_string(size.height()) + " pixels is larger than allowed"};
}

// The PNG form, its size read from the header before any pixel is decoded.
Result<QImage> readPng(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "PNG");
  const QSize size = reader.size();
  if (size.isValid() && tooLarge(size)) return tooLargeError(size);
  // The reader's own limit (in MiB) at ours, so the check above and the
  // decode agree.
  reader.setAllocationLimit(int(kMaxClipboardBytes >> 20));
  return reader.read();
}

}  // namespace

Result<Bytes> readClipboardImageOnMainThread() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return Error{"clipboard_empty"};
  QImage image;
  if (data->hasFormat(QStringLiteral("image/png"))) {
    auto png = readPng(data->data(QStringLiteral("image/png")));
    if (!png.ok()) return Error{png.error()};
    image = std::move(*png);
  }
  if (image.isNull() && data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return Error{"clipboard_empty"};
  if (image.width() <= 0 || image.height() <= 0) return Error{"clipboard_empty"};
  if (tooLarge(image.size())) return tooLargeError(image.size());
  // In place where the pixel size allows: no second copy of a large picture.
  image.convertTo(QImage::Format_RGBA8888);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return Error{"the clipboard picture could not be encoded as PNG"};
  return Bytes(png.begin(), png.end());
}

Result<Bytes> QtClipboardImages::imageAsPng() {
  auto reply = std::make_shared<std::promise<Result<Bytes>>>();
  auto answer = reply->get_future();
  bool queued = QMetaObject::invokeMethod(
      qApp, [reply] { reply->set_value(readClipboardImageOnMainThread()); }, Qt::QueuedConnection);
  if (!queued) return Error{"the main thread did not take the clipboard read"};
  if (answer.wait_for(timeout_) != std::future_status::ready) {
    return Error{"the clipboard read did not answer in time"};
  }
  try {
    return answer.get();
  } catch (const std::future_error&) {
    // The application went down before the main thread took the step.
    return Error{"the clipboard reply channel closed"};
  }
}

}  // namespace corvessa
