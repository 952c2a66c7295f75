// The one JSON form of a class group, which the list, the save and the status change all answer:
// its row, names, counts and slots, with its own pay rule as the rule's object in normal form.
#pragma once

#include <string_view>

#include "app/frame/command.h"
#include "store/class_groups/groups.h"

namespace zuvo::app {

// Keys in ascending order; `pay_rule` null when the group has no rule of its own.
Json group_json(const store::GroupView& group);

// The group read afresh (after a write, under the same lock); a group that cannot be read is an
// internal failure.
Result<Json> group_detail_json(store::Connection& conn, std::string_view group_id);

}  // namespace zuvo::app
