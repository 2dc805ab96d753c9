/*
 * Turns a response body of unknown encoding into valid UTF-8. decodeBodyText picks the encoding
 * from a leading byte-order mark, then from the content type's charset looked up in the label
 * table, and otherwise takes UTF-8. UTF-8, UTF-16 and two special encodings are decoded by hand
 * here; the remaining ones go through iconv under the name that iconvName gives. Malformed input
 * does not fail the call: it becomes U+FFFD in the output. The only lasting state is two lookup
 * tables, built on first use and not changed afterwards.
 */
#include "text_decoding.hpp"

#include <iconv.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace corvessa::cdn {

namespace {

// Puts labels, parameter names and media types into the form the lookups expect. The text is
// narrowed as a view first, so only the remaining part is copied.
std::string lowerTrim(std::string_view s) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  std::string out(s);
  // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
  // above 0x7F have where char is signed.
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The WHATWG encoding labels, by encoding.
const std::unordered_map<std::string, std::string>& labelTable() {
  static const auto table = [] {
    // Each row holds the canonical name and then its labels. Labels must be lower case here,
    // because encodingForLabel lower-cases its input before the search. The canonical name is
    // found only if it is listed among its own labels.
    const std::vector<std::pair<const char*, std::vector<const char*>>> encodings = {
        {"utf-8", {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8"}},
        {"ibm866", {"866", "cp866", "csibm866", "ibm866"}},
        {"iso-8859-2",
         {"csisolatin2", "iso-8859-2", "iso-ir-101", "iso8859-2", "iso88592", "iso_8859-2", "iso_8859-2:1987", "l2",
          "latin2"}},
        {"iso-8859-3",
         {"csisolatin3", "iso-8859-3", "iso-ir-109", "iso8859-3", "iso88593", "iso_8859-3", "iso_8859-3:1988", "l3",
          "latin3"}},
        {"iso-8859-4",
         {"csisolatin4", "iso-8859-4", "iso-ir-110", "iso8859-4", "iso88594", "iso_8859-4", "iso_8859-4:1988", "l4",
          "latin4"}},
        {"iso-8859-5",
         {"csisolatincyrillic", "cyrillic", "iso-8859-5", "iso-ir-144", "iso8859-5", "iso88595", "iso_8859-5",
          "iso_8859-5:1988"}},
        {"iso-8859-6",
         {"arabic", "asmo-708", "csiso88596e", "csiso88596i", "csisolatinarabic", "ecma-114", "iso-8859-6",
          "iso-8859-6-e", "iso-8859-6-i", "iso-ir-127", "iso8859-6", "iso88596", "iso_8859-6", "iso_8859-6:1987"}},
        {"iso-8859-7",
         {"csisolatingreek", "ecma-118", "elot_928", "greek", "greek8", "iso-8859-7", "iso-ir-126", "iso8859-7",
          "iso88597", "iso_8859-7", "iso_8859-7:1987", "sun_eu_greek"}},
        {"iso-8859-8",
         {"csiso88598e", "csisolatinhebrew", "hebrew", "iso-8859-8", "iso-8859-8-e", "iso-ir-138", "iso8859-8",
          "iso88598", "iso_8859-8", "iso_8859-8:1988", "visual"}},
        {"iso-8859-8-i", {"csiso88598i", "iso-8859-8-i", "logical"}},
        {"iso-8859-10", {"csisolatin6", "iso-8859-10", "iso-ir-157", "iso8859-10", "iso885910", "l6", "latin6"}},
        {"iso-8859-13", {"iso-8859-13", "iso8859-13", "iso885913"}},
        {"iso-8859-14", {"iso-8859-14", "iso8859-14", "iso885914"}},
        {"iso-8859-15", {"csisolatin9", "iso-8859-15", "iso8859-15", "iso885915", "iso_8859-15", "l9"}},
        {"iso-8859-16", {"iso-8859-16"}},
        {"koi8-r", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
        {"koi8-u", {"koi8-ru", "koi8-u"}},
        {"macintosh", {"csmacintosh", "mac", "macintosh", "x-mac-roman"}},
        {"windows-874", {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
        {"windows-1250", {"cp1250", "windows-1250", "x-cp1250"}},
        {"windows-1251", {"cp1251", "windows-1251", "x-cp1251"}},
        {"windows-1252",
         {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100",
          "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "us-ascii", "windows-1252",
          "x-cp1252"}},
        {"windows-1253", {"cp1253", "windows-1253", "x-cp1253"}},
        {"windows-1254",
         {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599", "iso_8859-9", "iso_8859-9:1989",
          "l5", "latin5", "windows-1254", "x-cp1254"}},
        {"windows-1255", {"cp1255", "windows-1255", "x-cp1255"}},
        {"windows-1256", {"cp1256", "windows-1256", "x-cp1256"}},
        {"windows-1257", {"cp1257", "windows-1257", "x-cp1257"}},
        {"windows-1258", {"cp1258", "windows-1258", "x-cp1258"}},
        {"x-mac-cyrillic", {"x-mac-cyrillic", "x-mac-ukrainian"}},
        {"gbk",
         {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk", "iso-ir-58", "x-gbk"}},
        {"gb18030", {"gb18030"}},
        {"big5", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
        {"euc-jp", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
        {"iso-2022-jp", {"csiso2022jp", "iso-2022-jp"}},
        {"shift_jis", {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j", "x-sjis"}},
        {"euc-kr",
         {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987", "ks_c_5601-1989", "ksc5601",
          "ksc_5601", "windows-949"}},
        {"replacement", {"csiso2022kr", "hz-gb-2312", "iso-2022-cn", "iso-2022-cn-ext", "iso-2022-kr", "replacement"}},
        {"utf-16be", {"unicodefffe", "utf-16be"}},
        {"utf-16le", {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
        {"x-user-defined", {"x-user-defined"}},
    };
    std::unordered_map<std::string, std::string> t;
    // Turns the rows around into label to name, so that "latin1" leads straight to "windows-1252".
    // emplace keeps the first entry, so a label repeated in a later row would have no effect.
    for (auto& [name, labels] : encodings) {
      for (auto* l : labels) t.emplace(l, name);
    }
    return t;
  }();
  return table;
}

// The system converter's name for the encodings decoded through iconv.
const char* iconvName(const std::string& encoding) {
  // Some encodings share a converter: gbk is read as GB18030, and iso-8859-8-i uses the same one
  // as iso-8859-8. A name in the label table needs either an entry here or its own branch in
  // decodeBodyText, since a null result must not reach iconv_open.
  static const std::unordered_map<std::string, const char*> names = {
      {"ibm866", "IBM866"},
      {"iso-8859-2", "ISO-8859-2"},
      {"iso-8859-3", "ISO-8859-3"},
      {"iso-8859-4", "ISO-8859-4"},
      {"iso-8859-5", "ISO-8859-5"},
      {"iso-8859-6", "ISO-8859-6"},
      {"iso-8859-7", "ISO-8859-7"},
      {"iso-8859-8", "ISO-8859-8"},
      {"iso-8859-8-i", "ISO-8859-8"},
      {"iso-8859-10", "ISO-8859-10"},
      {"iso-8859-13", "ISO-8859-13"},
      {"iso-8859-14", "ISO-8859-14"},
      {"iso-8859-15", "ISO-8859-15"},
      {"iso-8859-16", "ISO-8859-16"},
      {"koi8-r", "KOI8-R"},
      {"koi8-u", "KOI8-U"},
      {"macintosh", "MACINTOSH"},
      {"windows-874", "CP874"},
      {"windows-1250", "CP1250"},
      {"windows-1251", "CP1251"},
      {"windows-1252", "CP1252"},
      {"windows-1253", "CP1253"},
      {"windows-1254", "CP1254"},
      {"windows-1255", "CP1255"},
      {"windows-1256", "CP1256"},
      {"windows-1257", "CP1257"},
      {"windows-1258", "CP1258"},
      {"x-mac-cyrillic", "MAC-CYRILLIC"},
      {"gbk", "GB18030"},
      {"gb18030", "GB18030"},
      {"big5", "BIG5-HKSCS"},
      {"euc-jp", "EUC-JP"},
      {"iso-2022-jp", "ISO-2022-JP"},
      {"shift_jis", "CP932"},
      {"euc-kr", "CP949"},
  };
  auto it = names.find(encoding);
  return it == names.end() ? nullptr : it->second;
}

constexpr char32_t kReplacement = 0xFFFD;

// Writes one code point in one to four bytes. For U+00E9 the second branch gives 0xC0 | 3 = C3 and
// 0x80 | 0x29 = A9. Surrogates and values above 0x10FFFF are not checked, so callers must keep
// them out.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// UTF-8 with each maximal malformed subpart replaced by one U+FFFD.
std::string decodeUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  size_t i = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  while (i < in.size()) {
    unsigned char c = b[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int need = 0;
    char32_t cp = 0;
    // The allowed range of the second byte. It is narrowed below for four lead bytes: E0 and F0 to
    // rule out overlong forms, ED to rule out surrogates, F4 to stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms. The lead byte's payload
    // bits start the code point, and need counts the bytes still to come.
    if (c >= 0xC2 && c <= 0xDF) need = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF)
      need = 2, cp = c & 0x0F, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    else if (c >= 0xF0 && c <= 0xF4)
      need = 3, cp = c & 0x07, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    else {
      // A stray continuation byte or an impossible lead byte costs one replacement and one byte.
      appendUtf8(out, kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= in.size()) {
        ok = false;
        break;
      }
      unsigned char d = b[j];
      // Only the first byte after the lead has the special range; later ones take 80 to BF.
      unsigned char l = k == 0 ? lo : 0x80, h = k == 0 ? hi : 0xBF;
      if (d < l || d > h) {
        ok = false;
        break;
      }
      // Each byte adds six bits. For E2 82 AC the value goes from 2 to 0x82 to 0x20AC, the euro
      // sign.
      cp = (cp << 6) | (d & 0x3F);
    }
    if (!ok) {
      appendUtf8(out, kReplacement);
      // j stands on the byte that did not fit, or at the end of the input. In E2 82 41 the first
      // two bytes give one replacement and the 41 is still read as the letter A.
      i = j;  // the bytes that did fit start over as new sequences
      continue;
    }
    appendUtf8(out, cp);
    i = j;
  }
  return out;
}

// Reads two bytes at a time in the given order. The caller has already removed any byte-order
// mark.
std::string decodeUtf16(std::string_view in, bool bigEndian) {
  std::string out;
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  auto unit = [&](size_t at) -> char16_t {
    return bigEndian ? static_cast<char16_t>((b[at] << 8) | b[at + 1])
                     : static_cast<char16_t>(b[at] | (b[at + 1] << 8));
  };
  size_t i = 0;
  // Written as i + 1 < size, not i < size - 1, which would wrap around for an empty input.
  while (i + 1 < in.size()) {
    char16_t u = unit(i);
    i += 2;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs a full unit after it. If that unit is not a low surrogate, i stays
      // in front of it and the next round reads it as a character of its own.
      if (i + 1 < in.size()) {
        char16_t v = unit(i);
        if (v >= 0xDC00 && v <= 0xDFFF) {
          i += 2;
          // Ten bits come from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
          // 0x1F600.
          appendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(v) - 0xDC00));
          continue;
        }
      }
      appendUtf8(out, kReplacement);
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // A low surrogate seen here has no high one before it.
      appendUtf8(out, kReplacement);
    } else {
      appendUtf8(out, u);
    }
  }
  if (i < in.size()) appendUtf8(out, kReplacement);  // a lone trailing byte
  return out;
}

std::string decodeWithIconv(std::string_view in, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  // If the system has no such converter, the body is read as UTF-8, so ASCII text still comes
  // through.
  if (cd == reinterpret_cast<iconv_t>(-1)) return decodeUtf8(in);
  std::string out;
  std::array<char, 4096> buf;
  // iconv takes a non-const pointer by its signature; it moves src forward and lowers left.
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    size_t rc = iconv(cd, &src, &left, &dst, &room);
    // Stored before the result is looked at, because iconv may have written output before it
    // stopped.
    out.append(buf.data(), buf.size() - room);
    if (rc == static_cast<size_t>(-1)) {
      // The output buffer is full, which is no error in the input. src and left already stand
      // behind what was converted, so the next round goes on there with an empty buffer.
      if (errno == E2BIG) continue;
      // Malformed or cut short: one replacement, then go on after the byte.
      appendUtf8(out, kReplacement);
      ++src;
      --left;
      // Puts the converter back into its initial state, so a broken sequence does not affect the
      // reading of what follows. left has dropped by one, so the loop ends even if every byte is
      // bad.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* dst = buf.data();
  size_t room = buf.size();
  iconv(cd, nullptr, nullptr, &dst, &room);  // the shift sequence back, if any
  out.append(buf.data(), buf.size() - room);
  iconv_close(cd);
  return out;
}

}  // namespace

std::optional<std::string> encodingForLabel(std::string_view label) {
  auto& t = labelTable();
  auto it = t.find(lowerTrim(label));
  // An empty or unknown label gives nothing, and the choice of a default is left to the caller.
  if (it == t.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> charsetOfContentType(std::string_view contentType) {
  auto semi = contentType.find(';');
  // Without a semicolon semi is npos and substr takes the whole value.
  std::string essence = lowerTrim(contentType.substr(0, semi));
  auto slash = essence.find('/');
  // A media type needs text on both sides of the slash, so "text", "/plain" and "text/" are
  // rejected.
  if (slash == std::string::npos || slash == 0 || slash + 1 == essence.size()) return std::nullopt;
  // A blank inside the type is rejected too: "not a media type; charset=latin1" gives no charset
  // although it names one.
  if (essence.find_first_of(" \t\"(),:<=>?@[\\]{}") != std::string::npos) return std::nullopt;
  if (semi == std::string_view::npos) return std::nullopt;
  std::string_view rest = contentType.substr(semi + 1);
  while (!rest.empty()) {
    auto next = rest.find(';');
    std::string_view param = rest.substr(0, next);
    auto eq = param.find('=');
    // The first charset parameter decides and the search stops there. Parameters without an equals
    // sign are passed over.
    if (eq != std::string_view::npos && lowerTrim(param.substr(0, eq)) == "charset") {
      std::string value = lowerTrim(param.substr(eq + 1));
      // The length test keeps a single quote character from counting as both the opening and the
      // closing one. The value "ISO-8859-1" in quotes is already lower case here and becomes
      // iso-8859-1.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
      return value;
    }
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + 1);
  }
  return std::nullopt;
}

std::string decodeBodyText(std::string_view body, const std::optional<std::string>& contentType) {
  // The marks are tested before the content type is read, so a mark overrules the header. Each is
  // cut off and does not appear in the text.
  if (body.size() >= 3 && body.substr(0, 3) == "\xEF\xBB\xBF") return decodeUtf8(body.substr(3));
  if (body.size() >= 2 && body.substr(0, 2) == "\xFF\xFE") return decodeUtf16(body.substr(2), false);
  if (body.size() >= 2 && body.substr(0, 2) == "\xFE\xFF") return decodeUtf16(body.substr(2), true);
  std::string encoding = "utf-8";
  if (contentType) {
    if (auto charset = charsetOfContentType(*contentType)) {
      // An unknown label leaves the UTF-8 default in place.
      if (auto e = encodingForLabel(*charset)) encoding = *e;
    }
  }
  if (encoding == "utf-8") return decodeUtf8(body);
  if (encoding == "utf-16le") return decodeUtf16(body, false);
  if (encoding == "utf-16be") return decodeUtf16(body, true);
  // Such a body is not decoded at all: whatever its length, it becomes a single U+FFFD, and an
  // empty one stays empty.
  if (encoding == "replacement") return body.empty() ? std::string() : "\xEF\xBF\xBD";
  if (encoding == "x-user-defined") {
    std::string out;
    // Bytes from 0x80 up move into the private use area, 0x80 to U+F780 and 0xFF to U+F7FF, so
    // each input byte stays recognisable in the text.
    for (unsigned char c : body) appendUtf8(out, c < 0x80 ? char32_t(c) : char32_t(0xF780 + c - 0x80));
    return out;
  }
  // The encodings without a converter name have all returned above, so the pointer is not null
  // here.
  return decodeWithIconv(body, iconvName(encoding));
}

}  // namespace corvessa::cdn
