// The pay rule in force for a class group (the group's own rule, else its instructor's default),
// read from the stored texts, and a rule as change-journal fields.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/calendar.h"
#include "core/pay_rules.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The pay context of one class group.
struct GroupPay {
  std::string instructor_id;
  core::PayRule rule;
  std::optional<core::CalendarDate> rule_set_at;  // the day the group's own rule last changed
};

// None for a group id that names no group, a group without instructor, or one whose instructor row
// is missing. Reads only; works inside or outside a write transaction.
StoreResult<std::optional<GroupPay>> load_group_pay_rule(Connection& conn, std::string_view group_id);

// Whether a group's stored `pay_rule` counts as a rule of its own: not NULL, and neither empty nor
// the word null once the white space around it is removed.
bool group_rule_is_set(const std::optional<std::string>& stored);

// The rule as the object the change journal records: the same members as its stored text.
Fields pay_rule_fields(const core::PayRule& rule);

}  // namespace zuvo::store
