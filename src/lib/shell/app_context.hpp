#pragma once
// Everything that configures the host, compiled in and assembled once at
// start. Read-only afterwards.
#include <QString>
#include <vector>

#include "core/assets.hpp"

namespace corvessa {

struct WindowConfig {
  QString label = "main";
  QString title;
  int width = 1100, height = 800;
  int minWidth = 800, minHeight = 600;
};

struct PageScript {
  QString name;
  QString source;
};

struct AppContext {
  QString productName;
  QString version;
  QString identifier;
  WindowConfig window;
  QString origin;  // the page's fixed origin; its web storage belongs to it
  QString startUrl;
  AssetTable assets;
  QString contentSecurityPolicy;
  // Injected into the main frame before the page's own scripts, in order.
  std::vector<PageScript> pageScripts;
};

AppContext buildAppContext();

// The table generated from the page's export by pack_assets.
AssetTable embeddedAssets();

}  // namespace corvessa
