#include "scheme.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <algorithm>
#include <cstring>

namespace corvessa {
namespace {

// Hands a kept body to the web engine without copying it: the device reads
// the body where it lies, behind an optional prefix, and owns it until the
// request is done with it.
class BodyDevice : public QIODevice {
 public:
  BodyDevice(BulkBody body, QByteArray prefix, QObject* parent)
      : QIODevice(parent), body_(std::move(body)), prefix_(std::move(prefix)) {
    open(QIODevice::ReadOnly);
  }
  qint64 size() const override { return prefix_.size() + qint64(body_.size()); }
  bool atEnd() const override { return pos() >= size(); }

 protected:
  qint64 readData(char* data, qint64 max) override {
    const qint64 at = pos();
    qint64 n = 0;
    if (at < prefix_.size()) {
      n = std::min(max, prefix_.size() - at);
      std::memcpy(data, prefix_.constData() + at, size_t(n));
    }
    const qint64 bodyAt = std::max<qint64>(0, at + n - prefix_.size());
    const qint64 m = std::min(max - n, qint64(body_.size()) - bodyAt);
    if (m > 0) std::memcpy(data + n, body_.data() + bodyAt, size_t(m));
    return n + std::max<qint64>(0, m);
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  BulkBody body_;
  QByteArray prefix_;
};

}  // namespace

void registerAppScheme() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

bool isAppOrigin(const QUrl& url) {
  return url.scheme() == QLatin1String(kScheme) && url.host() == QLatin1String(kAppHost) && url.port() == -1;
}

void AppSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const QByteArray method = job->requestMethod();
  if (!isAppOrigin(url) || (method != "GET" && method != "HEAD")) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const QString path = url.path(QUrl::FullyEncoded);
  if (path.startsWith(QLatin1String(kBulkPathPrefix))) {
    serveBulk(job, path.mid(int(std::strlen(kBulkPathPrefix))));
    return;
  }
  auto asset = context_.assets.serve(url.path(QUrl::FullyEncoded).toStdString());
  if (!asset) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  QByteArray body;
  if (asset->mimeType == "text/html") {
    // The policy travels inside the document: this Qt version cannot add
    // response headers to a custom scheme's answer.
    std::string html = withContentSecurityPolicy(
        std::string_view(reinterpret_cast<const char*>(asset->bytes.data()), asset->bytes.size()),
        context_.contentSecurityPolicy.toStdString());
    body = QByteArray(html.data(), static_cast<qsizetype>(html.size()));
  } else {
    body = QByteArray(reinterpret_cast<const char*>(asset->bytes.data()), static_cast<qsizetype>(asset->bytes.size()));
  }
  auto* buffer = new QBuffer(job);
  buffer->setData(body);
  buffer->open(QIODevice::ReadOnly);
  job->reply(QByteArray::fromStdString(asset->mimeType), buffer);
}

void AppSchemeHandler::serveBulk(QWebEngineUrlRequestJob* job, const QString& name) {
  // Only the page's own scripts read answers: not a typed address, not
  // another origin's request, and only by GET.
  if (job->requestMethod() != "GET" || !isAppOrigin(job->initiator())) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto body = bulk_.take(name.toStdString());
  if (!body) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  if (body->type == BulkType::Bytes) {
    job->reply("application/octet-stream", new BodyDevice(std::move(*body), {}, job));
  } else {
    // The page reads a text decoded by the engine, which takes a leading
    // byte-order mark off: this one, so that one the text itself begins with stays.
    job->reply("text/plain; charset=utf-8", new BodyDevice(std::move(*body), "\xEF\xBB\xBF", job));
  }
}

}  // namespace corvessa
