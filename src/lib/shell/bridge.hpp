#pragma once
// The channel object the page's IPC script talks to. Calls arrive as
// (id, command, argument JSON); each is answered once through `answered`.
// Events go out through `event` to every listener on the page.
#include <QObject>
#include <memory>
#include <mutex>

#include "core/bulk.hpp"
#include "core/command_table.hpp"

class QWebEnginePage;

namespace corvessa {

class Plugins;

class Bridge;

// The way from any thread to the bridge on the main thread. Once closed (at
// quit), answers and events of tasks still running are dropped.
class BridgeGate {
 public:
  explicit BridgeGate(Bridge* bridge) : bridge_(bridge) {}
  // Runs `f(bridge)` on the main thread, unless the gate is closed.
  void post(std::function<void(Bridge*)> f);
  void close();

 private:
  std::mutex mutex_;
  Bridge* bridge_;
};

class Bridge : public QObject {
  Q_OBJECT
  // Calls arrive as writes of this property: the channel sends a property
  // write one way, while a method call also costs a response message back.
  // The text is a JSON array [id, command, argument JSON, raw payload].
  Q_PROPERTY(QString request READ request WRITE setRequest NOTIFY requestChanged)
  // Written once by each new document's IPC script, before its first call.
  Q_PROPERTY(QString document READ request WRITE setDocument NOTIFY requestChanged)

 public:
  // Large answers are kept in `bulk` for the page to read from the app
  // scheme, and the bodies of large arguments are taken from it.
  Bridge(QWebEnginePage* page, const Dispatcher& dispatcher, Plugins& plugins, BulkStore& bulk, QObject* parent);

  QString request() const { return {}; }
  void setRequest(const QString& request);
  void setDocument(const QString&) { Q_EMIT documentStarted(); }

  // Answers the call `id` once, from the dispatcher, a plugin or a refusal.
  void call(int id, Call call);

  const std::shared_ptr<BridgeGate>& gate() const { return gate_; }

 Q_SIGNALS:
  void requestChanged();  // never sent: the property only carries calls in
  void answered(int id, int kind, const QString& data);
  void event(const QString& name, const QString& payloadJson);
  // A new document of the page is talking to the host.
  void documentStarted();

 private:
  void answer(int id, Reply reply);

  QWebEnginePage* page_;
  const Dispatcher& dispatcher_;
  Plugins& plugins_;
  BulkStore& bulk_;
  std::size_t bulkThreshold_;
  std::shared_ptr<BridgeGate> gate_;
};

// Sends events through the bridge from any thread, in the order each thread
// sent them.
class BridgeEventSink : public EventSink {
 public:
  void attach(std::shared_ptr<BridgeGate> gate) {
    std::lock_guard lock(mutex_);
    gate_ = std::move(gate);
  }

 protected:
  void deliver(std::string_view name, std::string payloadJson) override;

 private:
  std::mutex mutex_;
  std::shared_ptr<BridgeGate> gate_;
};

}  // namespace corvessa
