// When a group meets, as rules: how far ahead its sessions are generated (the horizon), from which
// day generation starts, the dated meetings its weekly slots give between two days, and the
// cut-off that separates a group's future sessions from the ones already begun today. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/scheduling.h"

namespace zuvo::core {

// An open-ended group has sessions this many days past the later of its start and today.
inline constexpr std::int64_t kSessionHorizonDays = 84;

// The last day sessions are generated for: the end date when there is one (even when past),
// else the later of the start date and today plus 84 days.
CalendarDate session_horizon(const CalendarDate& start_date, const std::optional<CalendarDate>& end_date,
                             const CalendarDate& today);

// The first day sessions are generated for: the start date for a group that has no session row
// at all (so its past meetings are generated too), else the later of the start date and today.
CalendarDate generation_start(const CalendarDate& start_date, bool has_sessions, const CalendarDate& today);

// One dated meeting that a weekly slot gives.
struct PlannedMeeting {
  std::string room_id;
  CalendarDate date;
  MinuteOfDay start = 0;
  MinuteOfDay end = 0;
  MinuteOfDay minutes = 0;  // end minus start, always positive
};

// Every meeting from `from` to `to` inclusive (none when `from` is after `to`): by date, then by
// start minute, slots with equal starts in the order of the list.
std::vector<PlannedMeeting> plan_meetings(const CalendarDate& from, const CalendarDate& to,
                                          const std::vector<WeeklySlot>& slots);

// Sessions after this point are a group's future ones: a later date, or `date` with a start time
// after `time` (both texts, compared as stored).
struct SessionCutoff {
  std::string date;  // today as YYYY-MM-DD
  std::string time;  // HH:MM of the business clock now; "99:99" or "" when `today` is not now's day
};

// For `today` the business clock's time of `now_ms` when today is now's business date; when today
// is earlier than that date all of today is past ("99:99"), when later none of it is ("").
SessionCutoff session_cutoff(const CalendarDate& today, std::int64_t now_ms);

}  // namespace zuvo::core
