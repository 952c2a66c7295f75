// Commands of the staff group. None is built yet, so none of their names is known.
#include "app/commands/groups.h"

namespace zuvo::app {

std::span<const CommandEntry> staff_commands() { return {}; }

}  // namespace zuvo::app
