#include "clipboard_images.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <future>
#include <memory>

namespace corvessa {

namespace {
// Pictures past this many pixels are not taken (a 12,000 × 8,000 screenshot
// still is).
constexpr qint64 kMaxClipboardPixels = 100'000'000;
}  // namespace

Result<Bytes> readClipboardImageOnMainThread() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  if (!data) return Error{"clipboard_empty"};
  QImage image;
  if (data->hasFormat(QStringLiteral("image/png"))) image.loadFromData(data->data(QStringLiteral("image/png")), "PNG");
  if (image.isNull() && data->hasImage()) image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return Error{"clipboard_empty"};
  const qint64 pixels = qint64(image.width()) * qint64(image.height());
  if (image.width() <= 0 || image.height() <= 0 || pixels > kMaxClipboardPixels) return Error{"clipboard_empty"};
  image = image.convertToFormat(QImage::Format_RGBA8888);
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
