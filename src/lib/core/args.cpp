/*
 * Turns the page's JSON arguments, plus bodies sent outside that JSON, into typed C++ values, and
 * words the error for a value that does not fit. The text and byte readers first ask takeBulk for
 * a separate body and fall back to lookup in the object; the number and map readers go straight to
 * lookup. Both helpers stop once error_ is set, which preserves the first error and makes later
 * reads return empty values. An empty result therefore means something only after failed() has
 * been checked.
 */
#include "args.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace corvessa {
namespace {

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[12];
          std::snprintf(buf, sizeof buf, "\\u{%x}", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string floatText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  // Plain decimal notation with the fewest digits that read back to the same
  // number, and always a decimal point, so 1e3 shows as 1000.0.
  std::string buf(512, '\0');
  // For 0.1, precision 0 gives "0", which reads back wrong, and precision 1 gives "0.1", which
  // ends the loop. The tiniest doubles need over 300 places, hence the high limit; the largest
  // have 309 digits before the point but match at precision 0, so 512 characters hold either.
  for (int precision = 0; precision <= 340; ++precision) {
    int n = std::snprintf(buf.data(), buf.size(), "%.*f", precision, d);
    if (n > 0 && std::strtod(buf.c_str(), nullptr) == d) {
      buf.resize(static_cast<std::size_t>(n));
      break;
    }
  }
  buf.resize(std::strlen(buf.c_str()));
  if (buf.find('.') == std::string::npos) buf += ".0";
  return buf;
}

std::string invalidType(const Json& v, std::string_view expected) {
  return "invalid type: " + describeJsonValue(v) + ", expected " + std::string(expected);
}

std::string invalidValue(const Json& v, std::string_view expected) {
  return "invalid value: " + describeJsonValue(v) + ", expected " + std::string(expected);
}

// Converts a JSON number to an unsigned integer no larger than `max`.
// Returns the error detail on failure.
std::optional<std::string> toUnsigned(const Json& v, std::uint64_t max, std::string_view name, std::uint64_t& out) {
  // Unsigned is tested first because is_number_integer is true for unsigned values too, and one
  // above the int64 range would turn negative if read as signed. With max 255, both 256 and -1 are
  // invalid values, while 5.0 is an invalid type although it is whole.
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    if (out > max) return invalidValue(v, name);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    if (i < 0 || static_cast<std::uint64_t>(i) > max) return invalidValue(v, name);
    out = static_cast<std::uint64_t>(i);
    return std::nullopt;
  }
  return invalidType(v, name);
}

}  // namespace

std::string describeJsonValue(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float: return "floating point `" + floatText(v.get<double>()) + "`";
    case Json::value_t::string: return "string " + quoted(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::binary: return "byte array";
    case Json::value_t::object: return "map";
    case Json::value_t::discarded: break;
  }
  return "unknown";
}

Args::Args(std::string command, std::optional<Json> payload, BulkArguments bulk)
    : command_(std::move(command)), payload_(std::move(payload)), bulk_(std::move(bulk)) {}

// Nullopt sends the caller on to lookup, which also words the error for a raw payload. After a
// failure the result is an empty string instead, so callers that must tell the two apart check
// failed().
std::optional<std::string> Args::takeBulk(std::string_view key, bool bytes, std::string_view expected) {
  if (failed() || !payload_) return std::nullopt;
  auto it = bulk_.find(key);
  if (it == bulk_.end()) return std::nullopt;
  // The body is moved out before erase invalidates the iterator. Each bulk argument can be read
  // once; a second read of the key looks in the object.
  BulkArgument arg = std::move(it->second);
  bulk_.erase(it);
  if (arg.bytes != bytes) {
    fail(key, "invalid type: " + (arg.bytes ? std::string("sequence") : describeJsonValue(Json(std::move(arg.body)))) +
                  ", expected " + std::string(expected));
    return std::string();
  }
  if (!bytes && !validUtf8(arg.body)) {
    // The argument text could not carry such a string either.
    fail(key, "invalid value: bytes that are not UTF-8, expected " + std::string(expected));
    return std::string();
  }
  return std::move(arg.body);
}

