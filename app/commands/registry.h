// Every command group the dispatcher serves, each a folder under app/commands/.
#pragma once

#include <span>
#include <vector>

#include "app/dispatch/dispatcher.h"

namespace zuvo::app {

using CommandGroup = std::vector<CommandEntry> (*)();

std::span<const CommandGroup> command_groups();

}  // namespace zuvo::app
