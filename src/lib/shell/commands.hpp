#pragma once
#include "core/command_table.hpp"

namespace corvessa {
void registerCommands(CommandTable& table);
}
