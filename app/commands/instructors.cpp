// Commands of the instructors group. None is built yet, so none of their names is known.
#include "app/commands/groups.h"

namespace zuvo::app {

std::span<const CommandEntry> instructors_commands() { return {}; }

}  // namespace zuvo::app
