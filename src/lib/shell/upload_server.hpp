#pragma once
// Takes the bodies of the page's large arguments: an HTTP endpoint on the
// loopback address only, because the web engine's custom scheme cannot carry
// a request body. A body is accepted only under a name the host has just
// handed out for it (one use, 128 random bits), only from the page's own
// origin (Origin header) and addressed to this endpoint (Host header), and
// only up to the size announced for the name. Bodies stay in memory.
#include <QString>
#include <QThread>

#include "core/bulk.hpp"

namespace corvessa {

class UploadEndpoint;

// The endpoint runs on a thread of its own: a large body is read at the
// network's pace, never waiting on the window's event loop, nor holding it up.
class UploadServer {
 public:
  UploadServer(BulkStore& store, QString pageOrigin);
  ~UploadServer();
  UploadServer(const UploadServer&) = delete;
  UploadServer& operator=(const UploadServer&) = delete;

  // Listens on 127.0.0.1 on a free port; false when it cannot.
  bool listen();
  // "http://127.0.0.1:<port>", the origin the page posts to.
  QString origin() const;

 private:
  QThread thread_;
  UploadEndpoint* endpoint_;
  quint16 port_ = 0;
};

}  // namespace corvessa
