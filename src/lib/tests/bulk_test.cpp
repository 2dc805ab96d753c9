// Large answers and arguments under one-time names: what is kept, for how
// long, and that the page gets exactly the answer and the command exactly the
// argument it would have had through the argument text.
#include <gtest/gtest.h>

#include <set>

#include "core/bulk.hpp"
#include "core/request.hpp"
#include "test_support/command_harness.hpp"

namespace corvessa {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when a test changes it. The function holds a pointer to this object, so
// the clock has to stay in place and outlive the store that uses it.
struct FakeClock {
  BulkStore::Clock::time_point now{};
  std::function<BulkStore::Clock::time_point()> fn() {
    return [this] { return now; };
  }
};

// Repeats 0 to 255, so 1000 bytes are three full rounds and then 0 to 231. Zero bytes and
// sequences that are not UTF-8 are thereby included.
std::string allByteValues(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 256);
  return s;
}

// Valid UTF-8 of exactly `n` bytes: a BOM first, then Vietnamese, Chinese and
// a four-byte character over and over, topped up with ASCII.
std::string nonAsciiText(std::size_t n) {
  // One round of the five pieces takes 28 bytes. The loop stops at the first piece that does not
  // fit: for 10 bytes the BOM takes 3, the next piece needs 9, and seven `a` fill the rest. No
  // character is cut, and the last piece holds characters that JSON must escape.
  const std::string pieces[] = {"\xEF\xBB\xBF", "Tướng ", "帥仕相", "\xF0\x9F\x80\x84", "\"\\\n"};
  std::string s;
  for (std::size_t i = 0; s.size() + pieces[i % 5].size() <= n; ++i) s += pieces[i % 5];
  while (s.size() < n) s += 'a';
  return s;
}

TEST(BulkStore, AnAnswerIsReadOnceUnderAnUnguessableName) {
  BulkStore store;
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) names.insert(store.offer(BulkBody::of(std::string("x"))));
  EXPECT_EQ(names.size(), 100u);
  for (const auto& name : names) EXPECT_EQ(name.size(), 32u) << "128 bits as hexadecimal digits";

  const std::string name = store.offer(BulkBody::of(allByteValues(1000)));
  auto first = store.take(name);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->view(), allByteValues(1000));
  EXPECT_FALSE(store.take(name)) << "a second read of one name";
  EXPECT_FALSE(store.take("")) << "no name";
  EXPECT_FALSE(store.take(std::string(32, '0'))) << "a made-up name";
}

TEST(BulkStore, NamesNotUsedInTimeAreDropped) {
  FakeClock clock;
  BulkStore store(30s, clock.fn());
  const std::string unread = store.offer(BulkBody::of(std::string("late")));
  // Three stages share the time limit: an unread answer, a name without a body and a body not yet
  // read by a call.
  const std::string reserved = store.reserveUpload(10);
  const std::string delivered = store.reserveUpload(4);
  ASSERT_TRUE(store.claimUpload(delivered));
  ASSERT_TRUE(store.deliverUpload(delivered, "body"));
  // At 29 seconds all three stay; at exactly 30 they go, so the limit itself counts as too late.
  clock.now += 29s;
  store.sweep();
  EXPECT_EQ(store.size(), 3u);
  clock.now += 1s;
  store.sweep();
  EXPECT_EQ(store.size(), 0u);
  EXPECT_FALSE(store.take(unread));
  EXPECT_FALSE(store.claimUpload(reserved));
  EXPECT_FALSE(store.takeUpload(delivered));
}

TEST(BulkStore, AnUploadNameServesOneBodyOfAtMostItsSize) {
  BulkStore store;
  const std::string name = store.reserveUpload(5);
  // The check passes for no value and for an empty one alike. The early read uses up the
  // reservation, so the claim after it fails.
  EXPECT_FALSE(store.takeUpload(name).value_or("").size()) << "named before its body: spent, nothing";
  EXPECT_FALSE(store.claimUpload(name));

  const std::string big = store.reserveUpload(5);
  ASSERT_EQ(store.claimUpload(big), 5u);
  // Six bytes do not fit the five reserved, even though the claim went well.
  EXPECT_FALSE(store.deliverUpload(big, "123456")) << "larger than announced";

  const std::string twice = store.reserveUpload(5);
  ASSERT_TRUE(store.claimUpload(twice));
  EXPECT_FALSE(store.claimUpload(twice)) << "a second post under one name";
  // The second claim spoils the name for the first as well, so even a body that fits is refused.
  EXPECT_FALSE(store.deliverUpload(twice, "12"));

  const std::string ok = store.reserveUpload(5);
  ASSERT_TRUE(store.claimUpload(ok));
  ASSERT_TRUE(store.deliverUpload(ok, "1234"));
  EXPECT_EQ(store.takeUpload(ok), "1234");
  EXPECT_FALSE(store.takeUpload(ok)) << "named by a second call";
  (void)store.takeUpload(big);
  EXPECT_EQ(store.size(), 0u);
}

