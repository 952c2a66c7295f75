// The timetable: the class sessions of every group between two days, with the names the schedule
// screen draws, and the check of the asked range (real days, in order, at most 400 days apart).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/calendar.h"
#include "store/forward.h"
#include "store/store_error.h"

namespace zuvo::store {

// The longest range one timetable answer covers, in days between its first and last day.
inline constexpr std::int64_t kTimetableMaxDays = 400;

struct TimetableRange {
  core::CalendarDate from;
  core::CalendarDate to;
};

// Both texts exactly YYYY-MM-DD naming real days, else "التاريخ غير صحيح." (field "date"); `to`
// not before `from`, else "تاريخ النهاية يجب أن يكون بعد تاريخ البداية." (field "to"); at most 400
// days apart, else "اختر فترة أقصر من سنة." (field "to").
StoreResult<TimetableRange> check_timetable_range(std::string_view from, std::string_view to);

struct TimetableRow {
  std::string session_id;
  std::string group_id;
  std::string group_name;
  std::string course_name;
  std::string date;   // YYYY-MM-DD as stored
  std::string start;  // HH:MM as stored
  std::string end;
  std::optional<std::string> room_id;
  std::string room_name;        // the empty text without a room
  std::string instructor_name;  // the group's current instructor; the empty text without one
  std::string status;           // "scheduled", "held" or "cancelled"
  std::int64_t minutes = 0;
};

// Every session dated from `from` to `to` inclusive, of every status and every group, by date, then
// start time, then room name (sessions without a room first among equals).
StoreResult<std::vector<TimetableRow>> list_timetable(Connection& conn, const core::CalendarDate& from,
                                                      const core::CalendarDate& to);

}  // namespace zuvo::store
