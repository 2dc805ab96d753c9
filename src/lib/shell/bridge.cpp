#include "bridge.hpp"

#include <QMetaObject>
#include <QWebEnginePage>

#include "plugins.hpp"
#include "scheme.hpp"

namespace corvessa {

Bridge::Bridge(QWebEnginePage* page, const Dispatcher& dispatcher, Plugins& plugins, QObject* parent)
    : QObject(parent), page_(page), dispatcher_(dispatcher), plugins_(plugins) {}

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
  QPointer<Bridge> self(this);
  auto respond = [self, id](Reply reply) {
    // Answers from task threads hop to the main thread; answers after the
    // window is gone are dropped.
    QMetaObject::invokeMethod(
        self.data(),
        [self, id, reply = std::move(reply)] {
          if (self) self->answer(id, reply);
        },
        Qt::QueuedConnection);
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
  QPointer<Bridge> bridge = bridge_;
  if (!bridge) return;
  QMetaObject::invokeMethod(
      bridge.data(),
      [bridge, name = QString::fromUtf8(name.data(), qsizetype(name.size())),
       payload = QString::fromStdString(payloadJson)] {
        if (bridge) Q_EMIT bridge->event(name, payload);
      },
      Qt::QueuedConnection);
}

}  // namespace corvessa
