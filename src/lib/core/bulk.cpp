/*
 * Keeps large bodies in memory under random one-time names, so that a message need carry only the
 * name. Outgoing bodies are offered and then taken once; incoming ones are reserved, claimed,
 * delivered and taken, in that order. One mutex guards both maps, and most operations first drop
 * what has expired. Command replies are encoded here as well, going inline when small and through
 * the store when they reach the threshold.
 */
#include "bulk.hpp"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

#include "context.hpp"

namespace corvessa {

BulkBody BulkBody::of(std::string text) {
  // The text is moved to its shared home before its address is taken. A short string keeps its
  // characters inside the object, so a pointer taken earlier would go stale.
  auto owner = std::make_shared<const std::string>(std::move(text));
  BulkBody b;
  b.data_ = owner->data();
  b.size_ = owner->size();
  b.owner_ = std::move(owner);
  return b;
}

BulkBody BulkBody::of(Bytes bytes) {
  auto owner = std::make_shared<const Bytes>(std::move(bytes));
  BulkBody b;
  b.data_ = reinterpret_cast<const char*>(owner->data());
  b.size_ = owner->size();
  b.owner_ = std::move(owner);
  return b;
}

std::string randomName() {
  unsigned char raw[16];
  std::size_t got = 0;
  while (got < sizeof raw) {
    // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // continues until all 16 are filled. They become 32 hex digits; 0xAF is written "af".
    ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without the system's random source no name can be trusted.
      throw std::runtime_error("no random source for a one-time name");
    }
    got += static_cast<std::size_t>(n);
  }
  static const char* digits = "0123456789abcdef";
  std::string name;
  name.reserve(32);
  for (unsigned char c : raw) {
    name += digits[c >> 4];
    name += digits[c & 15];
  }
  return name;
}

BulkStore::BulkStore(std::chrono::milliseconds lifetime, std::function<Clock::time_point()> now)
    : lifetime_(lifetime), now_(std::move(now)) {}

// One clock reading serves both the sweep and the new deadline. If randomName throws, the lock is
// released and nothing has been stored.
std::string BulkStore::offer(BulkBody body) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  sweepLocked(now);
  std::string name = randomName();
  offers_.emplace(name, Offer{std::move(body), now + lifetime_});
  return name;
}

std::optional<BulkBody> BulkStore::take(std::string_view name) {
  std::lock_guard lock(mutex_);
  sweepLocked(now_());
  auto it = offers_.find(name);
  if (it == offers_.end()) return std::nullopt;
  BulkBody body = std::move(it->second.body);
  offers_.erase(it);
  return body;
}

std::string BulkStore::reserveUpload(std::uint64_t size) {
  std::lock_guard lock(mutex_);
  const auto now = now_();
  sweepLocked(now);
  std::string name = randomName();
  uploads_.emplace(name, Upload{size, false, std::nullopt, now + lifetime_});
  return name;
}

// Returns the size announced at reservation, which deliverUpload later enforces as an upper limit.
// Claiming also exempts the upload from expiry until its body arrives.
std::optional<std::uint64_t> BulkStore::claimUpload(std::string_view name) {
  std::lock_guard lock(mutex_);
  sweepLocked(now_());
  auto it = uploads_.find(name);
  if (it == uploads_.end()) return std::nullopt;
  if (it->second.claimed) {
    // A second post under one name: the name is spent, and so is the first.
    uploads_.erase(it);
    return std::nullopt;
  }
  it->second.claimed = true;
  return it->second.size;
}

bool BulkStore::deliverUpload(std::string_view name, std::string body) {
  std::lock_guard lock(mutex_);
  auto it = uploads_.find(name);
  // Refuses an unknown or unclaimed name, a second body, and a body larger than announced; a
  // shorter one is accepted. A refusal leaves the entry as it was.
  if (it == uploads_.end() || !it->second.claimed || it->second.body || body.size() > it->second.size) return false;
  it->second.body = std::move(body);
  // The call that names it follows at once; the clock starts again so a
  // long upload does not expire just as it arrives.
  it->second.expires = now_() + lifetime_;
  return true;
}

