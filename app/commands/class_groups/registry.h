// The class-group group: the group list, the live clash check and the save, the status changes,
// and the timetable. One file per area declares its commands.
#pragma once

#include <vector>

#include "app/frame/command.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> group_commands();
std::vector<CommandEntry> group_status_commands();
std::vector<CommandEntry> timetable_commands();

}  // namespace zuvo::app