void Args::fail(std::string_view key, const std::string& detail) {
  error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + detail;
}

// The returned pointer refers into payload_, so it must not outlive this object. A JSON null
// counts as found, and a payload that is not an object behaves as if it had no keys.
const Json* Args::lookup(std::string_view key, bool optional) {
  if (failed()) return nullptr;
  if (!payload_) {
    fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
    return nullptr;
  }
  const Json* found = nullptr;
  if (payload_->is_object()) {
    auto it = payload_->find(key);
    if (it != payload_->end()) found = &*it;
  }
  if (!found && !optional) fail(key, "command " + command_ + " missing required key " + std::string(key));
  return found;
}

std::string Args::text(std::string_view key) {
  if (auto body = takeBulk(key, false, "a string")) return std::move(*body);
  const Json* v = lookup(key, false);
  if (!v) return {};
  if (!v->is_string()) {
    fail(key, invalidType(*v, "a string"));
    return {};
  }
  return v->get<std::string>();
}

std::uint64_t Args::u64(std::string_view key) {
  const Json* v = lookup(key, false);
  if (!v) return 0;
  std::uint64_t out = 0;
  if (auto err = toUnsigned(*v, std::numeric_limits<std::uint64_t>::max(), "u64", out)) {
    fail(key, *err);
    return 0;
  }
  return out;
}

std::optional<std::string> Args::optionalText(std::string_view key) {
  if (auto body = takeBulk(key, false, "a string")) {
    // A failed takeBulk still yields an engaged empty string, which would otherwise pass for a
    // real value.
    if (failed()) return std::nullopt;
    return body;
  }
  const Json* v = lookup(key, true);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_string()) {
    fail(key, invalidType(*v, "a string"));
    return std::nullopt;
  }
  return v->get<std::string>();
}

// Absent and null both give nullopt without an error. A single value that is not a string fails
// the whole map, and the error names the outer key, not the entry.
std::optional<std::map<std::string, std::string>> Args::optionalMap(std::string_view key) {
  const Json* v = lookup(key, true);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_object()) {
    fail(key, invalidType(*v, "a map"));
    return std::nullopt;
  }
  std::map<std::string, std::string> out;
  for (auto it = v->begin(); it != v->end(); ++it) {
    if (!it.value().is_string()) {
      fail(key, invalidType(it.value(), "a string"));
      return std::nullopt;
    }
    out.emplace(it.key(), it.value().get<std::string>());
  }
  return out;
}

Bytes Args::bytes(std::string_view key) {
  if (auto body = takeBulk(key, true, "a sequence")) return Bytes(body->begin(), body->end());
  const Json* v = lookup(key, false);
  if (!v) return {};
  if (!v->is_array()) {
    fail(key, invalidType(*v, "a sequence"));
    return {};
  }
  Bytes out;
  out.reserve(v->size());
  for (const Json& element : *v) {
    std::uint64_t b = 0;
    // One bad element discards the whole array: [1, 256] fails with "invalid value: integer `256`,
    // expected u8".
    if (auto err = toUnsigned(element, 255, "u8", b)) {
      fail(key, *err);
      return {};
    }
    out.push_back(static_cast<std::uint8_t>(b));
  }
  return out;
}

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len;
    unsigned long cp;
    // The lead byte gives the sequence length and the top bits of the code point; each following
    // byte adds six more. E2 82 AC starts with 2, becomes 0x82 and ends as 0x20AC. A stray
    // continuation byte such as 0x80 matches no pattern.
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    if (i + len > s.size()) return false;
    for (int k = 1; k < len; ++k) {
      unsigned char cc = s[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The bit patterns alone would admit C0 80, a two-byte spelling of 0, and ED A0 80, the
    // surrogate 0xD800.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += len;
  }
  return true;
}

}  // namespace corvessa
