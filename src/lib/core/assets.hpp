#pragma once
// The page's files, embedded in the executable: each compressed as one
// brotli stream in a single blob, found through a table sorted by path.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "reply.hpp"

namespace corvessa {

struct AssetEntry {
  const char* path;  // relative to the export folder, with a leading "/": "/index.html"
  std::uint64_t offset;
  std::uint64_t size;     // compressed bytes in the blob
  std::uint64_t rawSize;  // bytes after decompression
};

struct Asset {
  std::string path;  // the table key that answered
  Bytes bytes;
  std::string mimeType;
};

class AssetTable {
 public:
  // `entries` must be sorted by path (the packer writes them so).
  AssetTable(std::span<const AssetEntry> entries, const std::uint8_t* blob, std::size_t blobSize);

  const AssetEntry* find(std::string_view key) const;
  std::size_t size() const { return entries_.size(); }

  // Answers a request path of the page's origin: trailing "/" and percent
  // encoding removed, then the path, the path + ".html", the path +
  // "/index.html" and finally "/index.html". nullopt when none exists or the
  // entry cannot be decompressed.
  std::optional<Asset> serve(std::string_view requestPath) const;

  // The table key a request path resolves to, without decompressing.
  std::optional<std::string> resolve(std::string_view requestPath) const;

 private:
  std::span<const AssetEntry> entries_;
  const std::uint8_t* blob_;
  std::size_t blobSize_;
};

std::string percentDecode(std::string_view s);

// Web types by extension; images, sounds and fonts by their signature.
std::string mimeTypeFor(std::string_view path, std::span<const std::uint8_t> content);

Result<Bytes> brotliDecompress(std::span<const std::uint8_t> compressed, std::size_t rawSize);

// Adds the page's content security policy to an HTML document as the first
// element of its head.
std::string withContentSecurityPolicy(std::string_view html, std::string_view policy);

// Where the page's export lists the outside origins it talks to: written at
// build time from the same endpoint settings the page is built with.
inline constexpr const char* kConnectOriginsPath = "/connect-origins.json";

// The origins listed there; an entry that is not a plain https origin
// ("https://host" or "https://host:port") is left out, and so is everything
// when the file is missing or unreadable.
std::vector<std::string> connectOriginsOf(const AssetTable& assets);

// The page's content security policy: scripts only from the app, and network
// reads and media only from the app and `origins`, so a script in the page
// cannot reach any other address.
// `connectOnly`: origins the page's scripts may post to and read from, but
// load nothing else from (the host's loopback upload endpoint).
std::string contentSecurityPolicy(const std::vector<std::string>& origins,
                                  const std::vector<std::string>& connectOnly = {});

}  // namespace corvessa
