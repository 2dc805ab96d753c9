#include "bridge.hpp"

#include <QMetaObject>
#include <QWebEnginePage>
#include <cstdlib>

#include "core/request.hpp"
#include "plugins.hpp"
#include "scheme.hpp"

namespace corvessa {

void BridgeGate::post(std::function<void(Bridge*)> f) {
  std::lock_guard lock(mutex_);
  if (!bridge_) return;
  Bridge* bridge = bridge_;
  // Queued to the bridge's thread; Qt drops it if the bridge is gone by then.
  QMetaObject::invokeMethod(
      bridge, [bridge, f = std::move(f)] { f(bridge); }, Qt::QueuedConnection);
}

void BridgeGate::close() {
  std::lock_guard lock(mutex_);
  bridge_ = nullptr;
}

namespace {

// The benchmark moves the threshold to measure both ways at one size.
std::size_t bulkThresholdFromEnvironment() {
  const char* v = std::getenv("CORVESSA_BULK_THRESHOLD");
  if (!v || !*v) return kBulkThreshold;
  char* end = nullptr;
  unsigned long long n = std::strtoull(v, &end, 10);
  return end && *end == '\0' ? std::size_t(n) : kBulkThreshold;
}

}  // namespace

Bridge::Bridge(QWebEnginePage* page, const Dispatcher& dispatcher, Plugins& plugins, BulkStore& bulk, QObject* parent)
    : QObject(parent),
      page_(page),
      dispatcher_(dispatcher),
      plugins_(plugins),
      bulk_(bulk),
      bulkThreshold_(bulkThresholdFromEnvironment()),
      gate_(std::make_shared<BridgeGate>(this)) {}

void Bridge::setRequest(const QString& request) {
  auto decoded = decodeRequest(request.toStdString(), &bulk_);
  if (decoded.call) {
    call(*decoded.id, std::move(*decoded.call));
  } else if (decoded.id) {
    // Broken text with a readable id still gets its one answer, so the
    // page's call settles.
    answer(*decoded.id, Reply::failure(decoded.error));
  }
  // Without an id there is no call to answer: not from our IPC script.
}

void Bridge::call(int id, Call call) {
  const std::string name = call.command;
  // Only the app's own page gets answers; anything else loaded into the view
  // (it should never be) is refused like a command outside the permissions.
  if (!isAppOrigin(page_->url())) {
    answer(id, Reply::failure("Command " + name + " not allowed by ACL"));
    return;
  }
  // Answers from task threads hop to the main thread; answers after the
  // window is gone are dropped.
  auto respond = [gate = gate_, id](Reply reply) {
    gate->post([id, reply = std::move(reply)](Bridge* bridge) mutable { bridge->answer(id, std::move(reply)); });
  };
  if (Plugins::handles(name)) {
    if (call.argsError) {
      answer(id, Reply::failure(argsErrorText(name, *call.argsError)));
      return;
    }
    plugins_.call(name, std::move(call.args), respond);
    return;
  }
  dispatcher_.dispatch(std::move(call), respond);
}

void Bridge::answer(int id, Reply reply) {
  WireAnswer wire = encodeAnswer(std::move(reply), bulk_, bulkThreshold_);
  if (wire.kind == AnswerKind::Binary) {
    // Small bodies only: large ones went to the bulk store.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(wire.bytes.data()), qsizetype(wire.bytes.size()));
    Q_EMIT answered(id, int(wire.kind), QString::fromLatin1(bytes.toBase64()));
    return;
  }
  Q_EMIT answered(id, int(wire.kind), QString::fromStdString(wire.text));
}

void BridgeEventSink::deliver(std::string_view name, std::string payloadJson) {
  std::shared_ptr<BridgeGate> gate;
  {
    std::lock_guard lock(mutex_);
    gate = gate_;
  }
  if (!gate) return;
  gate->post([name = QString::fromUtf8(name.data(), qsizetype(name.size())),
              payload = QString::fromStdString(payloadJson)](Bridge* bridge) { Q_EMIT bridge->event(name, payload); });
}

}  // namespace corvessa
