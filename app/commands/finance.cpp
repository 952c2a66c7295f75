// Commands of the finance group. None is built yet, so none of their names is known.
#include "app/commands/groups.h"

namespace zuvo::app {

std::span<const CommandEntry> finance_commands() { return {}; }

}  // namespace zuvo::app
