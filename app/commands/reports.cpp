// Commands of the reports group. None is built yet, so none of their names is known.
#include "app/commands/groups.h"

namespace zuvo::app {

std::span<const CommandEntry> reports_commands() { return {}; }

}  // namespace zuvo::app
