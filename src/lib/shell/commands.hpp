#pragma once
#include <filesystem>

#include "core/command_table.hpp"
#include "core/engine_state.hpp"

namespace corvessa {
void registerCommands(CommandTable& table);

// A new page document knows nothing of the engine the old one started: stop
// it, so the new page's first start finds the slot empty.
void releasePageResources(EngineState& state);

// On the way out: files the program keeps only while it runs (staged images).
void removeRunFiles();

// At start: the run files of this user's runs that were killed.
void removeStaleRunFiles(const std::filesystem::path& tempRoot);
}  // namespace corvessa
