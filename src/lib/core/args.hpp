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

// An argument that came as a body of its own rather than inside the argument
// text: a string's UTF-8 bytes, or a byte array.
struct BulkArgument {
  std::string body;
  bool bytes = false;
};
using BulkArguments = std::map<std::string, BulkArgument, std::less<>>;

class Args {
 public:
  // `payload` is the argument object, or nullopt when the call carried a raw
  // binary body instead of an object. A key in `bulk` is read from there, as
  // if its value stood in the object.
  Args(std::string command, std::optional<Json> payload, BulkArguments bulk = {});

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
  // The body of a bulk argument under `key`, when there is one of the kind
  // wanted; one of the other kind fails as the same value inside the object would.
  std::optional<std::string> takeBulk(std::string_view key, bool bytes, std::string_view expected);
  void fail(std::string_view key, const std::string& detail);

  std::string command_;
  std::optional<Json> payload_;
  std::optional<std::string> error_;
  BulkArguments bulk_;
};

// True for well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool validUtf8(std::string_view s);

// How a JSON value is described in type errors: "integer `5`", "string \"a\"".
std::string describeJsonValue(const Json& v);

}  // namespace corvessa
