// Session rules: the horizon, where generation starts, the meetings of a range and the cut-off
// between today's begun and future sessions.
#include "core/sessions.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zuvo::core {
namespace {

// The date is dereferenced unchecked, so only valid date texts may be passed.
CalendarDate day(std::string_view text) { return *parse_date(text); }

// The room name is left empty, since these rules read only the room id.
WeeklySlot slot(std::uint8_t weekday, std::string_view start, std::string_view end, std::string room = "r1") {
  return WeeklySlot{std::move(room), "", *parse_time_of_day(start), *parse_time_of_day(end), weekday};
}

TEST(SessionHorizon, EndDateElseEightyFourDaysPastTheLaterOfStartAndToday) {
  const struct {
    std::string_view start;
    std::optional<std::string_view> end;
    std::string_view today, horizon;
  } cases[] = {
      {"2026-01-01", std::nullopt, "2026-03-01", "2026-05-24"},
      {"2026-06-01", std::nullopt, "2026-03-01", "2026-08-24"},
      {"2026-01-01", "2026-02-15", "2026-03-01", "2026-02-15"},  // even when before today
      {"2026-01-01", "2027-01-01", "2026-03-01", "2027-01-01"},
  };
  for (const auto& c : cases) {
    const auto end = c.end ? std::optional<CalendarDate>(day(*c.end)) : std::nullopt;
    EXPECT_EQ(format_date(session_horizon(day(c.start), end, day(c.today))), c.horizon);
  }
}

TEST(GenerationStart, TheStartDateOnlyWhileTheGroupHasNoSession) {
  // A group with no sessions starts generating from its start date, however old. Once it has
  // sessions, generation starts at the later of its start and today.
  EXPECT_EQ(generation_start(day("2020-01-01"), false, day("2026-03-01")), day("2020-01-01"));
  EXPECT_EQ(generation_start(day("2020-01-01"), true, day("2026-03-01")), day("2026-03-01"));
  EXPECT_EQ(generation_start(day("2026-06-01"), true, day("2026-03-01")), day("2026-06-01"));
}

TEST(PlanMeetings, ByDateThenStartWithEqualStartsInListOrder) {
  // 2026-03-01 is a Sunday.
  const std::vector<WeeklySlot> slots = {slot(0, "10:00", "12:00", "a"), slot(3, "16:00", "17:30", "b"),
                                         slot(0, "08:00", "09:00", "c"), slot(0, "10:00", "11:00", "d")};
  // The range is inclusive, so both Sundays, 03-01 and 03-08, give meetings. Weekday 3 is
  // Wednesday, 03-04.
  const auto meetings = plan_meetings(day("2026-03-01"), day("2026-03-08"), slots);
  std::vector<std::string> seen;
  for (const auto& m : meetings) seen.push_back(format_date(m.date) + " " + format_hhmm(m.start) + " " + m.room_id);
  EXPECT_EQ(seen, (std::vector<std::string>{"2026-03-01 08:00 c", "2026-03-01 10:00 a", "2026-03-01 10:00 d",
                                            "2026-03-04 16:00 b", "2026-03-08 08:00 c", "2026-03-08 10:00 a",
                                            "2026-03-08 10:00 d"}));
  // meetings[3] is slot b, 16:00–17:30, which is 1050 - 960 = 90 minutes.
  EXPECT_EQ(meetings[3].minutes, 90);
  EXPECT_EQ(format_hhmm(meetings[3].end), "17:30");
}

TEST(PlanMeetings, NothingWithoutSlotsOrWhenTheRangeIsBackwards) {
  EXPECT_TRUE(plan_meetings(day("2026-03-01"), day("2026-03-31"), {}).empty());
  EXPECT_TRUE(plan_meetings(day("2026-03-08"), day("2026-03-01"), {slot(0, "10:00", "11:00")}).empty());
  // A range of one day still includes that day.
  EXPECT_EQ(plan_meetings(day("2026-03-01"), day("2026-03-01"), {slot(0, "10:00", "11:00")}).size(), 1u);
}

TEST(SessionCutoff, TodaysBusinessClockElseAllOrNothingOfToday) {
  // 2026-03-10T12:30:00Z is 14:30 on the centre's clock.
  const std::int64_t at_1430 = 1'773'145'800'000;
  const struct {
    std::string_view today, time;
  } cases[] = {
      {"2026-03-10", "14:30"},
      {"2026-03-09", "99:99"},  // a day already over: every session of it has begun
      {"2026-03-11", ""},       // a day still to come: none has
  };
  for (const auto& c : cases) {
    const SessionCutoff cutoff = session_cutoff(day(c.today), at_1430);
    EXPECT_EQ(cutoff.date, c.today);
    EXPECT_EQ(cutoff.time, c.time) << c.today;
  }
  // 23:30 UTC is already the next business day.
  EXPECT_EQ(session_cutoff(day("2026-03-11"), 1'773'185'400'000).time, "01:30");
}

}  // namespace
}  // namespace zuvo::core
