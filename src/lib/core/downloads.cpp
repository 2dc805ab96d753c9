/*
 * Turns a suggested file name into a usable one and claims a free path for it. reserveDownloadPath
 * cleans the name through safeDownloadName, then tries numbered variants until an exclusive create
 * succeeds. The path it returns already exists as an empty file, which the caller is to fill.
 */
#include "downloads.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "paths.hpp"

namespace corvessa {

namespace {

// Counted before a number is added: " (9999)" brings the longest result to 187 bytes, still under
// the usual limit of 255.
constexpr std::size_t kMaxNameBytes = 180;

bool refused(unsigned char c) {
  if (c < 0x20 || c == 0x7f) return true;
  switch (c) {
    case '/':
    case '\\':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|': return true;
    default: return false;
  }
}

// Length of the UTF-8 sequence starting with `lead`, 0 for a byte that cannot start one.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  if ((lead & 0xf8) == 0xf0) return 4;
  return 0;
}

std::string trimDotsAndBlanks(std::string s) {
  auto edge = [](char c) { return c == '.' || c == ' '; };
  std::size_t b = 0;
  while (b < s.size() && edge(s[b])) ++b;
  std::size_t e = s.size();
  while (e > b && edge(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

std::string safeDownloadName(std::string_view suggested) {
  std::string out;
  bool lastBlank = false;
  for (std::size_t i = 0; i < suggested.size();) {
    const auto c = static_cast<unsigned char>(suggested[i]);
    std::size_t n = sequenceLength(c);
    bool valid = n > 0 && i + n <= suggested.size();
    for (std::size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(suggested[i + k]) & 0xc0) == 0x80;
    // C1 control characters (U+0080..U+009F) are two bytes: C2 80..C2 9F.
    const bool c1 = valid && n == 2 && c == 0xc2 && static_cast<unsigned char>(suggested[i + 1]) < 0xa0;
    // A run of refused characters, broken bytes and blanks becomes one space, and none at the
    // start: "a/:b" gives "a b".
    if (!valid || c1 || (n == 1 && refused(c)) || c == ' ' || c == '\t') {
      if (!lastBlank && !out.empty()) out.push_back(' ');
      lastBlank = true;
      // A broken sequence skips one byte only, so a good character right after it is still read.
      i += valid ? n : 1;
      continue;
    }
    // Stops before a character that would not fit whole: at 179 bytes a two-byte character ends
    // the name.
    if (out.size() + n > kMaxNameBytes) break;
    out.append(suggested.substr(i, n));
    lastBlank = false;
    i += n;
  }
  out = trimDotsAndBlanks(out);
  return out.empty() ? "download" : out;
}

Result<std::filesystem::path> reserveDownloadPath(const std::filesystem::path& dir, std::string_view suggested) {
  const std::string name = safeDownloadName(suggested);
  // Only the last dot splits the name, so the second try for "a.tar.gz" is "a.tar (2).gz".
  const auto dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  for (int n = 1; n <= 9999; ++n) {
    const auto path = dir / (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + ext);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    // Only a taken name is worth another number; a missing folder or denied access would fail the
    // same way each time.
    if (errno != EEXIST) return Error{"download: " + osErrorText(errno)};
  }
  return Error{"download: no free file name"};
}

}  // namespace corvessa
