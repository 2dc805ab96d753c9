/*
 * Copies the policy's allow-list into a gate callback on the request, so that urlGateRefusal
 * judges URLs for downloadToFile, which itself receives just the network half of the policy.
 */
#include "gated_download.hpp"

#include "http_commands.hpp"

namespace corvessa::cdn {

GatedDownloadPolicy gatedDownloadPolicyFromEnvironment() {
  GatedDownloadPolicy p;
  p.network = downloadPolicyFromEnvironment();
  p.allow = allowListOfThisRun(p.network);
  return p;
}

std::variant<std::uint64_t, DownloadFailure> gatedDownload(DownloadRequest request, const GatedDownloadPolicy& policy) {
  request.gate = [allow = policy.allow](const std::string& url) { return urlGateRefusal(url, allow); };
  return downloadToFile(request, policy.network);
}

}  // namespace corvessa::cdn
