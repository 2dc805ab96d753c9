/*
 * Gathers the application's identity, page assets, content policy and page scripts into one value.
 * A missing script resource or an empty set of assets throws, so the caller never gets a partly
 * filled context.
 */
#include "app_context.hpp"

#include <QFile>
#include <stdexcept>

#include "core/paths.hpp"

namespace corvessa {
namespace {

QString resourceText(const QString& path) {
  QFile f(path);
  // An empty string would hide a resource left out of the build, so this throws and names the
  // path.
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("missing resource " + path.toStdString());
  return QString::fromUtf8(f.readAll());
}

}  // namespace

AppContext buildAppContext() {
  AppContext c{
      .productName = "Corvessa",
      .version = CORVESSA_VERSION,
      .identifier = kAppIdentifier,
      .window = {},
      .origin = "corvessa://app",
      // The root path answers index.html; the router must see "/", not "/index.html".
      .startUrl = "corvessa://app/",
      .assets = embeddedAssets(),
      .contentSecurityPolicy = {},
      .pageScripts = {},
  };
  // Set after the initializer because the allowed connect origins are derived from the assets
  // already stored in `c`.
  c.contentSecurityPolicy = QString::fromStdString(contentSecurityPolicy(connectOriginsOf(c.assets)));
  c.window.title = c.productName;
  if (c.assets.size() == 0) throw std::runtime_error("the page's export is empty");
  c.pageScripts.push_back({"qwebchannel", resourceText(":/qtwebchannel/qwebchannel.js")});
  c.pageScripts.push_back({"ipc", resourceText(":/corvessa/page/ipc.js")});
  c.pageScripts.push_back({"links", resourceText(":/corvessa/page/links.js")});
  return c;
}

}  // namespace corvessa
