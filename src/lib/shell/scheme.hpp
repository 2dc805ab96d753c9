#pragma once
// The page's own origin, corvessa://app, answered from the embedded export.
#include <QWebEngineUrlSchemeHandler>

#include "app_context.hpp"
#include "core/bulk.hpp"

namespace corvessa {

inline constexpr const char* kScheme = "corvessa";
inline constexpr const char* kAppHost = "app";

// Must run before the application object is created.
void registerAppScheme();

bool isAppOrigin(const QUrl& url);

// Where the page reads a large answer kept under its one-time name.
inline constexpr const char* kBulkPathPrefix = "/.bulk/";

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AppSchemeHandler(const AppContext& context, BulkStore& bulk, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), context_(context), bulk_(bulk) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  void serveBulk(QWebEngineUrlRequestJob* job, const QString& name);

  const AppContext& context_;
  BulkStore& bulk_;
};

}  // namespace corvessa
