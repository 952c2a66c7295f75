// A class group as it leaves the store: the one view of a group (its row, course and instructor
// names, enrolled count, own pay rule as stored, weekly slots as stored), read for one group or
// for every group of a status. Reads only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/money.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// One weekly slot exactly as stored.
struct GroupSlotView {
  std::string end;      // HH:MM
  std::string room_id;  // the empty text when none
  std::string start;    // HH:MM
  std::int64_t weekday = 0;
};

struct GroupView {
  std::int64_t capacity = 0;
  std::string course_id;
  std::string course_name;
  std::optional<std::string> end_date;  // none: open-ended
  std::int64_t enrolled = 0;            // enrollments active or frozen
  std::string id;
  std::string instructor_id;    // the empty text when none
  std::string instructor_name;  // the empty text when none or not found
  std::string name;             // the group's own name, without the course
  // The group's own pay rule text as stored, for the pay rules to put in normal form; none when the
  // column is null, blank or "null" (the instructor's default applies).
  std::optional<std::string> pay_rule;
  core::Dirhams price;
  std::string pricing_type;
  std::vector<GroupSlotView> slots;  // by weekday, then start time
  std::string start_date;
  std::string status;
  std::int64_t waiting = 0;  // no waiting list is kept: always 0
};

// The stored own-rule text of a pay_rule column: none for null, blank or "null" (after trimming).
std::optional<std::string> own_pay_rule_text(const std::optional<std::string>& column);

// The group's own pay rule as stored (none as above); none also when no group has the id.
StoreResult<std::optional<std::string>> load_own_pay_rule(Connection& conn, std::string_view group_id);

// The group with its course; a group that does not exist, or whose course row is missing, is an
// engine-level error (the command answers it as an internal failure).
StoreResult<GroupView> group_detail(Connection& conn, std::string_view group_id);

// The groups whose stored status is exactly `status` (every group when none), latest start date
// first. A status text outside the four simply matches nothing.
StoreResult<std::vector<GroupView>> list_groups(Connection& conn, const std::optional<std::string>& status);

}  // namespace zuvo::store
