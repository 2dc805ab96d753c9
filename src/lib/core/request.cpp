/*
 * Decodes the page's request text in two steps: the outer array first, then the argument object,
 * which is itself JSON text inside a string of that array. A broken outer array leaves `call`
 * empty and sets `error`; bad arguments or absent uploads still yield a call, with `argsError` set
 * for the dispatcher to answer. Uploads are fetched last and used up even when the arguments were
 * unreadable.
 */
#include "request.hpp"

#include <cctype>
#include <climits>

namespace corvessa {
namespace {

// nlohmann's messages start with "[json.exception.parse_error.101] ": the
// page needs only the part after it.
std::string parseErrorText(const std::string& what) {
  auto end = what.find("] ");
  return what.rfind("[json.exception.", 0) == 0 && end != std::string::npos ? what.substr(end + 2) : what;
}

Json parseJson(const std::string& text, std::string& error) {
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    error = parseErrorText(e.what());
    // A discarded value marks the failure, since null would be a valid result for the text "null".
    return Json(Json::value_t::discarded);
  }
}

// The id at the front of a request text that did not parse as a whole
// ("[12,..."): enough to answer the call.
std::optional<int> leadingId(const std::string& text) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  skipBlanks();
  if (i >= text.size() || text[i] != '[') return std::nullopt;
  ++i;
  skipBlanks();
  bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  long long value = 0;
  std::size_t digits = 0;
  // Eleven digits are more than an int needs and cannot overflow `value`. In a longer number the
  // next character is a digit, not a comma, so it is rejected below.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 11) {
    value = value * 10 + (text[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  skipBlanks();
  // The comma proves the number is complete: a text cut off at "[12" might have begun the id 123.
  if (i >= text.size() || text[i] != ',') return std::nullopt;
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

std::string argsErrorText(const std::string& command, const std::string& detail) {
  return "invalid args for command `" + command + "`: " + detail;
}

Call decodeCall(std::string command, const std::string& argsText, bool rawPayload) {
  Call call{std::move(command), std::nullopt, std::nullopt};
  // A raw body leaves both `args` and `argsError` empty, and the argument text is not parsed.
  if (rawPayload) return call;
  std::string error;
  Json args = parseJson(argsText, error);
  if (args.is_discarded()) {
    call.argsError = "the argument text is not valid JSON: " + error;
  } else if (!args.is_object()) {
    call.argsError = "the argument text is not a JSON object but a " + describeJsonValue(args);
  } else {
    call.args = std::move(args);
  }
  return call;
}

namespace {

// Takes every named upload, also after one is missing, so none stays behind.
void takeBulkArguments(Call& call, const Json& names, BulkStore* uploads) {
  if (!names.is_object()) {
    call.argsError = "the bulk arguments are not a JSON object but a " + describeJsonValue(names);
    return;
  }
  for (auto it = names.begin(); it != names.end(); ++it) {
    const Json& entry = it.value();
    std::optional<std::string> body;
    // Without a store, or with a malformed entry, `body` stays empty and the key is reported as
    // not received.
    if (entry.is_array() && entry.size() == 2 && entry[0].is_string() && entry[1].is_string() && uploads) {
      body = uploads->takeUpload(entry[0].get_ref<const std::string&>());
    }
    if (!body) {
      // The first error is kept, including one decodeCall has already set.
      if (!call.argsError) call.argsError = "the upload of `" + it.key() + "` was not received";
      continue;
    }
    // A body exists only if the entry passed the shape check above, so entry[1] is known to be a
    // string here.
    call.bulk[it.key()] = BulkArgument{std::move(*body), entry[1].get_ref<const std::string&>() == "bytes"};
  }
  // A call that will be refused carries no bodies along, not even those that did arrive.
  if (call.argsError) call.bulk.clear();
}

}  // namespace

DecodedRequest decodeRequest(const std::string& text, BulkStore* uploads) {
  DecodedRequest out;
  std::string error;
  Json r = parseJson(text, error);
  if (r.is_discarded()) {
    out.id = leadingId(text);
    out.error = "invalid request: the request text is not valid JSON: " + error;
    return out;
  }
  // The array and size tests come first because the element tests index into `r`.
  if (!r.is_array() || (r.size() != 4 && r.size() != 5) || !r[0].is_number_integer() || !r[1].is_string() ||
      !r[2].is_string() || !r[3].is_boolean()) {
    if (r.is_array() && !r.empty() && r[0].is_number_integer()) {
      auto id = r[0].get<std::int64_t>();
      if (id >= INT_MIN && id <= INT_MAX) out.id = static_cast<int>(id);
    }
    out.error = "invalid request: expected [id, command, argument text, raw payload]";
    return out;
  }
  // Read as 64 bits so that an id such as 3000000000 is refused instead of being narrowed to a
  // different int.
  auto id = r[0].get<std::int64_t>();
  if (id < INT_MIN || id > INT_MAX) {
    out.error = "invalid request: the call id is out of range";
    return out;
  }
  out.id = static_cast<int>(id);
  out.call = decodeCall(r[1].get<std::string>(), r[2].get<std::string>(), r[3].get<bool>());
  // A null fifth element counts as no bulk arguments.
  if (r.size() == 5 && !r[4].is_null()) {
    takeBulkArguments(*out.call, r[4], uploads);
  }
  return out;
}

}  // namespace corvessa
