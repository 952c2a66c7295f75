// The stored weekly timetable read for the schedule rules: a group's valid slots, every group that
// still meets with its slots, the stored facts of one group that a save or a status change checks
// against, the proposed group turned into the schedule the clash detection compares, the live
// conflict check, and the clock form the messages use. Reads only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "core/group_rules.h"
#include "core/scheduling.h"
#include "store/class_groups/input.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

inline constexpr std::string_view kUnknownGroupStatusMessage = "حالة المجموعة غير معروفة.";
inline constexpr std::string_view kBadGroupStartMessage = "تاريخ بداية المجموعة غير صحيح.";
inline constexpr std::string_view kBadGroupEndMessage = "تاريخ نهاية المجموعة غير صحيح.";

// Whether messages show times on the 12-hour clock (the preference `time_format` is "12h"); any
// other value or a failure to read the preferences means the 24-hour clock.
bool read_time_format(Connection& conn);

// The group's stored slots that pass the slot check, by weekday then start time; others are
// dropped without a message.
StoreResult<std::vector<core::WeeklySlot>> load_group_slots(Connection& conn, std::string_view group_id);

// Every planned or open group whose course exists, with its slots, in the order groups were
// created. Rows with an unreadable start date or status are skipped; an unreadable end date is none.
StoreResult<std::vector<core::GroupSchedule>> active_group_schedules(Connection& conn);

struct RoomRef {
  std::string name;
  std::string status;  // "active" or "archived"
};
StoreResult<std::optional<RoomRef>> lookup_room(Connection& conn, std::string_view room_id);

// What is stored of one group that the checks and the change decisions need.
struct GroupFacts {
  std::string course_id;
  std::string instructor_id;  // the empty text when none
  std::string pricing_type;
  core::Dirhams price_dh;
  std::vector<std::string> room_ids;     // of its slots, in load_group_slots order
  std::vector<core::SlotKey> slot_keys;  // sorted
  core::CalendarDate start_date;
  std::int64_t enrolled = 0;                   // enrollments active or frozen
  std::int64_t enrollment_count = 0;           // enrollments of any status
  std::optional<core::CalendarDate> end_date;  // none also for a stored text that is not a date
  core::GroupStatus status = core::GroupStatus::planned;
};

// None when no group has the id (taken exactly as given). A stored status outside the four is
// refused with "حالة المجموعة غير معروفة.", an unreadable start date with "تاريخ بداية المجموعة غير
// صحيح." (both without a field).
StoreResult<std::optional<GroupFacts>> check_group_input(Connection& conn, std::string_view group_id);

enum class ScheduleBuild {
  strict,   // saving: the first bad slot, then a bad start date, then a bad end date refuses
  lenient,  // the live check: bad slots are left out, a bad start is 1970-01-01, a bad end none
};

// The proposed group as the clash detection sees it: "course — name" (the trimmed name alone when
// the course is missing), the instructor's name, the checked slots in the order sent, the dates.
// Strict refusals carry their field: "slots", "start_date" or "end_date".
StoreResult<core::GroupSchedule> build_group_schedule(Connection& conn, const GroupIn& input, core::GroupStatus status,
                                                      ScheduleBuild mode);

// The clashes of a group being planned or edited, before anything is saved: an edited group keeps
// its stored status (a group not found counts as planned), the input is built leniently, and it
// is compared with every group that still meets.
StoreResult<std::vector<core::GroupConflict>> find_group_conflicts(Connection& conn, const GroupIn& input);

}  // namespace zuvo::store
