/*
 * Carries either a value or an error text, and converts implicitly from both, so a function can
 * simply return whichever it has.
 */
#pragma once
// Errors travel as values: every failure the page can see is one text.
#include <string>
#include <utility>
#include <variant>

namespace corvessa {

struct Error {
  std::string text;
};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // Test ok() first: std::get throws std::bad_variant_access when the other alternative is held.
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(v_).text; }

 private:
  std::variant<T, Error> v_;
};

// Stands in for void, which a variant cannot hold.
struct Unit {};
using Status = Result<Unit>;
inline Status okStatus() { return Unit{}; }

}  // namespace corvessa
