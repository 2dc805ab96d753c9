#pragma once
// What a command answers: a JSON value, a binary body or an error text.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.hpp"

namespace corvessa {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

struct Reply {
  enum class Kind { Value, Binary, Failure };

  Kind kind = Kind::Value;
  Json value;  // Kind::Value (null for a unit result)
  // Kind::Value whose record has a fixed key order: the text sent to the
  // page (`value` holds the same record, keys sorted).
  std::string valueText;
  Bytes bytes;        // Kind::Binary
  std::string error;  // Kind::Failure

  static Reply ok(Json v = nullptr) {
    Reply r;
    r.value = std::move(v);
    return r;
  }
  static Reply ordered(const nlohmann::ordered_json& v) {
    Reply r;
    r.valueText = v.dump(-1, ' ', false, Json::error_handler_t::replace);
    r.value = Json::parse(r.valueText);
    return r;
  }
  static Reply binary(Bytes b) {
    Reply r;
    r.kind = Kind::Binary;
    r.bytes = std::move(b);
    return r;
  }
  static Reply failure(std::string text) {
    Reply r;
    r.kind = Kind::Failure;
    r.error = std::move(text);
    return r;
  }

  template <class T>
  static Reply from(const Result<T>& r) {
    if (!r.ok()) return failure(r.error());
    if constexpr (std::is_same_v<T, Unit>) return ok();
    else return ok(Json(r.value()));
  }

  bool failed() const { return kind == Kind::Failure; }
};

}  // namespace corvessa
