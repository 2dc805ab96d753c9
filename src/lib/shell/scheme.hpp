#pragma once
// The page's own origin, corvessa://app, answered from the embedded export.
#include <QWebEngineUrlSchemeHandler>

#include "app_context.hpp"

namespace corvessa {

inline constexpr const char* kScheme = "corvessa";
inline constexpr const char* kAppHost = "app";

// Must run before the application object is created.
void registerAppScheme();

bool isAppOrigin(const QUrl& url);

class AppSchemeHandler : public QWebEngineUrlSchemeHandler {
  Q_OBJECT
 public:
  AppSchemeHandler(const AppContext& context, QObject* parent)
      : QWebEngineUrlSchemeHandler(parent), context_(context) {}
  void requestStarted(QWebEngineUrlRequestJob* job) override;

 private:
  const AppContext& context_;
};

}  // namespace corvessa
