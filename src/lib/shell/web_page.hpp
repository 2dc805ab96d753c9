#pragma once
// The window's page: stays on the app origin. Outside http/https/mailto/tel
// addresses go to the system instead; every other navigation is refused.
#include <QElapsedTimer>
#include <QWebEnginePage>
#include <functional>

class QWebEngineView;

namespace corvessa {

// Hands an allowed outside address to the system's browser, mail or phone
// program. Answers false for a refused scheme.
bool openExternally(const QUrl& url);
bool externallyOpenable(const QString& url);

// Saves the files the page itself makes (blob: and data: addresses, such as
// a shared board picture) into the user's downloads folder under a name that
// never replaces an existing file; any other download is refused.
void saveDownloadsIntoDownloadsFolder(QWebEngineProfile* profile);

// The page is an application, not a web site: its context menu offers only
// the editing actions that fit where the user clicked (text fields and
// selected text), never back, forward, reload, save or view source.
void useEditingContextMenu(QWebEngineView* view);

// With the test authority of CORVESSA_CA_FILE, the page's own fetches accept
// certificates that this authority signed (the local content origin's), as
// the host's transfers do; without it nothing changes.
void trustTestAuthority(QWebEnginePage* page);

class AppPage : public QWebEnginePage {
  Q_OBJECT
 public:
  // `home` is the app's start address. Should the main frame end up
  // anywhere else all the same (a navigation the engine commits without
  // asking, such as "about:blank" opened from outside the page), the page
  // goes back home instead of leaving an empty window.
  AppPage(QWebEngineProfile* profile, const QUrl& home, QObject* parent);

  // Runs when the page starts over as a new document (a reload, or an address
  // loaded into the view), so that what the old document started on the host
  // does not outlive it.
  std::function<void()> onNewDocument;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  // New windows are never opened: the address goes to the system's browser
  // (allowed schemes only), and the page made to catch it is dropped.
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  QElapsedTimer recentCrashes_;
  int crashCount_ = 0;
  bool showRecoveryNotice_ = false;
};

}  // namespace corvessa
