// The staff group: signing in and out and who is signed in, the permission catalogue, staff
// accounts, and the activity log. One file per area declares its commands.
#pragma once

#include <vector>

#include "app/frame/command.h"
#include "app/frame/word_fields.h"
#include "core/permissions.h"

namespace zuvo::app {

std::vector<CommandEntry> sign_in_commands();
std::vector<CommandEntry> staff_account_commands();
std::vector<CommandEntry> activity_log_commands();

}  // namespace zuvo::app
