// The catalogue group: the centre's profile (also before the first account exists), display
// preferences, courses, rooms and the catalogue lists. One file per area declares its commands.
#pragma once

#include <vector>

#include "app/frame/command.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> center_commands();
std::vector<CommandEntry> preference_commands();
std::vector<CommandEntry> course_commands();
std::vector<CommandEntry> room_commands();
std::vector<CommandEntry> catalog_list_commands();

}  // namespace zuvo::app
