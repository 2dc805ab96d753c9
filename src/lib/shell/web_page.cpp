#include "web_page.hpp"

#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTimer>
#include <QWebEngineScript>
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

namespace {

// The notice after the page was reloaded because its renderer died, in the
// system's language when the page has one for it.
QString rendererNotice() {
  const QString name = QLocale::system().name();
  if (name.startsWith(QLatin1String("vi"))) return QStringLiteral("Trang đã dừng bất ngờ và đã được tải lại.");
  if (name == QLatin1String("zh_TW") || name == QLatin1String("zh_HK") || name == QLatin1String("zh_MO") ||
      QLocale::system().script() == QLocale::TraditionalChineseScript) {
    return QStringLiteral("頁面意外停止，已重新載入。");
  }
  if (name.startsWith(QLatin1String("zh"))) return QStringLiteral("页面意外停止，已重新加载。");
  return QStringLiteral("The page stopped unexpectedly and was reloaded.");
}

// Shown over the page in its own element, outside the page's own tree, so
// nothing the page draws (or fails to draw) can hide it; a click or some
// seconds take it away.
QString noticeScript(const QString& text) {
  const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact));
  return QStringLiteral(
             "(function(){var t=%1[0];var d=document.createElement('div');d.id='corvessa-renderer-notice';"
             "d.setAttribute('role','alert');d.textContent=t;d.style.cssText='position:fixed;left:50%;bottom:24px;"
             "transform:translateX(-50%);z-index:2147483647;background:#3b2a1a;color:#fff;padding:10px 16px;"
             "border-radius:8px;font:14px system-ui,sans-serif;box-shadow:0 2px 8px rgba(0,0,0,.4);cursor:pointer';"
             "d.onclick=function(){d.remove()};setTimeout(function(){d.remove()},15000);"
             "document.documentElement.appendChild(d);})()")
      .arg(quoted);
}

}  // namespace

AppPage::AppPage(QWebEngineProfile* profile, const QUrl& home, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::urlChanged, this, [this, home](const QUrl& url) {
    if (url.isEmpty() || isAppOrigin(url)) return;
    // Queued: the engine is still inside the navigation that got here.
    QMetaObject::invokeMethod(
        this, [this, home] { load(home); }, Qt::QueuedConnection);
  });
  // A renderer that dies (out of memory, a crash) would leave an empty
  // window: the page starts again at home and says what happened. Should it
  // die again and again, it is left after a few tries rather than looping.
  connect(this, &QWebEnginePage::renderProcessTerminated, this,
          [this, home](RenderProcessTerminationStatus status, int exitCode) {
            if (status == NormalTerminationStatus) return;
            std::fprintf(stderr, "the page's renderer ended (status %d, code %d)\n", int(status), exitCode);
            if (!recentCrashes_.isValid() || recentCrashes_.elapsed() > 60000) {
              recentCrashes_.start();
              crashCount_ = 0;
            }
            if (++crashCount_ > 3) return;
            showRecoveryNotice_ = true;
            QMetaObject::invokeMethod(
                this, [this, home] { load(home); }, Qt::QueuedConnection);
          });
  connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (!ok || !showRecoveryNotice_) return;
    showRecoveryNotice_ = false;
    runJavaScript(noticeScript(rendererNotice()), QWebEngineScript::ApplicationWorld);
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
// new window and hands it to the system instead. A window opened with no
// address to go to ("about:blank") never asks to navigate, so the page goes
// after a few seconds in any case.
class ExternalLinkCatcher : public QWebEnginePage {
 public:
  ExternalLinkCatcher(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    QTimer::singleShot(5000, this, &QObject::deleteLater);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    if (!handled_ && !isAppOrigin(url)) openExternally(url);
    handled_ = true;
    deleteLater();
    return false;
  }

 private:
  bool handled_ = false;
};

// Links open one at a time; more catchers than this at once are a script
// opening windows in a loop, and get none.
constexpr int kMaxLinkCatchers = 4;

}  // namespace

QWebEnginePage* AppPage::createWindow(WebWindowType) {
  if (findChildren<ExternalLinkCatcher*>(Qt::FindDirectChildrenOnly).size() >= kMaxLinkCatchers) return nullptr;
  return new ExternalLinkCatcher(profile(), this);
}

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
