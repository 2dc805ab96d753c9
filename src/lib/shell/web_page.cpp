#include "web_page.hpp"

#include <QDesktopServices>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineView>
#include <QProcess>
#include <QDir>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <cstdio>

#include <QSslCertificate>
#include <QWebEngineCertificateError>

#include "core/downloads.hpp"
#include "net/http_client.hpp"
#include "net/test_authority.hpp"
#include "scheme.hpp"

namespace corvessa {

void trustTestAuthority(QWebEnginePage* page) {
  auto caFile = networkPolicyFromEnvironment().extraCaFile;
  if (!caFile) return;
  QObject::connect(page, &QWebEnginePage::certificateError, page, [ca = *caFile](QWebEngineCertificateError error) {
    const auto chain = error.certificateChain();
    const QByteArray leaf = chain.isEmpty() ? QByteArray() : chain.first().toDer();
    if (error.isOverridable() && issuedByTestAuthority(std::string_view(leaf.constData(), size_t(leaf.size())), ca)) {
      error.acceptCertificate();
    } else {
      error.rejectCertificate();
    }
  });
}

bool externallyOpenable(const QString& url) {
  for (const char* prefix : {"http://", "https://", "mailto:", "tel:"}) {
    if (url.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

bool openExternally(const QUrl& url) {
  const QString address = url.toString(QUrl::FullyEncoded);
  if (!externallyOpenable(address)) return false;
  // xdg-open picks the user's browser, mail or phone program on any desktop
  // and with any window system plugin. The address is one argument of its
  // own, never part of a command line.
  if (!QProcess::startDetached(QStringLiteral("xdg-open"), {address})) QDesktopServices::openUrl(url);
  return true;
}

AppPage::AppPage(QWebEngineProfile* profile, const QUrl& home, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::urlChanged, this, [this, home](const QUrl& url) {
    if (url.isEmpty() || isAppOrigin(url)) return;
    // Queued: the engine is still inside the navigation that got here.
    QMetaObject::invokeMethod(
        this, [this, home] { load(home); }, Qt::QueuedConnection);
  });
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame) return true;  // frames are limited by the page's content security policy
  if (isAppOrigin(url)) {
    // The router moves between screens inside one document; only a reload or
    // a freshly loaded address starts a new one.
    const bool newDocument = type == NavigationTypeReload || type == NavigationTypeTyped;
    if (newDocument && onNewDocument) onNewDocument();
    return true;
  }
  openExternally(url);
  return false;
}

namespace {

// A page that never shows: it takes the address a script tried to open in a
// new window and hands it to the system instead.
class ExternalLinkCatcher : public QWebEnginePage {
 public:
  using QWebEnginePage::QWebEnginePage;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (!isAppOrigin(url)) openExternally(url);
    deleteLater();
    return false;
  }
};

}  // namespace

QWebEnginePage* AppPage::createWindow(WebWindowType) { return new ExternalLinkCatcher(profile(), this); }

void saveDownloadsIntoDownloadsFolder(QWebEngineProfile* profile) {
  QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* download) {
    const QString scheme = download->url().scheme();
    if (scheme != QLatin1String("blob") && scheme != QLatin1String("data")) {
      download->cancel();
      return;
    }
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty()) dir = QDir::homePath();
    QDir().mkpath(dir);
    auto path = reserveDownloadPath(dir.toStdString(), download->downloadFileName().toStdString());
    if (!path) {
      std::fprintf(stderr, "%s\n", path.error().c_str());
      download->cancel();
      return;
    }
    download->setDownloadDirectory(QString::fromStdString(path->parent_path().string()));
    download->setDownloadFileName(QString::fromStdString(path->filename().string()));
    download->accept();
  });
}

void useEditingContextMenu(QWebEngineView* view) {
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint& pos) {
    const QWebEngineContextMenuRequest* request = view->lastContextMenuRequest();
    if (!request) return;
    QList<QWebEnginePage::WebAction> actions;
    if (request->isContentEditable()) {
      actions = {QWebEnginePage::Undo, QWebEnginePage::Redo,  QWebEnginePage::Cut,
                 QWebEnginePage::Copy, QWebEnginePage::Paste, QWebEnginePage::SelectAll};
    } else if (!request->selectedText().isEmpty()) {
      actions = {QWebEnginePage::Copy};
    }
    if (actions.isEmpty()) return;
    auto* menu = new QMenu(view);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QWebEnginePage::WebAction a : actions) {
      if (a == QWebEnginePage::Cut || a == QWebEnginePage::Undo) {
        if (!menu->isEmpty()) menu->addSeparator();
      }
      menu->addAction(view->pageAction(a));
    }
    menu->popup(view->mapToGlobal(pos));
  });
}

}  // namespace corvessa
