#include "web_page.hpp"

#include <QDesktopServices>
#include <QWebEngineProfile>

#include "scheme.hpp"

namespace corvessa {

bool externallyOpenable(const QString& url) {
  for (const char* prefix : {"http://", "https://", "mailto:", "tel:"}) {
    if (url.startsWith(QLatin1String(prefix))) return true;
  }
  return false;
}

bool openExternally(const QUrl& url) {
  if (!externallyOpenable(url.toString(QUrl::FullyEncoded))) return false;
  QDesktopServices::openUrl(url);
  return true;
}

bool AppPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) {
  if (!isMainFrame) return true;  // frames are limited by the page's content security policy
  if (isAppOrigin(url)) return true;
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

}  // namespace corvessa
