// Response text decoding of http_json: byte-order mark, charset label, UTF-8.
#include <gtest/gtest.h>

#include "cdn/text_decoding.hpp"

namespace corvessa::cdn {
namespace {

TEST(TextDecoding, BomThenCharsetThenUtf8) {
  struct Case {
    std::string body;
    std::optional<std::string> contentType;
    std::string text;
    const char* what;
  };
  // The lengths are given because the literals contain zero bytes, at which construction from a
  // plain C string would stop.
  const std::string hiLe("\xFF\xFEh\0i\0", 6);
  const std::string hiBe("\xFE\xFF\0h\0i", 6);
  // The rows follow the order of precedence: a mark wins over the header, a usable label over the
  // default, and an unknown label or unparsable header falls back to UTF-8. The lone surrogate
  // gives three replacements because ED does not accept A0 as its second byte, so each of the
  // three bytes fails by itself.
  const Case cases[] = {
      {hiLe, "text/plain; charset=iso-8859-1", "hi", "UTF-16LE mark beats the header"},
      {hiBe, std::nullopt, "hi", "UTF-16BE mark"},
      {"\xEF\xBB\xBFok", "text/plain; charset=windows-1251", "ok", "UTF-8 mark is removed"},
      {"caf\xE9", "text/plain; charset=latin1", "caf\xC3\xA9", "latin1 is windows-1252"},
      {"\x80", "text/plain;charset=\"ISO-8859-1\"", "\xE2\x82\xAC", "quoted, upper-case label"},
      {"caf\xE9", "text/plain; charset=no-such-label", "caf\xEF\xBF\xBD", "unknown label: utf-8"},
      {"caf\xE9", "not a media type; charset=latin1", "caf\xEF\xBF\xBD", "unparsable header: utf-8"},
      {"caf\xE9", std::nullopt, "caf\xEF\xBF\xBD", "no header: utf-8"},
      {"\xC4\xE3\xBA\xC3", "text/html; charset=gb2312", "\xE4\xBD\xA0\xE5\xA5\xBD", "gb2312 label"},
      {std::string("a\0b", 3), "application/json; charset=utf-16le", "a\xEF\xBF\xBD", "a lone last byte"},
      {"\xED\xA0\x80", std::nullopt, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", "a surrogate in UTF-8"},
      {"", "text/plain; charset=utf-16", "", "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeBodyText(c.body, c.contentType), c.text) << c.what;
}

TEST(TextDecoding, Labels) {
  // Blanks and case are ignored. The result is the encoding's canonical name, not the label given:
  // ascii is read as windows-1252.
  EXPECT_EQ(encodingForLabel(" UTF8 ").value_or(""), "utf-8");
  EXPECT_EQ(encodingForLabel("ascii").value_or(""), "windows-1252");
  EXPECT_EQ(encodingForLabel("unicode").value_or(""), "utf-16le");
  EXPECT_FALSE(encodingForLabel("utf-7").has_value());
}

}  // namespace
}  // namespace corvessa::cdn
