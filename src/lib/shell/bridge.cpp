#include "bridge.hpp"

#include <QMetaObject>
#include <QWebEnginePage>

#include "plugins.hpp"
#include "scheme.hpp"

namespace corvessa {

void BridgeGate::post(std::function<void(Bridge*)> f) {
  std::lock_guard lock(mutex_);
  if (!bridge_) return;
  Bridge* bridge = bridge_;
  // Queued to the bridge's thread; Qt drops it if the bridge is gone by then.
  QMetaObject::invokeMethod(bridge, [bridge, f = std::move(f)] { f(bridge); }, Qt::QueuedConnection);
}

void BridgeGate::close() {
  std::lock_guard lock(mutex_);
  bridge_ = nullptr;
}

Bridge::Bridge(QWebEnginePage* page, const Dispatcher& dispatcher, Plugins& plugins, QObject* parent)
    : QObject(parent), page_(page), dispatcher_(dispatcher), plugins_(plugins),
      gate_(std::make_shared<BridgeGate>(this)) {}

void Bridge::setRequest(const QString& request) {
  Json r = Json::parse(request.toStdString(), nullptr, false);
  if (!r.is_array() || r.size() != 4 || !r[0].is_number_integer() || !r[1].is_string() || !r[2].is_string() ||
      !r[3].is_boolean()) {
    return;  // not from our IPC script; there is no call id to answer
  }
  call(r[0].get<int>(), r[1].get<std::string>(), r[2].get<std::string>(), r[3].get<bool>());
}

void Bridge::call(int id, const std::string& name, const std::string& args, bool rawPayload) {
  // Only the app's own page gets answers; anything else loaded into the view
  // (it should never be) is refused like a command outside the permissions.
  if (!isAppOrigin(page_->url())) {
    answer(id, Reply::failure("Command " + name + " not allowed by ACL"));
    return;
  }
  std::optional<Json> payload;
  if (!rawPayload) {
    payload = Json::parse(args, nullptr, false);
    if (payload->is_discarded()) payload = Json::object();
  }
  // Answers from task threads hop to the main thread; answers after the
  // window is gone are dropped.
  auto respond = [gate = gate_, id](Reply reply) {
    gate->post([id, reply = std::move(reply)](Bridge* bridge) { bridge->answer(id, reply); });
  };
  if (Plugins::handles(name)) {
    plugins_.call(name, std::move(payload), respond);
    return;
  }
  dispatcher_.dispatch(Call{name, std::move(payload)}, respond);
}

void Bridge::answer(int id, const Reply& reply) {
  switch (reply.kind) {
    case Reply::Kind::Value:
      Q_EMIT answered(id, int(AnswerKind::Json),
                    QString::fromStdString(reply.value.dump(-1, ' ', false, Json::error_handler_t::replace)));
      break;
    case Reply::Kind::Binary: {
      QByteArray bytes(reinterpret_cast<const char*>(reply.bytes.data()), qsizetype(reply.bytes.size()));
      Q_EMIT answered(id, int(AnswerKind::Binary), QString::fromLatin1(bytes.toBase64()));
      break;
    }
    case Reply::Kind::Failure:
      Q_EMIT answered(id, int(AnswerKind::Error), QString::fromStdString(reply.error));
      break;
  }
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
