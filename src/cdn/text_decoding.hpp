#pragma once
// Response bodies as text, the way a browser decodes them: a byte-order mark
// decides, else the "charset" of the content type by its WHATWG label, else
// UTF-8. Malformed sequences become U+FFFD.
#include <optional>
#include <string>
#include <string_view>

namespace corvessa::cdn {

// The canonical encoding name of a WHATWG label ("latin1" -> "windows-1252"),
// or nothing for an unknown label. Leading and trailing blanks are ignored.
std::optional<std::string> encodingForLabel(std::string_view label);

// The "charset" parameter of a content type; nothing when the header does not
// parse as a media type or has no such parameter.
std::optional<std::string> charsetOfContentType(std::string_view contentType);

// The body as UTF-8 text.
std::string decodeBodyText(std::string_view body, const std::optional<std::string>& contentType);

}  // namespace corvessa::cdn
