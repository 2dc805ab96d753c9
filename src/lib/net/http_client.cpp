/*
 * Decides which addresses HTTPS transfers may reach, in two stages. The URL is judged first, by
 * its scheme and the host as written; later, when curl is about to connect, a socket callback
 * judges the resolved address, which catches names that resolve to loopback. A refusal there is
 * kept in the transfer's ConnectGuard, because curl itself reports only a failed connection, and
 * is turned into text afterwards. A configured extra CA file lifts the loopback rule in both
 * stages.
 */
#include "http_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace corvessa {

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

NetworkPolicy networkPolicyFromEnvironment() {
  NetworkPolicy p;
  // A variable that is set but empty counts as not set, so it does not open loopback.
  if (const char* ca = std::getenv("CORVESSA_CA_FILE"); ca && *ca) p.extraCaFile = std::string(ca);
  return p;
}

// Looks only at the spelling and resolves nothing. Expects lower case, as parseUrl gives it, and
// takes IPv6 with or without brackets.
bool isLoopbackHost(const std::string& host) {
  if (host == "localhost" || host == "[::1]" || host == "::1") return true;
  if (host.size() > 10 && host.substr(host.size() - 10) == ".localhost") return true;
  // The digits-and-dots test keeps names such as "127.example.com" from counting as addresses.
  return host.rfind("127.", 0) == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

namespace {

// Takes the four bytes in network order, so a[0] is the first number of the dotted form.
bool isRefusedIpv4(const unsigned char* a) {
  if (a[0] == 127) return true;                 // loopback 127.0.0.0/8
  if (a[0] == 0) return true;                   // "this network", 0.0.0.0 included
  if (a[0] == 169 && a[1] == 254) return true;  // link-local
  return false;
}

}  // namespace

bool isRefusedAddress(const sockaddr* address) {
  if (!address) return true;
  if (address->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return isRefusedIpv4(reinterpret_cast<const unsigned char*>(&in->sin_addr));
  }
  if (address->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
    const unsigned char* a = in6->sin6_addr.s6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) || IN6_IS_ADDR_UNSPECIFIED(&in6->sin6_addr)) return true;
    if (IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr)) return true;
    // ::ffff:a.b.c.d reaches the IPv4 address itself; ::a.b.c.d (the old
    // compatible form) is judged the same way.
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    static const unsigned char compatible[12] = {0};
    if (std::memcmp(a, mapped, 12) == 0 || std::memcmp(a, compatible, 12) == 0) return isRefusedIpv4(a + 12);
    return false;
  }
  // Any other family (a Unix socket, say) is never a web host.
  return true;
}

std::optional<UrlParts> parseUrl(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<UrlParts> parts;
  // Without flags curl guesses no scheme, so "example.com/x" fails here and yields nothing.
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      parts = UrlParts{scheme, host};
    }
    // Either pointer may still be null if its part was not read; curl_free accepts that.
    curl_free(scheme);
    curl_free(host);
  }
  curl_url_cleanup(u);
  if (parts) {
    for (auto& c : parts->host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return parts;
}

std::optional<std::string> urlRefusal(const std::string& url, const NetworkPolicy& policy) {
  auto parts = parseUrl(url);
  if (!parts) return "invalid URL: " + url;
  if (parts->scheme != "https") return "only https URLs are allowed: " + url;
  if (isLoopbackHost(parts->host) && !policy.extraCaFile) return "loopback hosts are not allowed: " + url;
  return std::nullopt;
}

namespace {

// curl calls this with the address it is about to connect to, after name resolution and instead of
// opening the socket itself.
curl_socket_t openGuardedSocket(void* user, curlsocktype purpose, curl_sockaddr* address) {
  auto* guard = static_cast<ConnectGuard*>(user);
  if (purpose == CURLSOCKTYPE_IPCXN && !guard->allowLoopback && isRefusedAddress(&address->addr)) {
    // The placeholder keeps the recorded text non-empty for other address families; guardRefusal
    // takes an empty text to mean that nothing was refused.
    char text[INET6_ADDRSTRLEN] = "?";
    if (address->family == AF_INET) {
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address->addr)->sin_addr, text, sizeof text);
    } else if (address->family == AF_INET6) {
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address->addr)->sin6_addr, text, sizeof text);
    }
    guard->refusedAddress = text;
    return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

}  // namespace

void applyTransferPolicy(CURL* curl, const NetworkPolicy& policy, ConnectGuard& guard) {
  guard.allowLoopback = policy.extraCaFile.has_value();
  // The guard is reused across redirects, so an earlier refusal must not carry over into the next
  // transfer.
  guard.refusedAddress.clear();
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  // Keeps curl from using signals for timeouts, which is unsuitable in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, openGuardedSocket);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, &guard);
  if (policy.extraCaFile) curl_easy_setopt(curl, CURLOPT_CAINFO, policy.extraCaFile->c_str());
  // curl reads the list during the transfer, so the guard keeps it.
  curl_slist* pinned = nullptr;
  for (const auto& entry : policy.pinnedAddresses) pinned = curl_slist_append(pinned, entry.c_str());
  // Frees the list of the previous hop, which is why the handle must have been reset before: it
  // would otherwise still point to that list.
  guard.pinned.reset(pinned);
  curl_easy_setopt(curl, CURLOPT_RESOLVE, pinned);
}

std::optional<std::string> guardRefusal(const ConnectGuard& guard, const std::string& url) {
  if (guard.refusedAddress.empty()) return std::nullopt;
  return "loopback and local addresses are not allowed: " + url + " (" + guard.refusedAddress + ")";
}

}  // namespace corvessa
