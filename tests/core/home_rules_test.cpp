// The home dashboard's clock rules.
#include "core/home_rules.h"

#include <gtest/gtest.h>

namespace zuvo::core {
namespace {

// The start minute counts as now and the end minute as done, so the meeting is now from 16:00
// through 17:59.
TEST(HomeRules, MeetingStateAroundItsStartAndEnd) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"15:59", "upcoming"}, {"16:00", "now"}, {"17:59", "now"}, {"18:00", "done"}};
  for (const auto& [at, state] : cases) EXPECT_EQ(meeting_state(parse_hhmm(at), "16:00", "18:00"), state) << at;
}

// Each side of the colon is read as a signed number where it can be: "+9:-5" is 9 * 60 - 5 = 535.
// An unreadable hour counts as zero, so "ab:30" gives 30. Text with no colon and empty text give
// 0.
TEST(HomeRules, SlotTimesReadAsFarAsTheyGo) {
  EXPECT_EQ(parse_hhmm("16:30"), 990);
  EXPECT_EQ(parse_hhmm("+9:-5"), 535);
  EXPECT_EQ(parse_hhmm("ab:30"), 30);
  EXPECT_EQ(parse_hhmm("7"), 0);
  EXPECT_EQ(parse_hhmm(""), 0);
}

TEST(HomeRules, LocalMinuteOfTheDay) {
  // 23:30 UTC is 01:30 at the centre.
  EXPECT_EQ(local_minute_of_day(day_number(*parse_date("2026-03-05")) * 86'400'000 + 23 * 3'600'000 + 30 * 60'000), 90);
  // Epoch zero is midnight UTC, so 120 shows the centre's clock two hours ahead of UTC.
  EXPECT_EQ(local_minute_of_day(0), 120);
}

// Fully paid wins regardless of date. Otherwise a due date before today with part unpaid is
// overdue, a due date of today with some paid is partial, and one with nothing paid is due.
TEST(HomeRules, InstallmentWords) {
  EXPECT_EQ(installment_status_word("2026-03-01", 100, 100, "2026-03-05"), "paid");
  EXPECT_EQ(installment_status_word("2026-03-04", 100, 40, "2026-03-05"), "overdue");
  EXPECT_EQ(installment_status_word("2026-03-05", 100, 40, "2026-03-05"), "partial");
  EXPECT_EQ(installment_status_word("2026-03-05", 100, 0, "2026-03-05"), "due");
}

}  // namespace
}  // namespace zuvo::core
