#include "scheme.hpp"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <cstring>

namespace corvessa {
namespace {

// Hands a kept body to the web engine without copying it: the buffer reads
// the body where it lies and owns it until the request is done with it.
class BodyBuffer : public QBuffer {
 public:
  BodyBuffer(BulkBody body, QObject* parent) : QBuffer(parent), body_(std::move(body)) {
    setData(QByteArray::fromRawData(body_.data(), qsizetype(body_.size())));
    open(QIODevice::ReadOnly);
  }

 private:
  BulkBody body_;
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
  job->reply("application/octet-stream", new BodyBuffer(std::move(*body), job));
}

}  // namespace corvessa
