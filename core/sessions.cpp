// Session horizon, generation start, planned meetings and the future-session cut-off.
#include "core/sessions.h"

#include <algorithm>

namespace zuvo::core {

// An end date wins even when it lies before today or the start, so a finished group's horizon can
// fall before its generation start, and plan_meetings then gives nothing.
CalendarDate session_horizon(const CalendarDate& start_date, const std::optional<CalendarDate>& end_date,
                             const CalendarDate& today) {
  if (end_date) return *end_date;
  // Example: start 2025-03-01, today 2025-03-10, no end date: the later day is 03-10, and 84 days
  // on gives 2025-06-02.
  return add_days(std::max(start_date, today), kSessionHorizonDays);
}

CalendarDate generation_start(const CalendarDate& start_date, bool has_sessions, const CalendarDate& today) {
  return has_sessions ? std::max(start_date, today) : start_date;
}

std::vector<PlannedMeeting> plan_meetings(const CalendarDate& from, const CalendarDate& to,
                                          const std::vector<WeeklySlot>& slots) {
  std::vector<PlannedMeeting> meetings;
  if (slots.empty()) return meetings;
  // Each day in the range is tested against every slot; when from is after to the loop never runs
  // and the list stays empty.
  for (CalendarDate day = from; day <= to; day = add_days(day, 1)) {
    const std::uint8_t weekday = weekday_of(day);
    std::vector<const WeeklySlot*> of_day;
    for (const WeeklySlot& slot : slots) {
      if (slot.weekday == weekday) of_day.push_back(&slot);
    }
    // stable_sort keeps slots with equal start minutes in list order, which std::sort would not
    // promise.
    std::stable_sort(of_day.begin(), of_day.end(),
                     [](const WeeklySlot* a, const WeeklySlot* b) { return a->start < b->start; });
    for (const WeeklySlot* slot : of_day) {
      meetings.push_back(PlannedMeeting{slot->room_id, day, slot->start, slot->end,
                                        static_cast<MinuteOfDay>(slot->end - slot->start)});
    }
  }
  return meetings;
}

SessionCutoff session_cutoff(const CalendarDate& today, std::int64_t now_ms) {
  SessionCutoff cutoff{format_date(today), {}};
  const CalendarDate now_date = business_date(now_ms);
  // Text order is time order for HH:MM, so "99:99" sorts after every real time and marks all of an
  // earlier day as begun, while the empty text sorts before every time and leaves all of a later
  // day in the future.
  if (today == now_date) {
    // The five characters after the "T" of the business clock's timestamp.
    cutoff.time = format_timestamp(now_ms + kBusinessOffsetMs).substr(11, 5);
  } else if (today < now_date) {
    cutoff.time = "99:99";
  }
  return cutoff;
}

}  // namespace zuvo::core
