// Start-up: build the context on its own thread, open the one window with its
// web view on the embedded page, answer the page's commands, and quit cleanly
// when the window closes or the process is asked to stop.
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <pthread.h>

#include "kv/kv_store.hpp"
#include "app_context.hpp"
#include "bridge.hpp"
#include "clipboard_images.hpp"
#include "file_chooser.hpp"
#include "commands.hpp"
#include "core/assets.hpp"
#include "core/bulk.hpp"
#include "core/paths.hpp"
#include "core/task_runtime.hpp"
#include "plugins.hpp"
#include "quit_on_signal.hpp"
#include "scheme.hpp"
#include "single_instance.hpp"
#include "upload_server.hpp"
#include "web_page.hpp"

namespace corvessa {
namespace {

constexpr int kStartFailure = 101;

struct ContextBuild {
  std::optional<AppContext> context;
  std::string error;
};

void* buildContextThread(void* arg) {
  auto* build = static_cast<ContextBuild*>(arg);
  try {
    build->context.emplace(buildAppContext());
  } catch (const std::exception& e) {
    build->error = e.what();
  } catch (...) {
    build->error = "unknown failure";
  }
  return nullptr;
}

// The context is assembled on a thread with a generous stack of its own, and
// start-up waits for it.
AppContext buildContextOnOwnThread() {
  ContextBuild build;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  if (int err = pthread_create(&thread, &attr, buildContextThread, &build)) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(err));
    std::exit(kStartFailure);
  }
  pthread_attr_destroy(&attr);
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!build.context) {
    std::fprintf(stderr, "failed to build the application context during creation: %s\n", build.error.c_str());
    std::exit(kStartFailure);
  }
  return std::move(*build.context);
}

void injectPageScripts(QWebEnginePage* page, const AppContext& context) {
  for (const PageScript& s : context.pageScripts) {
    QWebEngineScript script;
    script.setName(s.name);
    script.setSourceCode(s.source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
  }
}

// The window's 32 x 32 icon, drawn rather than shipped: a red general's
// piece on the board's wood.
QIcon windowIcon() {
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xE8, 0xC3, 0x8A));
  p.setPen(QPen(QColor(0x8B, 0x5A, 0x2B), 2));
  p.drawEllipse(QRectF(2, 2, 28, 28));
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xB2, 0x22, 0x22), 2.5));
  p.drawEllipse(QRectF(8, 8, 16, 16));
  p.setBrush(QColor(0xB2, 0x22, 0x22));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(13, 13, 6, 6));
  p.end();
  return QIcon(QPixmap::fromImage(image));
}

void failStart(const std::string& message) {
  std::fprintf(stderr, "error while running the application: %s\n", message.c_str());
  std::exit(kStartFailure);
}

}  // namespace

int run(int argc, char** argv) {
  catchQuitSignals();
  registerAppScheme();

  EngineState engineState;
  CommandTable table;
  registerCommands(table);
  AppContext context = buildContextOnOwnThread();

  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  auto app = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName(context.productName);
  QApplication::setApplicationVersion(context.version);
  quitOnCaughtSignals();

  auto dataDir = localDataDir();
  if (!dataDir) failStart(dataDir.error());
  if (auto made = createPrivateDirs(*dataDir); !made) failStart(made.error());
  // Before anything touches the profile's files: a second copy only asks
  // the first to come forward.
  auto instance = SingleInstance::claim(*dataDir);
  if (!instance) return 0;
  // Writes a kill cut short left their temporary files behind, and a killed
  // run its staged pictures.
  kv::removeStaleTemporaries(*dataDir);
  removeStaleRunFiles(tempDir());

  auto runtime = std::make_unique<TaskRuntime>();
  BridgeEventSink events;
  Context commandContext;
  commandContext.app.events = &events;
  QtClipboardImages clipboard;
  commandContext.app.clipboard = &clipboard;
  commandContext.state = &engineState;
  commandContext.runtime = runtime.get();

  // Large answers and arguments travel outside the channel; what the page
  // does not pick up in time is dropped.
  BulkStore bulk;
  commandContext.bulk = &bulk;
  auto uploads = std::make_unique<UploadServer>(bulk, QStringLiteral("%1://%2").arg(kScheme, kAppHost));
  if (uploads->listen()) {
    commandContext.uploadOrigin = uploads->origin().toStdString();
    context.contentSecurityPolicy =
        QString::fromStdString(contentSecurityPolicy(connectOriginsOf(context.assets), {commandContext.uploadOrigin}));
  } else {
    std::fprintf(stderr, "large arguments go through the channel: no loopback port to take them\n");
  }
  auto sweep = std::make_unique<QTimer>();
  QObject::connect(sweep.get(), &QTimer::timeout, [&bulk] { bulk.sweep(); });
  sweep->start(5000);
  Dispatcher dispatcher(table, commandContext);

  // A named profile keeps the page's web storage between runs; its folder
  // sits in the per-user folder. It must outlive the page, so it is created
  // first and deleted last.
  auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("corvessa"));
  profile->setPersistentStoragePath(QString::fromStdString((*dataDir / "webview").string()));
  profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
  profile->installUrlSchemeHandler(kScheme, new AppSchemeHandler(context, bulk, profile.get()));
  saveDownloadsIntoDownloadsFolder(profile.get());

  auto view = std::make_unique<QWebEngineView>();
  view->setObjectName(context.window.label);
  view->setWindowTitle(context.window.title);
  view->setWindowIcon(windowIcon());
  view->resize(context.window.width, context.window.height);
  view->setMinimumSize(context.window.minWidth, context.window.minHeight);
  useEditingContextMenu(view.get());

  auto* page = new AppPage(profile.get(), QUrl(context.startUrl), view.get());
  trustTestAuthority(page);
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  // Sharing the download link writes it to the clipboard;
  // the web engine refuses page clipboard writes unless this is on.
  page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  injectPageScripts(page, context);
  // In turn with the old document's engine starts and stops, so none of
  // them still queued outlives it: once when the old document is left, and
  // again when the new one first speaks, since the old one can still send a
  // start while its successor loads.
  auto release = [&engineState, &runtime] {
    runtime->inOrder().submit([&engineState] { releasePageResources(engineState); });
  };
  page->onNewDocument = release;

  Plugins plugins(context, view.get());
  dialog::setChooser(qtImportChooser(view.get()));
  auto* channel = new QWebChannel(page);
  auto* bridge = new Bridge(page, dispatcher, plugins, bulk, page);
  events.attach(bridge->gate());
  QObject::connect(bridge, &Bridge::documentStarted, bridge, release);
  channel->registerObject(QStringLiteral("bridge"), bridge);
  page->setWebChannel(channel, QWebEngineScript::MainWorld);

  view->setPage(page);
  view->load(QUrl(context.startUrl));
  view->show();
  instance->onRaiseRequest = [window = view.get()] {
    std::fprintf(stderr, "another launch asked for this window\n");
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
  };

  const int code = app->exec();
  removeRunFiles();
  // Answers and events of tasks still running have nowhere to go now.
  bridge->gate()->close();
  events.attach(nullptr);
  // Page before profile before application, so the web view writes its
  // storage out and shuts down without warnings.
  view.reset();
  profile.reset();
  sweep.reset();
  uploads.reset();
  app.reset();
  // A task still running (a long download) ends with the process, as it
  // would without this program's help; nothing may outlive the context it uses.
  if (!runtime->idle()) std::_Exit(code);
  runtime.reset();
  return code;
}

}  // namespace corvessa

int main(int argc, char** argv) { return corvessa::run(argc, argv); }
