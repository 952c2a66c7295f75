// The setup group, answered before anybody is signed in: what build and data the page talks to,
// the first manager account, and the check of the computer for the first-run wizard.
#pragma once

#include <vector>

#include "app/frame/command.h"

namespace zuvo::app {

std::vector<CommandEntry> setup_commands();
std::vector<CommandEntry> system_check_commands();

}  // namespace zuvo::app
