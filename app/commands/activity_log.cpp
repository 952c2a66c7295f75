// Commands of the activity log group. None is built yet, so none of their names is known.
#include "app/commands/groups.h"

namespace zuvo::app {

std::span<const CommandEntry> activity_log_commands() { return {}; }

}  // namespace zuvo::app
