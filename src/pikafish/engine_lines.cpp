#include "engine_lines.hpp"

#include <algorithm>
#include <cctype>

namespace corvessa::pikafish {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The line's words as the engine reads them: split at blanks and tabs.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string joined(const std::vector<std::string_view>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (!out.empty()) out += ' ';
    out += parts[i];
  }
  return out;
}

// A path as the engine would read it back from a line: its words joined by
// single blanks.
std::string asEngineReadsIt(std::string_view path) {
  auto w = words(path);
  return joined(w, 0, w.size());
}

}  // namespace

std::optional<std::string> engineLineRefusal(std::string_view line, const std::vector<std::string>& ownNetworks) {
  // One trailing line feed is the line's own end; any other break or
  // control character would end one command and start another (or confuse
  // the engine's reader).
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (line.find_first_of("\r\n") != std::string_view::npos) return "line contains a line break";
  if (std::any_of(line.begin(), line.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
      })) {
    return "line contains a control character";
  }

  auto w = words(line);
  if (w.empty() || !sameIgnoringCase(w[0], "setoption")) return std::nullopt;
  // "setoption name <name words> value <value words>"; the short form some
  // engines also read ("setoption <name> <value>") is never what the page sends.
  if (w.size() < 3 || w[1] != "name") return "setoption without an option name is not forwarded";
  std::size_t valueAt = w.size();
  for (std::size_t i = 2; i < w.size(); ++i) {
    if (w[i] == "value") {
      valueAt = i;
      break;
    }
  }
  const std::string name = joined(w, 2, valueAt);
  if (sameIgnoringCase(name, "EvalFile")) {
    const std::string value = valueAt < w.size() ? joined(w, valueAt + 1, w.size()) : "";
    bool own = std::any_of(ownNetworks.begin(), ownNetworks.end(),
                           [&](const std::string& p) { return !p.empty() && asEngineReadsIt(p) == value; });
    if (own) return std::nullopt;
    return "engine option EvalFile takes only the host's own network file";
  }
  for (std::string_view allowed : kForwardedOptions) {
    if (sameIgnoringCase(name, allowed)) return std::nullopt;
  }
  return "engine option not forwarded: " + name;
}

}  // namespace corvessa::pikafish
