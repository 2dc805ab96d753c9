#include "upload_server.hpp"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstring>
#include <map>
#include <optional>

namespace corvessa {
namespace {

constexpr qsizetype kMaxHeadBytes = 16 * 1024;
constexpr int kMaxConnections = 16;
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// A connection that stalls this long is dropped with whatever it sent.
constexpr int kIdleMs = 30'000;

struct Head {
  QByteArray method;
  QByteArray target;
  std::map<QByteArray, QByteArray> headers;  // names in lower case
};

std::optional<Head> parseHead(const QByteArray& text) {
  const QList<QByteArray> lines = text.split('\n');
  if (lines.isEmpty()) return std::nullopt;
  const QList<QByteArray> first = lines[0].trimmed().split(' ');
  if (first.size() != 3 || !first[2].startsWith("HTTP/1.")) return std::nullopt;
  Head head{first[0], first[1], {}};
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) return std::nullopt;
    const QByteArray name = line.left(colon).trimmed().toLower();
    // A repeated header that matters here is refused rather than guessed at.
    if (!head.headers.emplace(name, line.mid(colon + 1).trimmed()).second) head.headers[name] = QByteArray();
  }
  return head;
}

// A whole number of decimal digits only.
std::optional<std::uint64_t> contentLength(const QByteArray& v) {
  if (v.isEmpty() || v.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::uint64_t(c - '0');
  }
  return n;
}

// One connection: its head, then the body read straight into its final buffer.
struct Upload : QObject {
  using QObject::QObject;
  QByteArray head;
  bool inBody = false;
  bool answered = false;  // whatever the client sends after the answer is ignored
  std::string name;
  std::string body;
  std::size_t got = 0;
  QTimer idle;
};

}  // namespace

class UploadEndpoint : public QObject {
 public:
  UploadEndpoint(BulkStore& store, QString pageOrigin)
      : store_(store), pageOrigin_(std::move(pageOrigin)), server_(new QTcpServer(this)) {
    server_->setMaxPendingConnections(kMaxConnections);
    connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
  }
  quint16 listen() { return server_->listen(QHostAddress::LocalHost, 0) ? server_->serverPort() : 0; }

 private:
  void accept();
  void serve(QTcpSocket* socket);

  BulkStore& store_;
  QString pageOrigin_;
  QTcpServer* server_;
};

UploadServer::UploadServer(BulkStore& store, QString pageOrigin)
    : endpoint_(new UploadEndpoint(store, std::move(pageOrigin))) {
  thread_.setObjectName(QStringLiteral("uploads"));
  endpoint_->moveToThread(&thread_);
  thread_.start();
}

UploadServer::~UploadServer() {
  // Sockets and server go on their own thread, then the thread ends.
  QMetaObject::invokeMethod(
      endpoint_, [e = endpoint_] { delete e; }, Qt::BlockingQueuedConnection);
  thread_.quit();
  thread_.wait();
}

bool UploadServer::listen() {
  QMetaObject::invokeMethod(
      endpoint_, [this] { port_ = endpoint_->listen(); }, Qt::BlockingQueuedConnection);
  return port_ != 0;
}

QString UploadServer::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

void UploadEndpoint::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    // Loopback only, whatever the listening address resolved to.
    if (!socket->peerAddress().isLoopback() || findChildren<QTcpSocket*>().size() > kMaxConnections) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setParent(this);
    serve(socket);
  }
}

void UploadEndpoint::serve(QTcpSocket* socket) {
  // Qt would otherwise gather a whole body in a buffer of its own before it
  // is copied into the one it goes to: a second copy of a large upload.
  socket->setReadBufferSize(kReadBufferBytes);
  auto* upload = new Upload(socket);
  upload->idle.setSingleShot(true);
  upload->idle.start(kIdleMs);
  connect(&upload->idle, &QTimer::timeout, socket, [socket] { socket->abort(); });

  auto respond = [this, socket, upload](const char* status, bool allowOrigin, const char* extra = "") {
    upload->answered = true;
    QByteArray text = QByteArray("HTTP/1.1 ") + status + "\r\n";
    // Readable by the page's own origin only.
    if (allowOrigin) text += "Access-Control-Allow-Origin: " + pageOrigin_.toUtf8() + "\r\nVary: Origin\r\n";
    text += extra;
    text += "Content-Length: 0\r\nConnection: close\r\n\r\n";
    socket->write(text);
    socket->disconnectFromHost();
  };

  // A body cut short spends its name: the call that names it is refused.
  connect(socket, &QTcpSocket::disconnected, socket, [this, socket, upload] {
    if (upload->inBody && upload->got < upload->body.size()) (void)store_.takeUpload(upload->name);
    upload->inBody = false;
    socket->deleteLater();
  });

  connect(socket, &QTcpSocket::readyRead, socket, [this, socket, upload, respond] {
    if (upload->answered) {
      socket->readAll();
      return;
    }
    upload->idle.start(kIdleMs);
    if (!upload->inBody) {
      upload->head += socket->read(kMaxHeadBytes + 4 - upload->head.size());
      const qsizetype end = upload->head.indexOf("\r\n\r\n");
      if (end < 0) {
        if (upload->head.size() > kMaxHeadBytes) respond("431 Request Header Fields Too Large", false);
        return;
      }
      QByteArray rest = upload->head.mid(end + 4);
      auto head = parseHead(upload->head.left(end));
      upload->head.clear();
      if (!head) return respond("400 Bad Request", false);
      const QByteArray host = "127.0.0.1:" + QByteArray::number(server_->serverPort());
      const bool fromPage = head->headers["origin"] == pageOrigin_.toUtf8();
      // Another origin, or a name that resolves here by way of a foreign
      // host name: nothing is read and no name is spent.
      if (!fromPage || head->headers["host"] != host) return respond("403 Forbidden", false);
      if (head->method == "OPTIONS") {
        return respond("204 No Content", true,
                       "Access-Control-Allow-Methods: POST\r\nAccess-Control-Allow-Headers: content-type\r\n"
                       "Access-Control-Allow-Private-Network: true\r\nAccess-Control-Max-Age: 600\r\n");
      }
      if (head->method != "POST" || !head->target.startsWith('/')) return respond("405 Method Not Allowed", true);
      if (head->headers.count("transfer-encoding")) return respond("411 Length Required", true);
      upload->name = head->target.mid(1).toStdString();
      auto announced = store_.claimUpload(upload->name);
      if (!announced) return respond("404 Not Found", true);
      auto length = contentLength(head->headers["content-length"]);
      if (!length || *length > *announced) {
        (void)store_.takeUpload(upload->name);
        return respond("413 Content Too Large", true);
      }
      upload->body.resize(std::size_t(*length));
      upload->inBody = true;
      const std::size_t n = std::min<std::size_t>(std::size_t(rest.size()), upload->body.size());
      std::memcpy(upload->body.data(), rest.constData(), n);
      upload->got = n;
    }
    if (!upload->inBody) return;
    while (upload->got < upload->body.size()) {
      const qint64 n = socket->read(upload->body.data() + upload->got, qint64(upload->body.size() - upload->got));
      if (n <= 0) break;
      upload->got += std::size_t(n);
    }
    if (upload->got < upload->body.size()) return;
    upload->inBody = false;
    upload->idle.stop();
    if (!store_.deliverUpload(upload->name, std::move(upload->body))) return respond("410 Gone", true);
    respond("204 No Content", true);
  });
}

}  // namespace corvessa
