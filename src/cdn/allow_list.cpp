#include "allow_list.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>

#ifndef CORVESSA_CONTENT_ORIGIN
#define CORVESSA_CONTENT_ORIGIN "https://cdn.corvessa.app"
#endif

namespace corvessa::cdn {

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() > suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isLoopbackName(const std::string& host) { return host == "localhost" || endsWith(host, ".localhost"); }

}  // namespace

bool isIpLiteral(const std::string& host) {
  if (!host.empty() && host.front() == '[') return true;
  unsigned char buf[sizeof(struct in6_addr)];
  if (inet_pton(AF_INET, host.c_str(), buf) == 1) return true;
  if (inet_pton(AF_INET6, host.c_str(), buf) == 1) return true;
  // Anything made only of digits and dots is a number form of an address, or
  // nothing a name server would answer.
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

bool isAllowedHost(const std::string& host, const AllowList& list) {
  if (host.empty() || isIpLiteral(host)) return false;
  if (std::find(list.hosts.begin(), list.hosts.end(), host) != list.hosts.end()) return true;
  // The suffix must have a label in front of it: the bare domain, or a name
  // that only ends in the same letters, does not match.
  return std::any_of(list.suffixes.begin(), list.suffixes.end(),
                     [&](const std::string& suffix) { return endsWith(host, suffix); });
}

std::string compiledContentOrigin() { return CORVESSA_CONTENT_ORIGIN; }

std::optional<std::string> originHost(const std::string& origin) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> host;
  char* h = nullptr;
  if (curl_url_set(u, CURLUPART_URL, origin.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK) {
    host = h;
    for (auto& c : *host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  curl_free(h);
  curl_url_cleanup(u);
  return host;
}

AllowList allowListOfThisRun(const NetworkPolicy& network) {
  return allowListFor(compiledContentOrigin(), network.extraCaFile.has_value());
}

AllowList allowListFor(const std::string& contentOrigin, bool testAuthority) {
  AllowList list;
  if (auto host = originHost(contentOrigin); host && (testAuthority || !isLoopbackName(*host))) {
    list.hosts.push_back(*host);
  }
  if (testAuthority && std::find(list.hosts.begin(), list.hosts.end(), "localhost") == list.hosts.end()) {
    list.hosts.push_back("localhost");
  }
  return list;
}

}  // namespace corvessa::cdn
