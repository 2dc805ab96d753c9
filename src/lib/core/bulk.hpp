#pragma once
// Large answers and arguments cross between host and page outside the
// channel's text messages, which would carry them as escaped or base64 text
// copied several times over. A large answer is kept here under a one-time
// name and the call is answered with that name; the page reads the body once
// from the app scheme. A large argument is sent the other way: the page asks
// for an upload name, posts the body to the host's loopback endpoint, and the
// call names it. Names carry 128 random bits, are good for one use and expire
// when they are not used soon. Nothing is kept on disk.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "command_table.hpp"
#include "reply.hpp"

namespace corvessa {

// How the page turns a body it read back into the answer.
enum class BulkType { Bytes, Text, Json };

// A body held without copying whatever owns its bytes.
class BulkBody {
 public:
  BulkBody() = default;
  static BulkBody of(std::string text);
  static BulkBody of(Bytes bytes);

  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }
  // Texts (and JSON texts) are served as UTF-8 text, bytes as they are.
  BulkType type = BulkType::Bytes;

 private:
  std::shared_ptr<const void> owner_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// 32 hexadecimal digits from the system's random source.
std::string randomName();

class BulkStore {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLifetime{30};

  explicit BulkStore(
      std::chrono::milliseconds lifetime = kLifetime,
      std::function<Clock::time_point()> now = [] { return Clock::now(); });

  // Answers: the name the page reads `body` under, once.
  std::string offer(BulkBody body);
  std::optional<BulkBody> take(std::string_view name);

  // Arguments: a name for one upload of at most `size` bytes.
  std::string reserveUpload(std::uint64_t size);
  // The most bytes announced for `name` when it waits for its body; the name
  // is used up by this, whatever comes of the upload.
  std::optional<std::uint64_t> claimUpload(std::string_view name);
  // The body of a claimed upload, for the call that names it; false when the
  // name has expired meanwhile or the body is larger than announced.
  bool deliverUpload(std::string_view name, std::string body);
  std::optional<std::string> takeUpload(std::string_view name);

  // Drops what was not used in time.
  void sweep();
  // Names still held (offered, reserved, claimed or delivered).
  std::size_t size() const;

 private:
  struct Upload {
    std::uint64_t size = 0;
    bool claimed = false;
    std::optional<std::string> body;
    Clock::time_point expires;
  };
  struct Offer {
    BulkBody body;
    Clock::time_point expires;
  };
  void sweepLocked(Clock::time_point now);

  std::chrono::milliseconds lifetime_;
  std::function<Clock::time_point()> now_;
  mutable std::mutex mutex_;
  std::map<std::string, Offer, std::less<>> offers_;
  std::map<std::string, Upload, std::less<>> uploads_;
};

// What the bridge sends for one answer.
enum class AnswerKind { Json = 0, Binary = 1, Error = 2, Bulk = 3 };

struct WireAnswer {
  AnswerKind kind = AnswerKind::Json;
  // Json: the value's text. Error: the error text. Bulk: {"name","type"}.
  std::string text;
  Bytes bytes;  // Binary: the body, sent as base64 by the channel
};

// The largest body one upload may carry: above the largest value the page
// keeps (a personal book's parts) with room to spare.
inline constexpr std::uint64_t kMaxUploadBytes = 512ull * 1024 * 1024;

// Answers below this size go through the channel itself: the extra read of a
// bulk answer (about 5 ms) costs more than it saves there; at 256 KiB the two
// ways take the same time, and above it the bulk way wins by more and more.
// Measured with bench/bulk-bench.mjs (see the README).
inline constexpr std::size_t kBulkThreshold = 256 * 1024;

// Turns a reply into what the bridge sends. Bodies of at least `threshold`
// bytes (binary bodies, text values, and JSON values by their text) are
// offered to `store` and answered by name; everything else goes as it is.
WireAnswer encodeAnswer(Reply reply, BulkStore& store, std::size_t threshold = kBulkThreshold);

// `bulk_upload` {size}: the URL the page posts one argument's body to.
void registerBulkCommands(CommandTable& table);

}  // namespace corvessa
