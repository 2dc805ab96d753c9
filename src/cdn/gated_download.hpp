#pragma once
// Downloads to a file from addresses the page names (the engine's network
// file, the recognition models): every address, redirects included, passes
// the same gate as the page's HTTPS commands (https, an allowed host, no
// address literals).
#include <cstdint>
#include <variant>

#include "allow_list.hpp"
#include "net/download.hpp"

namespace corvessa::cdn {

struct GatedDownloadPolicy {
  DownloadPolicy network;
  AllowList allow;
};

// This run's: the test authority of the environment and the allow-list of
// the compiled content origin.
GatedDownloadPolicy gatedDownloadPolicyFromEnvironment();

std::variant<std::uint64_t, DownloadFailure> gatedDownload(DownloadRequest request, const GatedDownloadPolicy& policy);

}  // namespace corvessa::cdn
