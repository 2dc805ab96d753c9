// The one place that fills the command table: each area adds its commands
// here, next to the others.
#include "commands.hpp"

#include "cdn/http_commands.hpp"
#include "core/bulk.hpp"
#include "dialog/picked_files.hpp"
#include "kv/kv_store.hpp"
#include "pikafish/pikafish.hpp"
#include "recognition/recognition.hpp"

namespace corvessa {

void registerCommands(CommandTable& table) {
  registerBulkCommands(table);
  registerKvCommands(table);
  registerPikafishCommands(table);
  registerRecognitionCommands(table);
  registerCdnCommands(table);
  registerDialogCommands(table);
}

void releasePageResources(EngineState& state) { (void)pikafish::stop(state); }

void removeRunFiles() { removeStagedImages(); }

void removeStaleRunFiles(const std::filesystem::path& tempRoot) { removeStaleStagedImages(tempRoot); }

}  // namespace corvessa
