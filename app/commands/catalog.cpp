// Commands of the catalog group. None is built yet, so none of their names is known.
#include "app/commands/groups.h"

namespace zuvo::app {

std::span<const CommandEntry> catalog_commands() { return {}; }

}  // namespace zuvo::app