// Sizes on both sides of the threshold: below it the answer goes through the
// channel, from it on under a name, and the bytes read back are the same.
TEST(EncodeAnswer, LargeBodiesGoUnderANameByteForByte) {
  const std::size_t t = 1000;
  struct Case {
    std::size_t size;
    bool bulk;
  };
  // 999 bytes stay in the channel and 1000 already go under a name. For a text the plain bytes
  // count: the 999-byte text would take 1106 bytes once quoted and escaped, and is still below the
  // threshold.
  const Case sizes[] = {{0, false}, {t - 1, false}, {t, true}, {t + 1, true}, {5 * t, true}};
  for (const Case& c : sizes) {
    BulkStore store;
    // Binary: all 256 byte values.
    const std::string raw = allByteValues(c.size);
    auto bin = encodeAnswer(Reply::binary(Bytes(raw.begin(), raw.end())), store, t);
    if (c.bulk) {
      ASSERT_EQ(bin.kind, AnswerKind::Bulk) << c.size;
      Json handle = Json::parse(bin.text);
      EXPECT_EQ(handle["type"], "bytes");
      // The taken body is a temporary that lives to the end of this statement, so its view is
      // compared right here and not stored.
      EXPECT_EQ(store.take(handle["name"].get<std::string>())->view(), raw) << c.size;
    } else {
      ASSERT_EQ(bin.kind, AnswerKind::Binary) << c.size;
      EXPECT_EQ(std::string(bin.bytes.begin(), bin.bytes.end()), raw);
    }
    // Text: its own UTF-8 bytes, nothing quoted.
    const std::string text = nonAsciiText(c.size);
    auto txt = encodeAnswer(Reply::ok(Json(text)), store, t);
    if (c.bulk) {
      ASSERT_EQ(txt.kind, AnswerKind::Bulk) << c.size;
      Json handle = Json::parse(txt.text);
      EXPECT_EQ(handle["type"], "text");
      EXPECT_EQ(store.take(handle["name"].get<std::string>())->view(), text) << c.size;
    } else {
      ASSERT_EQ(txt.kind, AnswerKind::Json) << c.size;
      EXPECT_EQ(Json::parse(txt.text), Json(text));
    }
    // Zero either way: small answers were not stored and large ones have been taken.
    EXPECT_EQ(store.size(), 0u);
  }
}

TEST(EncodeAnswer, OtherValuesGoByTheSizeOfTheirTextAndErrorsStayErrors) {
  BulkStore store;
  Json list = Json::array();
  for (int i = 0; i < 400; ++i) list.push_back("key-" + std::to_string(i));
  const std::string listText = list.dump();
  // The threshold equals the length of the text, 3891 bytes, so the list goes under a name; one
  // byte more below keeps it in the channel.
  auto large = encodeAnswer(Reply::ok(list), store, listText.size());
  ASSERT_EQ(large.kind, AnswerKind::Bulk);
  Json handle = Json::parse(large.text);
  EXPECT_EQ(handle["type"], "json");
  EXPECT_EQ(Json::parse(store.take(handle["name"].get<std::string>())->view()), list);

  auto small = encodeAnswer(Reply::ok(list), store, listText.size() + 1);
  EXPECT_EQ(small.kind, AnswerKind::Json);
  EXPECT_EQ(small.text, listText);

  // An error is never kept, however long its text.
  auto error = encodeAnswer(Reply::failure(std::string(5000, 'e')), store, 10);
  EXPECT_EQ(error.kind, AnswerKind::Error);
  EXPECT_EQ(error.text, std::string(5000, 'e'));
  EXPECT_EQ(store.size(), 0u);
}

// A call whose large arguments were uploaded reads them as if they stood in
// the argument text: same values, same errors.
class BulkArgumentsTest : public ::testing::Test {
 protected:
  // Goes through the upload steps in their required order: reserve, claim, deliver. The entry then
  // waits until a request naming it takes it.
  std::string upload(const std::string& body) {
    const std::string name = store.reserveUpload(body.size());
    EXPECT_TRUE(store.claimUpload(name));
    EXPECT_TRUE(store.deliverUpload(name, body));
    return name;
  }
  // The arguments travel as a string holding JSON inside the outer array. `bulk` maps an
  // argument's key to a pair of upload name and kind.
  DecodedRequest request(const std::string& args, const Json& bulk) {
    return decodeRequest(Json::array({7, "echo", args, false, bulk}).dump(), &store);
  }
  // Decoding has to yield a call even for bad uploads, so that their errors come back as the
  // call's answer. The call is moved out, so a request runs once.
  Reply run(DecodedRequest r) {
    EXPECT_TRUE(r.call) << r.error;
    return harness.dispatch(std::move(*r.call));
  }

