#pragma once
// Board recognition commands: the models' download and cache, recognising a
// staged image, and moving images between the page and the staging folder.
#include "core/command_table.hpp"

namespace corvessa {

void registerRecognitionCommands(CommandTable& table);

// Removes the staged images; the program calls it on the way out.
void removeStagedImages();

}  // namespace corvessa
