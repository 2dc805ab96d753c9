#pragma once
// What every HTTPS transfer of the host shares: the policy of this run (the
// test authority), the URL check, and the guard on the address a transfer
// actually connects to. Downloads and the HTTPS commands all configure their
// libcurl handle through `applyTransferPolicy`, so none can bypass the guard.
#include <curl/curl.h>
#include <sys/socket.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvessa {

struct NetworkPolicy {
  // Seconds to reach the server, and seconds without a single byte before
  // the transfer is given up.
  long connectTimeoutSeconds = 15;
  long stallTimeoutSeconds = 30;
  // A certificate authority trusted besides the system's, and with it
  // leave to talk to loopback hosts: only the local test origin needs both.
  std::optional<std::string> extraCaFile;
  int maxRedirects = 5;
  // Fixed name-to-address entries ("host:port:address", as curl's
  // --resolve takes them), used before the system resolver. Tests point a
  // name at loopback with it, as a hosts file could.
  std::vector<std::string> pinnedAddresses;
};

// Downloads went first; the name stays for them.
using DownloadPolicy = NetworkPolicy;

// The policy of this run: CORVESSA_CA_FILE names the test authority.
NetworkPolicy networkPolicyFromEnvironment();
inline NetworkPolicy downloadPolicyFromEnvironment() { return networkPolicyFromEnvironment(); }

// True for "localhost" and loopback addresses written as the host.
bool isLoopbackHost(const std::string& host);

// True for an address no transfer may reach without the test authority:
// loopback, unspecified ("0.0.0.0", "::") and link-local, IPv4 addresses
// mapped into IPv6 included.
bool isRefusedAddress(const sockaddr* address);

struct UrlParts {
  std::string scheme, host;  // both lower-case
};
std::optional<UrlParts> parseUrl(const std::string& url);

// Why `url` may not be fetched, or nothing when it may: only https, and no
// loopback host name without the test authority.
std::optional<std::string> urlRefusal(const std::string& url, const NetworkPolicy& policy);

// Per-transfer state of the address guard; lives as long as the transfer.
struct ConnectGuard {
  bool allowLoopback = false;
  std::string refusedAddress;  // set when the guard refused a socket
  std::unique_ptr<curl_slist, void (*)(curl_slist*)> pinned{nullptr, curl_slist_free_all};
};

// Sets on `curl` what every transfer shares: https only, the test authority
// and pinned addresses of the policy, no signals, and the guard that refuses
// to open a socket to a refused address. Call it after any
// curl_easy_reset(); `guard` must outlive the transfer.
void applyTransferPolicy(CURL* curl, const NetworkPolicy& policy, ConnectGuard& guard);

// The text of a transfer the guard stopped, or nothing when it did not.
std::optional<std::string> guardRefusal(const ConnectGuard& guard, const std::string& url);

void initCurlOnce();

}  // namespace corvessa
