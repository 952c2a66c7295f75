// The one form of a class group, which the list, the save and the status change all answer.
#pragma once

#include <string_view>

#include "app/commands/class_groups/records.h"
#include "app/frame/command.h"
#include "store/class_groups/groups.h"

namespace zuvo::app {

// The group with its own rule in normal form.
GroupDetail group_detail(store::GroupView group);

// The group read afresh (after a write, under the same lock); a group that cannot be read is an
// internal failure.
Result<GroupDetail> load_group_detail(store::Connection& conn, std::string_view group_id);

}  // namespace zuvo::app
