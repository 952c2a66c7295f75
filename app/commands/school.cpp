// Commands of the school group. None is built yet, so none of their names is known.
#include "app/commands/groups.h"

namespace zuvo::app {

std::span<const CommandEntry> school_commands() { return {}; }

}  // namespace zuvo::app
