// The start-up benchmark's peer: the least a Qt WebEngine program does to show
// a page. One window, one web view on a named profile with its own storage,
// one custom scheme serving one small HTML file read at start, the same
// window size as the application; no bridge, no injected scripts, no assets.
//
//   startup-peer <index.html>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>
#include <cstdio>
#include <memory>

namespace {

class PageHandler : public QWebEngineUrlSchemeHandler {
 public:
  PageHandler(QByteArray html, QObject* parent) : QWebEngineUrlSchemeHandler(parent), html_(std::move(html)) {}

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    if (job->requestUrl().path() != QLatin1String("/index.html")) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto* buffer = new QBuffer(job);
    buffer->setData(html_);
    buffer->open(QIODevice::ReadOnly);
    job->reply("text/html", buffer);
  }

 private:
  QByteArray html_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup-peer <index.html>\n");
    return 2;
  }
  QWebEngineUrlScheme scheme("peer");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed |
                  QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }

  auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("peer"));
  profile->setPersistentStoragePath(QDir::homePath() + QStringLiteral("/.local/share/startup-peer"));
  profile->installUrlSchemeHandler("peer", new PageHandler(file.readAll(), profile.get()));

  auto view = std::make_unique<QWebEngineView>();
  view->resize(1100, 800);
  auto* page = new QWebEnginePage(profile.get(), view.get());
  view->setPage(page);
  view->load(QUrl(QStringLiteral("peer://page/index.html")));
  view->show();
  const int code = app.exec();
  view.reset();
  profile.reset();
  return code;
}
