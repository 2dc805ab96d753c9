#pragma once
// The page's two HTTPS commands: `http_get_bytes` (a body as bytes, for
// content files) and `http_json` (status and text of a GET, POST or PUT).
// Both go through the same gate: a parsable URL, https, an allowed host.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "allow_list.hpp"
#include "core/reply.hpp"
#include "core/result.hpp"
#include "net/http_client.hpp"

namespace corvessa {
class CommandTable;
}

namespace corvessa::cdn {

struct HttpPolicy {
  AllowList allow;
  // What every transfer of the host shares: the test authority (trusted
  // besides the system's; certificates are always verified) and the guard on
  // the address actually connected to.
  NetworkPolicy network;
  long totalTimeoutMs = 20000;  // connection, headers and body, all hops
  long connectTimeoutMs = 10000;
  std::uint64_t maxBodyBytes = 64ull * 1024 * 1024;
  int maxRedirects = 5;
};

// The policy of this run: the compiled content origin, CORVESSA_CA_FILE (the
// test authority) and CORVESSA_HTTP_MAX_BODY_BYTES (the body cap).
HttpPolicy httpPolicyFromEnvironment();

// The first steps of both commands: the error text, or nothing when the URL
// may be fetched.
std::optional<std::string> urlGateRefusal(const std::string& url, const AllowList& allow);

Result<Bytes> httpGetBytes(const std::string& url, const std::optional<std::map<std::string, std::string>>& headers,
                           const HttpPolicy& policy);

// {"status": n, "body": text}
Result<Json> httpJson(const std::string& url, const std::string& method, const std::optional<std::string>& body,
                      const HttpPolicy& policy);

// "Not Found" for 404; "<unknown status code>" for codes without a standard phrase.
std::string standardReasonPhrase(long status);

}  // namespace corvessa::cdn

namespace corvessa {
void registerCdnCommands(CommandTable& table);
}
