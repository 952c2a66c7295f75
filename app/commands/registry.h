// Every command group the dispatcher serves, each a folder under app/commands/.
#pragma once

#include <span>
#include <vector>

#include "app/dispatch/dispatcher.h"

namespace zuvo::app {

using CommandGroup = std::vector<CommandEntry> (*)();

std::span<const CommandGroup> command_groups();

// Every built command, in the order of its group: the table the program's dispatcher is given.
const CommandTable& command_table();
// The commands built so far (every entry's name is one of the 62).
std::span<const CommandEntry> built_commands();

}  // namespace zuvo::app
