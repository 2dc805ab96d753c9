#pragma once
// Events from the host to the page. Every listener of a name receives each
// event, in the order one sender sent them; nothing is kept for listeners
// that register later.
#include <concepts>
#include <string>
#include <string_view>

#include "reply.hpp"

namespace corvessa {

// Letters and digits of any script, "-", "/", ":" and "_".
bool validEventName(std::string_view name);

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Sends `payload` (serialised to JSON now) to every listener of `name`.
  // Safe to call from any thread. Refuses a malformed name.
  Status emit(std::string_view name, const Json& payload);
  // The same for a record whose keys keep their order.
  template <class T>
  requires std::same_as<T, nlohmann::ordered_json> Status emit(std::string_view name, const T& payload) {
    return emitText(name, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  }

 private:
  Status emitText(std::string_view name, std::string payloadJson);

 protected:
  virtual void deliver(std::string_view name, std::string payloadJson) = 0;
};

}  // namespace corvessa
