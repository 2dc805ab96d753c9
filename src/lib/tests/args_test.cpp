/*
 * Checks that typed argument readers accept the right JSON values and refuse others with exact
 * error texts. A table of cases drives one parameterized test: each row is parsed, read once
 * through the reader its kind selects, and judged by the failure the Args object keeps. Separate
 * tests cover decoded values, which the table does not compare, the rule that the first failure
 * wins, and the wording of floats.
 */
#include <gtest/gtest.h>

#include "core/args.hpp"

namespace corvessa {
namespace {

using Kind = std::string;  // which reader: "text", "u64", "optText", "optMap", "bytes"

// Null and empty differ here: null arguments mean a call without any JSON, while `{}` is a JSON
// call whose keys are all missing.
struct Case {
  const char* name;
  Kind kind;
  const char* argsJson;  // nullptr: the call carried a raw binary body
  const char* error;     // nullptr: accepted
};

// Each value is turned into text so that all readers share one return type. After a refused read
// the text means nothing and the caller looks at the failure instead. A kind that matches no
// branch falls through to the byte reader.
std::string readOne(Args& a, const Kind& kind) {
  if (kind == "text") return a.text("v");
  if (kind == "u64") return std::to_string(a.u64("v"));
  if (kind == "optText") return a.optionalText("v").value_or("<none>");
  if (kind == "optMap") {
    auto m = a.optionalMap("v");
    if (!m) return "<none>";
    std::string s;
    for (auto& [k, v] : *m) s += k + "=" + v + ";";
    return s;
  }
  auto b = a.bytes("v");
  std::string s;
  for (auto x : b) s += std::to_string(x) + ",";
  return s;
}

// In this table `invalid type` marks a value of the wrong JSON kind and `invalid value` an integer
// outside the range. So -1 read as u64 is an invalid value, 2.0 is an invalid type although it is
// whole, and 256 in a byte list is one past the largest u8. An absent key or a null is accepted by
// the optional readers alone, but a raw body is refused even for optional text.
const Case kCases[] = {
    // text
    {"text ok", "text", R"({"v":"héllo"})", nullptr},
    {"text missing", "text", R"({})", "invalid args `v` for command `cmd`: command cmd missing required key v"},
    {"text null", "text", R"({"v":null})", "invalid args `v` for command `cmd`: invalid type: null, expected a string"},
    {"text integer", "text", R"({"v":5})",
     "invalid args `v` for command `cmd`: invalid type: integer `5`, expected a string"},
    {"text negative", "text", R"({"v":-3})",
     "invalid args `v` for command `cmd`: invalid type: integer `-3`, expected a string"},
    {"text float", "text", R"({"v":1.5})",
     "invalid args `v` for command `cmd`: invalid type: floating point `1.5`, expected a string"},
    {"text bool", "text", R"({"v":true})",
     "invalid args `v` for command `cmd`: invalid type: boolean `true`, expected a string"},
    {"text array", "text", R"({"v":[1]})",
     "invalid args `v` for command `cmd`: invalid type: sequence, expected a string"},
    {"text object", "text", R"({"v":{}})", "invalid args `v` for command `cmd`: invalid type: map, expected a string"},
    {"text raw payload", "text", nullptr,
     "invalid args `v` for command `cmd`: command cmd expected a value for key v but the IPC call used a bytes "
     "payload"},
    {"text extra keys ignored", "text", R"({"v":"a","other":1,"app":2,"state":3})", nullptr},
    // u64
    {"u64 zero", "u64", R"({"v":0})", nullptr},
    {"u64 max", "u64", R"({"v":18446744073709551615})", nullptr},
    {"u64 minus one", "u64", R"({"v":-1})",
     "invalid args `v` for command `cmd`: invalid value: integer `-1`, expected u64"},
    {"u64 fraction", "u64", R"({"v":1.5})",
     "invalid args `v` for command `cmd`: invalid type: floating point `1.5`, expected u64"},
    {"u64 whole float", "u64", R"({"v":2.0})",
     "invalid args `v` for command `cmd`: invalid type: floating point `2.0`, expected u64"},
    {"u64 string", "u64", R"({"v":"7"})",
     "invalid args `v` for command `cmd`: invalid type: string \"7\", expected u64"},
    {"u64 null", "u64", R"({"v":null})", "invalid args `v` for command `cmd`: invalid type: null, expected u64"},
    {"u64 missing", "u64", R"({})", "invalid args `v` for command `cmd`: command cmd missing required key v"},
    // optional text
    {"optional text absent", "optText", R"({})", nullptr},
    {"optional text null", "optText", R"({"v":null})", nullptr},
    {"optional text number", "optText", R"({"v":5})",
     "invalid args `v` for command `cmd`: invalid type: integer `5`, expected a string"},
    {"optional text raw payload", "optText", nullptr,
     "invalid args `v` for command `cmd`: command cmd expected a value for key v but the IPC call used a bytes "
     "payload"},
    // optional map
    {"optional map ok", "optMap", R"({"v":{"a":"1"}})", nullptr},
    {"optional map absent", "optMap", R"({})", nullptr},
    {"optional map null", "optMap", R"({"v":null})", nullptr},
    {"optional map string", "optMap", R"({"v":"x\"y"})",
     "invalid args `v` for command `cmd`: invalid type: string \"x\\\"y\", expected a map"},
    {"optional map non-text value", "optMap", R"({"v":{"a":1}})",
     "invalid args `v` for command `cmd`: invalid type: integer `1`, expected a string"},
    // byte sequence
    {"bytes ok", "bytes", R"({"v":[0,1,255]})", nullptr},
    {"bytes 256", "bytes", R"({"v":[1,256]})",
     "invalid args `v` for command `cmd`: invalid value: integer `256`, expected u8"},
    {"bytes negative", "bytes", R"({"v":[-1]})",
     "invalid args `v` for command `cmd`: invalid value: integer `-1`, expected u8"},
    {"bytes float", "bytes", R"({"v":[1.5]})",
     "invalid args `v` for command `cmd`: invalid type: floating point `1.5`, expected u8"},
    {"bytes text", "bytes", R"({"v":"abc"})",
     "invalid args `v` for command `cmd`: invalid type: string \"abc\", expected a sequence"},
    {"bytes null", "bytes", R"({"v":null})",
     "invalid args `v` for command `cmd`: invalid type: null, expected a sequence"},
    {"bytes raw payload", "bytes", nullptr,
     "invalid args `v` for command `cmd`: command cmd expected a value for key v but the IPC call used a bytes "
     "payload"},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ArgsTable : public ::testing::TestWithParam<Case> {};

TEST_P(ArgsTable, ReadsOrRefusesWithTheExactText) {
  const Case& c = GetParam();
  // An empty optional, not a JSON null, stands for the raw body.
  std::optional<Json> payload;
  if (c.argsJson) payload = Json::parse(c.argsJson);
  Args args("cmd", payload);
  readOne(args, c.kind);
  if (c.error) {
    // Stops before the failure is read when there is none; the message in the other branch guards
    // its read the same way.
    ASSERT_TRUE(args.failed()) << c.name;
    EXPECT_EQ(args.failure().error, c.error) << c.name;
  } else {
    EXPECT_FALSE(args.failed()) << c.name << ": " << (args.failed() ? args.failure().error : "");
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, ArgsTable, ::testing::ValuesIn(kCases), [](const auto& info) {
  // GoogleTest allows only letters, digits and underscores in these names, so `u64 minus one`
  // becomes `u64_minus_one`. Names that differ only in punctuation would collide.
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST(Args, DecodesValues) {
  Args a("cmd", Json::parse(R"({"t":"héllo","n":18446744073709551615,"b":[0,7,255],"m":{"x":"1"}})"));
  EXPECT_EQ(a.text("t"), "héllo");
  // The largest u64 must survive exactly; a detour through double would round it to 2^64.
  EXPECT_EQ(a.u64("n"), 18446744073709551615ull);
  EXPECT_EQ(a.bytes("b"), (Bytes{0, 7, 255}));
  auto m = a.optionalMap("m");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->at("x"), "1");
  EXPECT_FALSE(a.failed());
}

TEST(Args, TheFirstFailingArgumentIsReportedAndLaterReadsAreSkipped) {
  Args a("kv_set", Json::parse(R"({"value":5})"));
  // The key is missing and the value has the wrong type, so either read would fail alone; the
  // error must name `key`, the one read first.
  a.text("key");
  a.text("value");
  ASSERT_TRUE(a.failed());
  EXPECT_EQ(a.failure().error, "invalid args `key` for command `kv_set`: command kv_set missing required key key");
}

TEST(Args, DescribesFloatsAsTheyWereWritten) {
  EXPECT_EQ(describeJsonValue(Json::parse("0.1")), "floating point `0.1`");
  // The exponent form is written out and a whole number keeps its `.0`, so the text still shows a
  // float.
  EXPECT_EQ(describeJsonValue(Json::parse("1e3")), "floating point `1000.0`");
  EXPECT_EQ(describeJsonValue(Json::parse("-2.5")), "floating point `-2.5`");
  EXPECT_EQ(describeJsonValue(Json::parse("1e-7")), "floating point `0.0000001`");
}

}  // namespace
}  // namespace corvessa
