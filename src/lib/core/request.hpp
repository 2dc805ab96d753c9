#pragma once
// The page's request text, decoded once for the bridge: the JSON array
// [id, command, argument text, raw payload] that the IPC script writes.
#include <optional>
#include <string>

#include "bulk.hpp"
#include "command_table.hpp"

namespace corvessa {

struct DecodedRequest {
  // The call id when one can be read, even from a request that is otherwise
  // broken, so the call can still be answered.
  std::optional<int> id;
  std::optional<Call> call;  // set when the request could be read
  std::string error;         // why not, when it could not
};

// A fifth element, when present, names the call's bulk arguments:
// {key: [upload name, "text" or "bytes"]}. Their bodies are taken from
// `uploads`; a name it does not hold leaves the call with an argument error.
DecodedRequest decodeRequest(const std::string& text, BulkStore* uploads = nullptr);

// The argument object of a call from its JSON text (nullopt args for a raw
// binary body). Text that is not a JSON object leaves `argsError` set.
Call decodeCall(std::string command, const std::string& argsText, bool rawPayload);

// The answer of a call whose argument text could not be read.
std::string argsErrorText(const std::string& command, const std::string& detail);

}  // namespace corvessa
