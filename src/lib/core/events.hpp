#pragma once
// Events from the host to the page. Every listener of a name receives each
// event, in the order one sender sent them; nothing is kept for listeners
// that register later.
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

 protected:
  virtual void deliver(std::string_view name, std::string payloadJson) = 0;
};

}  // namespace corvessa
