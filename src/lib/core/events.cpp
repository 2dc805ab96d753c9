/*
 * Checks event names and serialises payloads before handing them to the sink's deliver. Names are
 * decoded one code point at a time: ASCII is held to a fixed list, the rest is classified by a
 * UTF-8 locale. A refused name returns an error and deliver is not called.
 */
#include "events.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace corvessa {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns the code point or -1.
long nextCodePoint(std::string_view s, std::size_t& i) {
  unsigned char c = s[i];
  int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return -1;
  long cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char cc = s[i + k];
    if ((cc & 0xC0) != 0x80) return -1;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 0x29 = 0xE9.
    cp = (cp << 6) | (cc & 0x3F);
  }
  // Moves on only after a complete sequence; on failure `i` stays where it was.
  i += len;
  return cp;
}

bool unicodeAlnum(long cp) {
  // glibc's C.UTF-8 classifies the whole of Unicode.
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  // Without that locale, non-ASCII characters are all accepted rather than all refused.
  if (!utf8) return true;
  return iswalnum_l(static_cast<wint_t>(cp), utf8) != 0;
}

}  // namespace

bool validEventName(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size();) {
    long cp = nextCodePoint(name, i);
    if (cp < 0) return false;
    if (cp < 0x80) {
      char c = static_cast<char>(cp);
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
                c == ':' || c == '_';
      if (!ok) return false;
    } else if (!unicodeAlnum(cp)) {
      return false;
    }
  }
  return true;
}

Status EventSink::emit(std::string_view name, const Json& payload) {
  // Invalid UTF-8 inside a string is replaced instead of making dump throw.
  return emitText(name, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Status EventSink::emitText(std::string_view name, std::string payloadJson) {
  if (!validEventName(name)) return Error{"invalid event name " + std::string(name)};
  deliver(name, std::move(payloadJson));
  return okStatus();
}

}  // namespace corvessa
