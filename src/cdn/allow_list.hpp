#pragma once
// Which hosts the page's HTTPS commands may reach. Exact names only by
// default: the content origin's host, and "localhost" only when the test
// authority is set. Suffixes (a label in front of a hosting domain) are
// understood but none ship, since the suffix of a whole hosting platform
// would admit every tenant of it.
#include <optional>
#include <string>
#include <vector>

#include "net/http_client.hpp"

namespace corvessa::cdn {

struct AllowList {
  std::vector<std::string> hosts;     // compared whole
  std::vector<std::string> suffixes;  // each with its leading dot
};

// True for hosts written as an IPv4 or IPv6 address.
bool isIpLiteral(const std::string& host);

// `host` as the URL parser gives it (lower-case, ASCII), byte for byte.
// Address literals never pass, whatever the lists hold.
bool isAllowedHost(const std::string& host, const AllowList& list);

// The content origin this program was built against ("https://host[:port]").
std::string compiledContentOrigin();

// The host name of an origin, lower-case; nothing when it has none.
std::optional<std::string> originHost(const std::string& origin);

// The list of this run: the content origin's host (a loopback name only with
// the test authority) and "localhost" when the test authority is given.
AllowList allowListFor(const std::string& contentOrigin, bool testAuthority);

// The list of this run for every host transfer that the page names the
// address of (the HTTPS commands, the model download): the compiled content
// origin, with the test authority when the network policy carries it.
AllowList allowListOfThisRun(const NetworkPolicy& network);

}  // namespace corvessa::cdn