std::optional<std::string> BulkStore::takeUpload(std::string_view name) {
  std::lock_guard lock(mutex_);
  sweepLocked(now_());
  auto it = uploads_.find(name);
  if (it == uploads_.end()) return std::nullopt;
  // Named before its body arrived, or named twice: either way the name is spent.
  std::optional<std::string> body = std::move(it->second.body);
  uploads_.erase(it);
  return body;
}

void BulkStore::sweep() {
  std::lock_guard lock(mutex_);
  sweepLocked(now_());
}

// May count expired entries that no sweep has removed yet.
std::size_t BulkStore::size() const {
  std::lock_guard lock(mutex_);
  return offers_.size() + uploads_.size();
}

// The caller must already hold mutex_. An entry is gone at its deadline, not just after it: with a
// lifetime of 1000 ms, one made at 0 is dropped by a sweep at 1000.
void BulkStore::sweepLocked(Clock::time_point now) {
  std::erase_if(offers_, [now](const auto& e) { return e.second.expires <= now; });
  // An upload still coming in keeps its name until it is whole.
  std::erase_if(uploads_,
                [now](const auto& e) { return e.second.expires <= now && !(e.second.claimed && !e.second.body); });
}

WireAnswer encodeAnswer(Reply reply, BulkStore& store, std::size_t threshold) {
  WireAnswer out;
  // Stores the body and answers with a small JSON object holding its name and type. The names
  // array is indexed by the enum's number, so its order must match BulkType.
  auto bulk = [&](BulkBody body, BulkType type) {
    static const char* names[] = {"bytes", "text", "json"};
    out.kind = AnswerKind::Bulk;
    body.type = type;
    out.text = Json{{"name", store.offer(std::move(body))}, {"type", names[int(type)]}}.dump();
  };
  switch (reply.kind) {
    case Reply::Kind::Failure:
      out.kind = AnswerKind::Error;
      out.text = std::move(reply.error);
      return out;
    case Reply::Kind::Binary:
      if (reply.bytes.size() >= threshold) {
        bulk(BulkBody::of(std::move(reply.bytes)), BulkType::Bytes);
      } else {
        out.kind = AnswerKind::Binary;
        out.bytes = std::move(reply.bytes);
      }
      return out;
    case Reply::Kind::Value:
      // A non-empty valueText is JSON already written out and takes precedence over value, so this
      // branch is for plain strings only.
      if (reply.valueText.empty() && reply.value.is_string()) {
        // A text goes by its own size; a large one as its bytes, with no
        // quoting to add or undo.
        auto& text = reply.value.get_ref<std::string&>();
        // The size is measured without quotes: ten characters stay inline at a threshold of 11,
        // although the JSON has twelve.
        if (text.size() >= threshold) {
          bulk(BulkBody::of(std::move(text)), BulkType::Text);
        } else {
          out.kind = AnswerKind::Json;
          // The replace handler puts U+FFFD in place of invalid UTF-8, where the default would
          // throw.
          out.text = reply.value.dump(-1, ' ', false, Json::error_handler_t::replace);
        }
        return out;
      }
      std::string text = !reply.valueText.empty() ? std::move(reply.valueText)
                                                  : reply.value.dump(-1, ' ', false, Json::error_handler_t::replace);
      if (text.size() >= threshold) {
        bulk(BulkBody::of(std::move(text)), BulkType::Json);
      } else {
        out.kind = AnswerKind::Json;
        out.text = std::move(text);
      }
      return out;
  }
  return out;
}

void registerBulkCommands(CommandTable& table) {
  // Quick: a name is made and kept, nothing more.
  table.add("bulk_upload", Runs::Inline, [](Args& args, const Context& ctx) {
    auto size = args.u64("size");
    // A failed read returns 0, which would otherwise reserve an empty upload.
    if (args.failed()) return args.failure();
    if (!ctx.bulk || ctx.uploadOrigin.empty()) return Reply::failure("uploads are not available");
    // The limit is checked before reserving because reserveUpload accepts any size; exactly
    // kMaxUploadBytes is allowed.
    if (size > kMaxUploadBytes) return Reply::failure("upload too large");
    return Reply::ok(ctx.uploadOrigin + "/" + ctx.bulk->reserveUpload(size));
  });
}

}  // namespace corvessa
