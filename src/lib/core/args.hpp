#pragma once
// Reads a command's arguments from the page's argument object.
//
// Reads happen in the order the command lists its arguments; the first one
// that fails is remembered and every later read is skipped, so a command
// reads all it needs and then checks failed() once:
//
//   auto key = args.text("key");
//   auto value = args.text("value");
//   if (args.failed()) return args.failure();
//
// The error texts are part of what the page relies on; keep them exact.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "reply.hpp"

namespace corvessa {

class Args {
 public:
  // `payload` is the argument object, or nullopt when the call carried a raw
  // binary body instead of an object.
  Args(std::string command, std::optional<Json> payload);

  std::string text(std::string_view key);
  std::uint64_t u64(std::string_view key);
  std::optional<std::string> optionalText(std::string_view key);
  std::optional<std::map<std::string, std::string>> optionalMap(std::string_view key);
  Bytes bytes(std::string_view key);

  bool failed() const { return error_.has_value(); }
  Reply failure() const { return Reply::failure(*error_); }
  const std::string& command() const { return command_; }

 private:
  // The value under `key`; nullptr when absent. Records the error for a
  // missing required key or a raw payload and returns nullptr then too.
  const Json* lookup(std::string_view key, bool optional);
  void fail(std::string_view key, const std::string& detail);

  std::string command_;
  std::optional<Json> payload_;
  std::optional<std::string> error_;
};

// How a JSON value is described in type errors: "integer `5`", "string \"a\"".
std::string describeJsonValue(const Json& v);

}  // namespace corvessa
