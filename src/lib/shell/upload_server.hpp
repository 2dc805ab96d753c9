#pragma once
// Takes the bodies of the page's large arguments: an HTTP endpoint on the
// loopback address only, because the web engine's custom scheme cannot carry
// a request body. A body is accepted only under a name the host has just
// handed out for it (one use, 128 random bits), only from the page's own
// origin (Origin header) and addressed to this endpoint (Host header), and
// only up to the size announced for the name. Bodies stay in memory.
#include <QHostAddress>
#include <QObject>
#include <QString>

#include "core/bulk.hpp"

class QTcpServer;
class QTcpSocket;

namespace corvessa {

class UploadServer : public QObject {
 public:
  UploadServer(BulkStore& store, QString pageOrigin, QObject* parent);

  // Listens on 127.0.0.1 on a free port; false when it cannot.
  bool listen();
  // "http://127.0.0.1:<port>", the origin the page posts to.
  QString origin() const;

 private:
  void accept();
  void serve(QTcpSocket* socket);

  BulkStore& store_;
  QString pageOrigin_;
  QTcpServer* server_;
};

}  // namespace corvessa
