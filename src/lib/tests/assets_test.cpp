/*
 * Tests how requests for web assets are answered, using a small Brotli-packed table built in
 * memory. The fake export compresses each file into one blob and hands out a table that points
 * into it, so it has to outlive the table. The tests go from path lookup with its fallbacks,
 * through unpacking and MIME types, to the security policy built from the origins an export lists.
 * Percent decoding is checked by itself.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <map>

#include "core/assets.hpp"

namespace corvessa {
namespace {

using namespace std::string_literals;

// An in-memory table built the way the packer builds the embedded one.
class FakeExport {
 public:
  // Files come in path order because the map is sorted, and each entry records where its stream
  // starts, its packed size and its unpacked size. An empty file gets an entry too: its raw size
  // is 0 while its Brotli stream still has bytes.
  explicit FakeExport(std::map<std::string, std::string> files) {
    for (auto& [path, content] : files) {
      std::size_t size = BrotliEncoderMaxCompressedSize(content.size()) + 16;
      std::string out(size, '\0');
      EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                        reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                                        reinterpret_cast<std::uint8_t*>(out.data())));
      out.resize(size);
      paths_.push_back(path);
      entries_.push_back({nullptr, blob_.size(), out.size(), content.size()});
      blob_ += out;
    }
    // Set only after the last push_back: growing paths_ moves the strings, and short ones may keep
    // their characters inside the object, so earlier pointers could dangle.
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].path = paths_[i].c_str();
  }
  AssetTable table() const {
    return AssetTable(entries_, reinterpret_cast<const std::uint8_t*>(blob_.data()), blob_.size());
  }
  std::vector<AssetEntry>& entries() { return entries_; }

 private:
  std::vector<std::string> paths_;
  std::vector<AssetEntry> entries_;
  std::string blob_;
};

const std::map<std::string, std::string> kFiles = {
    {"/(tabs)/library.html", "<html>library</html>"},
    {"/_expo/static/js/web/entry-abc.js", "console.log(1)"},
    {"/book/index.html", "<html>book</html>"},
    {"/empty.txt", ""},
    {"/favicon.ico", "icon"},
    {"/index.html", "<html><head><title>x</title></head><body>root</body></html>"},
    {"/library.html", "<html>lib</html>"},
};

TEST(AssetLookup, FollowsTheFallbackOrder) {
  FakeExport ex(kFiles);
  AssetTable t = ex.table();
  // The rows need different steps: `/library` gains `.html`, `/book` gains `/index.html`, a
  // trailing slash changes neither, and `/nope.js` matches nothing and ends at the root page.
  // Escaped parentheses match the plain ones in the table.
  struct {
    const char* request;
    const char* answeredBy;
  } cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/library", "/library.html"},
      {"/library/", "/library.html"},
      {"/library.html", "/library.html"},
      {"/book", "/book/index.html"},
      {"/book/", "/book/index.html"},
      {"/%28tabs%29/library", "/(tabs)/library.html"},
      {"/%28tabs%29/library.html", "/(tabs)/library.html"},
      {"/book/xq-1/42", "/index.html"},  // deep link: the router takes over
      {"/_expo/static/js/web/entry-abc.js", "/_expo/static/js/web/entry-abc.js"},
      {"/nope.js", "/index.html"},
      {"/%zz", "/index.html"},  // a broken escape stays as it is
  };
  for (auto& c : cases) {
    auto key = t.resolve(c.request);
    ASSERT_TRUE(key) << c.request;
    EXPECT_EQ(*key, c.answeredBy) << c.request;
  }
}

TEST(AssetLookup, ServesTheDecompressedBytesWithTheirType) {
  FakeExport ex(kFiles);
  AssetTable t = ex.table();
  auto js = t.serve("/_expo/static/js/web/entry-abc.js");
  ASSERT_TRUE(js);
  EXPECT_EQ(std::string(js->bytes.begin(), js->bytes.end()), "console.log(1)");
  EXPECT_EQ(js->mimeType, "text/javascript");
  auto empty = t.serve("/empty.txt");
  // An empty file is an answer with no bytes, which differs from no answer.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->bytes.empty());
}

TEST(AssetLookup, NoIndexMeansNoAnswer) {
  FakeExport ex(std::map<std::string, std::string>{{"/a.js", "x"}});
  // Without `/index.html` the last fallback has nothing to give, while an exact path still works.
  EXPECT_FALSE(ex.table().serve("/missing"));
  EXPECT_TRUE(ex.table().serve("/a.js"));
}

TEST(AssetLookup, ACorruptEntryIsNotServed) {
  FakeExport ex(std::map<std::string, std::string>{{"/index.html", "<html>hello there</html>"}});
  ex.entries()[0].rawSize += 1;  // announces more bytes than the stream holds
  EXPECT_FALSE(ex.table().serve("/"));
}

// The extension decides for the web text types, even in upper case as in `b.JS`; the PNG named
// .webp shows that images go by their first bytes. RIFF starts both WebP and WAV, which differ in
// the word after the length.
TEST(MimeTypes, WebTypesByExtensionOthersBySignature) {
  // Copies the whole string, so embedded zero bytes stay. Rows with zeros need the `s` suffix; a
  // plain literal would end at the first zero.
  auto bytes = [](std::string s) { return Bytes(s.begin(), s.end()); };
  struct {
    const char* path;
    std::string content;
    const char* mime;
  } cases[] = {
      {"/index.html", "<html>", "text/html"},
      {"/a/b.JS", "x", "text/javascript"},
      {"/s.css", "x", "text/css"},
      {"/routes.json", "{}", "application/json"},
      {"/favicon.ico", "\0\0\1\0"s, "image/vnd.microsoft.icon"},
      {"/p.png", "\x89PNG\r\n\x1a\n....", "image/png"},
      {"/wrong-extension.webp", "\x89PNG\r\n\x1a\n....", "image/png"},
      {"/p.jpg", "\xff\xd8\xff\xe0", "image/jpeg"},
      {"/p.webp", "RIFF\x10\0\0\0WEBPVP8 "s, "image/webp"},
      {"/s.wav", "RIFF\x10\0\0\0WAVEfmt "s, "audio/wav"},
      {"/s.mp3", "ID3\x03", "audio/mpeg"},
      {"/f.ttf", "\0\1\0\0\0\x10"s, "font/ttf"},
      {"/f.otf", "OTTO\0\x10"s, "font/otf"},
      {"/f.woff2", "wOF2....", "font/woff2"},
      {"/unknown.bin", "???", "application/octet-stream"},
  };
  for (auto& c : cases) EXPECT_EQ(mimeTypeFor(c.path, bytes(c.content)), c.mime) << c.path;
}

TEST(ContentSecurityPolicy, GoesFirstIntoTheHead) {
  // The tag goes right after the opening head tag, whose upper case and attribute are kept;
  // without a head it goes in front of everything.
  EXPECT_EQ(
      withContentSecurityPolicy("<!DOCTYPE html><html><HEAD lang=x><title>t</title>", "p"),
      "<!DOCTYPE html><html><HEAD lang=x><meta http-equiv=\"Content-Security-Policy\" content=\"p\"><title>t</title>");
  EXPECT_EQ(withContentSecurityPolicy("<p>no head</p>", "p"),
            "<meta http-equiv=\"Content-Security-Policy\" content=\"p\"><p>no head</p>");
}

TEST(ContentSecurityPolicy, ThePageReachesOnlyTheOriginsItsExportLists) {
  FakeExport exp({{"/index.html", "<html>"},
                  {"/connect-origins.json",
                   R"(["https://localhost:47443", "https://firebaseremoteconfig.googleapis.com", "https:",
                       "http://plain.example", "https://a.example; script-src *", "https://*.example",
                       "https://x.example/path", "https://x.example:", 5])"}});
  // Two of the nine entries survive. A bare scheme, plain http, a semicolon that would start
  // another directive, a wildcard, a path, an empty port and a number are each left out.
  const auto origins = connectOriginsOf(exp.table());
  EXPECT_EQ(origins,
            (std::vector<std::string>{"https://localhost:47443", "https://firebaseremoteconfig.googleapis.com"}));
  const std::string policy = contentSecurityPolicy(origins);
  EXPECT_NE(policy.find("connect-src 'self' https://localhost:47443 https://firebaseremoteconfig.googleapis.com;"),
            std::string::npos)
      << policy;
  EXPECT_NE(policy.find("media-src 'self' blob: data: https://localhost:47443 "), std::string::npos) << policy;
  // No scheme-wide source: that would let a script reach any https host.
  EXPECT_EQ(policy.find("https:;"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("https: "), std::string::npos) << policy;

  // An export without the list reaches nothing outside.
  FakeExport bare(std::map<std::string, std::string>{{"/index.html", "<html>"}});
  EXPECT_TRUE(connectOriginsOf(bare.table()).empty());
  EXPECT_NE(contentSecurityPolicy({}).find("connect-src 'self';"), std::string::npos);
  // The upload endpoint is reached by scripts only: no media or other loads from it.
  const std::string withUploads = contentSecurityPolicy({"https://a.example"}, {"http://127.0.0.1:4000"});
  EXPECT_NE(withUploads.find("connect-src 'self' https://a.example http://127.0.0.1:4000;"), std::string::npos);
  // Equal first and last positions mean the address occurs once, in the connect-src found above.
  EXPECT_EQ(withUploads.find("127.0.0.1"), withUploads.rfind("127.0.0.1")) << withUploads;
}

TEST(PercentDecode, DecodesEscapesOnce) {
  EXPECT_EQ(percentDecode("%28tabs%29/a%20b"), "(tabs)/a b");
  // `%25` becomes `%` and the `41` after it is not decoded again; a second pass would give `A`.
  EXPECT_EQ(percentDecode("%2541"), "%41");
  EXPECT_EQ(percentDecode("100%"), "100%");
  EXPECT_EQ(percentDecode("%4"), "%4");
}

}  // namespace
}  // namespace corvessa
