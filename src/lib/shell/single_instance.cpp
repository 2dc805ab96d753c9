#include "single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <cerrno>

namespace corvessa {

namespace {

constexpr char kRaise[] = "raise\n";

// The socket lives beside the profile, so each profile has its own; a path
// too long for a socket address gets a name derived from it instead (in the
// system's temporary folder).
QString serverName(const std::filesystem::path& dataDir) {
  const std::string path = (dataDir / "instance.socket").string();
  if (path.size() < 100) return QString::fromStdString(path);
  return QStringLiteral("corvessa-") +
         QString::fromLatin1(
             QCryptographicHash::hash(QByteArray::fromStdString(dataDir.string()), QCryptographicHash::Sha256)
                 .toHex()
                 .left(32));
}

// The first copy may still be starting up: it holds the lock before it
// listens, so the request is retried for a while.
void askTheFirstToRaise(const QString& name) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (socket.waitForConnected(1000)) {
      socket.write(kRaise);
      socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      return;
    }
    QThread::msleep(100);
  }
}

}  // namespace

std::unique_ptr<SingleInstance> SingleInstance::claim(const std::filesystem::path& dataDir) {
  const QString name = serverName(dataDir);
  // The lock decides who is first; the kernel releases it when a copy ends,
  // however it ends.
  int fd = ::open((dataDir / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      askTheFirstToRaise(name);
      return nullptr;
    }
    fd = -1;
  }
  // Without a lock file (an unusual folder) the copy still runs: refusing to
  // start would be worse than the risk it guards against.
  auto* server = new QLocalServer();
  QLocalServer::removeServer(name);  // a socket left by a copy that was killed
  server->setSocketOptions(QLocalServer::UserAccessOption);
  server->listen(name);
  std::unique_ptr<SingleInstance> instance(new SingleInstance(fd, server));
  SingleInstance* self = instance.get();
  QObject::connect(server, &QLocalServer::newConnection, self, [self, server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      auto read = [self, socket] {
        if (!socket->readAll().contains("raise")) return;
        if (self->onRaiseRequest) self->onRaiseRequest();
      };
      QObject::connect(socket, &QLocalSocket::readyRead, self, read);
      if (socket->bytesAvailable() > 0) read();
    }
  });
  return instance;
}

SingleInstance::SingleInstance(int lockFd, QLocalServer* server) : lockFd_(lockFd), server_(server) {
  server_->setParent(this);
}

SingleInstance::~SingleInstance() {
  server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

}  // namespace corvessa
