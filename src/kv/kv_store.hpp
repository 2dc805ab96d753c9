#pragma once
// The page's key-value store: one file "<key>.json" per key in the folder
// "kv" of the per-user data directory, holding exactly the value's bytes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command_table.hpp"
#include "core/result.hpp"

namespace corvessa::kv {

namespace fs = std::filesystem;

// One or more of A-Z a-z 0-9 - . _ and never "..".
bool validKey(std::string_view key);

// Checks the key, then resolves and creates the store folder; answers the
// key's file. Nothing is touched for a bad key.
Result<fs::path> keyFilePath(const fs::path& dataDir, std::string_view key);

// The store's operations on a given data directory.
Result<std::optional<std::string>> get(const fs::path& dataDir, std::string_view key);
Status set(const fs::path& dataDir, std::string_view key, std::string_view value);
Status remove(const fs::path& dataDir, std::string_view key);

// The keys that begin with `prefix` (itself a valid key), sorted.
Result<std::vector<std::string>> list(const fs::path& dataDir, std::string_view prefix);

// A key file that cannot be read as UTF-8 is moved aside before `get`
// answers its error: to "<key>.unreadable", or "<key>.unreadable-<n>" when
// earlier copies exist (a copy is never replaced). Answers the copy's key.
std::string unreadableCopyKey(std::string_view key, int n);
Result<std::string> setAside(const fs::path& keyFile, std::string_view key);

// The first half of a write: the new value, flushed, in the key's temporary
// file. Exposed so that a write cut short before its rename can be tested.
Status writeTemporary(const fs::path& keyFile, std::string_view value);
fs::path temporaryPath(const fs::path& keyFile);

// Removes the temporary files that writes cut short (a kill, a power loss)
// left in the store; the values they were replacing stay as they were. A key
// another running copy is writing right now is left alone. Answers how many
// went. Lock files that killed writers left go too. Run once at start.
std::size_t removeStaleTemporaries(const fs::path& dataDir);

}  // namespace corvessa::kv

namespace corvessa {
void registerKvCommands(CommandTable& table);
}
