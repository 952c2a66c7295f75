// The students group: the list with dues, search, the duplicate check, registration and the
// profile. One file per area declares its commands.
#pragma once

#include <vector>

#include "app/frame/command.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> student_commands();
std::vector<CommandEntry> student_profile_commands();

}  // namespace zuvo::app