  BulkStore store;
  testing::CommandHarness harness{[](CommandTable& table) {
    table.add("echo", Runs::Inline, [](Args& args, const Context&) {
      // The order of the reads decides which error is reported, and the failure check has to come
      // after the last of them, before the values are used.
      auto key = args.text("key");
      auto value = args.text("value");
      auto note = args.optionalText("note");
      if (args.failed()) return args.failure();
      return Reply::ok(Json{{"key", key}, {"value", value}, {"note", note.value_or("-")}});
    });
    table.add("bytes", Runs::Task, [](Args& args, const Context&) {
      auto bytes = args.bytes("bytes");
      if (args.failed()) return args.failure();
      return Reply::binary(std::move(bytes));
    });
  }};
};

TEST_F(BulkArgumentsTest, UploadedTextAndBytesArriveExactly) {
  const std::string text = nonAsciiText(70000);
  // The outer braces become a JSON object, since their pair starts with a string; the inner two
  // strings stay an array.
  auto r = run(request(R"({"key":"k","note":"small"})", {{"value", {upload(text), "text"}}}));
  ASSERT_FALSE(r.failed()) << r.error;
  EXPECT_EQ(r.value["value"], text);
  EXPECT_EQ(r.value["key"], "k");
  EXPECT_EQ(r.value["note"], "small");

  const std::string raw = allByteValues(70000);
  auto b = decodeRequest(Json::array({8, "bytes", "{}", false, {{"bytes", {upload(raw), "bytes"}}}}).dump(), &store);
  auto bytes = run(std::move(b));
  ASSERT_FALSE(bytes.failed()) << bytes.error;
  EXPECT_EQ(std::string(bytes.bytes.begin(), bytes.bytes.end()), raw);
  EXPECT_EQ(store.size(), 0u) << "every upload taken by its call";
}

TEST_F(BulkArgumentsTest, WrongOrMissingUploadsAreArgumentErrors) {
  struct Case {
    const char* what;
    std::string args;
    Json bulk;
    std::string error;
  };
  // Taken once here, so its row meets a name that was valid before.
  const std::string spent = upload("x");
  (void)store.takeUpload(spent);
  // All uploads happen while this table is built, before the first call, so the zero size after
  // the loop covers the rows together.
  const Case cases[] = {
      {"bytes where a text is read",
       R"({"key":"k"})",
       {{"value", {upload("ab"), "bytes"}}},
       "invalid args `value` for command `echo`: invalid type: sequence, expected a string"},
      {"not UTF-8",
       R"({"key":"k"})",
       {{"value", {upload("\xC3\x28"), "text"}}},
       "invalid args `value` for command `echo`: invalid value: bytes that are not UTF-8, expected a string"},
      {"a name already used",
       R"({"key":"k"})",
       {{"value", {spent, "text"}}},
       "invalid args for command `echo`: the upload of `value` was not received"},
      {"a name never given",
       R"({"key":"k"})",
       {{"value", {std::string(32, 'f'), "text"}}},
       "invalid args for command `echo`: the upload of `value` was not received"},
      {"the earlier key still fails first",
       R"({})",
       {{"value", {upload("v"), "text"}}},
       "invalid args `key` for command `echo`: command echo missing required key key"},
  };
  for (const Case& c : cases) {
    auto r = run(request(c.args, c.bulk));
    EXPECT_EQ(r.failed() ? r.error : "(ok)", c.error) << c.what;
  }
  EXPECT_EQ(store.size(), 0u) << "uploads of refused calls are not kept";

  // One missing upload among two: the other is taken too, not left behind.
  auto r = run(request(R"({"key":"k"})", {{"value", {upload("v"), "text"}}, {"note", {"nope", "text"}}}));
  EXPECT_TRUE(r.failed());
  EXPECT_EQ(store.size(), 0u);
}

TEST(BulkUploadCommand, HandsOutANameOnTheLoopbackOrigin) {
  testing::CommandHarness harness(registerBulkCommands);
  // The context has no store yet; the harness passes it again with each call, so setting it below
  // takes effect at once.
  EXPECT_EQ(harness.call("bulk_upload", Json{{"size", 10}}).error, "uploads are not available");
  BulkStore store;
  harness.context.bulk = &store;
  harness.context.uploadOrigin = "http://127.0.0.1:4000";
  auto ok = harness.call("bulk_upload", Json{{"size", 10}});
  ASSERT_FALSE(ok.failed()) << ok.error;
  const std::string url = ok.value.get<std::string>();
  ASSERT_EQ(url.rfind("http://127.0.0.1:4000/", 0), 0u) << url;
  // The last part of the address is the name, and claiming it gives back the announced size.
  EXPECT_EQ(store.claimUpload(url.substr(url.rfind('/') + 1)), 10u);
  // One byte over the limit is refused as too large, while -1 below already fails as an argument.
  EXPECT_EQ(harness.call("bulk_upload", Json{{"size", kMaxUploadBytes + 1}}).error, "upload too large");
  EXPECT_EQ(harness.call("bulk_upload", Json{{"size", -1}}).error,
            "invalid args `size` for command `bulk_upload`: invalid value: integer `-1`, expected u64");
}

}  // namespace
}  // namespace corvessa
