#pragma once
// Board recognition commands: the models' download and cache, recognising a
// staged image, and moving images between the page and the staging folder.
#include <filesystem>

#include "core/command_table.hpp"

namespace corvessa {

void registerRecognitionCommands(CommandTable& table);

// Removes the staged images; the program calls it on the way out.
void removeStagedImages();

// Removes what runs of this user that were killed left in `tempRoot`; the
// program calls it at start.
void removeStaleStagedImages(const std::filesystem::path& tempRoot);

}  // namespace corvessa
