// The reports group: running and exporting the thirteen reports, the home dashboard, and showing
// an exported file in the file manager. One file per area declares its commands.
#pragma once

#include <vector>

#include "app/frame/command.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> report_commands();
std::vector<CommandEntry> home_commands();
std::vector<CommandEntry> open_path_commands();

}  // namespace zuvo::app
