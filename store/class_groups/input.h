// A class group as the page sends it for a conflict check or a save: the record and its weekly
// slots, field for field as they arrive (texts unchecked; the checks parse them in their turn).
// The group's own pay rule travels beside it (store/class_groups/save.h), already read by the pay rules.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/money.h"

namespace zuvo::store {

struct SlotIn {
  std::int64_t weekday = 0;  // 0 = Sunday ... 6 = Saturday; other numbers are refused or skipped by the slot check
  std::string start;         // for example "16:00"
  std::string end;
  std::string room_id;  // the empty text: no room chosen
};

struct GroupIn {
  std::optional<std::string> id;  // none: a new group
  std::string course_id;
  std::string name;
  std::string pricing_type;  // meant to be "fixed" or "monthly"
  core::Dirhams price;       // the whole course, or one month
  std::int64_t capacity = 0;
  std::string start_date;               // YYYY-MM-DD
  std::optional<std::string> end_date;  // none: open-ended
  std::string instructor_id;            // the empty text: none chosen
  std::vector<SlotIn> slots;            // in the page's order
  std::optional<std::string> status;    // the wanted status of a new group; ignored for an edit
};

}  // namespace zuvo::store
