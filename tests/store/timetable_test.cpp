// The timetable: its range check (real days, in order, 400 days at most) and its rows in date,
// start and room order, of every status and group.
#include "store/class_groups/timetable.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "store/connection.h"
#include "store/store.h"
#include "tests/support/group_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

// Equal ends are accepted, and so are ends exactly 400 days apart, but 401 days is refused on
// "to". An end before the start is also refused on "to". An unpadded month, a day the month lacks
// and a leading space are each refused with the date message on "date".
TEST(TimetableRange, RealDaysInOrderAtMostFourHundredDaysApart) {
  const struct {
    std::string_view from, to;
    std::optional<std::string_view> message;  // none: accepted
    std::string_view field;
  } cases[] = {
      {"2026-01-01", "2026-01-01", std::nullopt, ""},
      {"2026-01-01", "2027-02-05", std::nullopt, ""},  // exactly 400 days
      {"2026-01-01", "2027-02-06", "اختر فترة أقصر من سنة.", "to"},
      {"2026-01-02", "2026-01-01", "تاريخ النهاية يجب أن يكون بعد تاريخ البداية.", "to"},
      {"2026-2-3", "2026-03-01", "التاريخ غير صحيح.", "date"},
      {"2026-01-01", "2026-02-30", "التاريخ غير صحيح.", "date"},
      {"2026-03-01", " 2026-03-02", "التاريخ غير صحيح.", "date"},
  };
  for (const auto& c : cases) {
    auto range = check_timetable_range(c.from, c.to);
    // Accepted cases check only success, not the returned range.
    if (!c.message) {
      EXPECT_TRUE(range) << c.from << " " << c.to;
      continue;
    }
    // ASSERT, so a wrongly accepted range never reaches error() below.
    ASSERT_FALSE(range) << c.from << " " << c.to;
    EXPECT_EQ(range.error().text(), *c.message);
    EXPECT_EQ(range.error().field(), std::string(c.field));
  }
}

TEST(ListTimetable, EveryStatusInDateStartThenRoomOrderWithTheNames) {
  test::TestStore db;
  test::GroupRows rows(db.store.conn);
  const std::string course = rows.course("برمجة");
  const std::string teacher = rows.instructor("سالم");
  const std::string room_b = rows.room("ب");
  const std::string room_a = rows.room("أ");
  const std::string taught = rows.group({.course_id = course, .name = "أ1", .instructor_id = teacher});
  // The completed group has no instructor, so its rows show empty instructor names.
  const std::string untaught = rows.group({.course_id = course, .name = "ب1", .status = "completed"});
  rows.session(taught, "2026-03-02", "10:00", "11:00", room_b);
  rows.session(untaught, "2026-03-02", "10:00", "11:00", room_a, "held");
  rows.session(untaught, "2026-03-02", "10:00", "11:00", std::nullopt, "cancelled");
  rows.session(taught, "2026-03-02", "09:00", "10:00", room_b);
  rows.session(taught, "2026-03-01", "18:00", "19:00", room_a);
  rows.session(taught, "2026-02-28", "10:00", "11:00", room_a);  // outside the range
  // Sessions on the day before and the day after frame the range, so both of its ends are shown to
  // be inclusive.
  rows.session(taught, "2026-03-03", "10:00", "11:00", room_a);  // outside the range

  // The range includes both end days.
  auto listed = list_timetable(db.store.conn, test::day("2026-03-01"), test::day("2026-03-02"));
  ASSERT_TRUE(listed) << listed.error().display();
  std::vector<std::string> seen;
  for (const TimetableRow& row : *listed) {
    seen.push_back(row.date + " " + row.start + " " + row.room_name + " " + row.status + " " + row.group_name + " " +
                   row.instructor_name);
  }
  // Rows are ordered by date, then start, then room. A session without a room sorts before those
  // with one, and room أ comes before room ب though ب was created first. Held, cancelled and
  // scheduled sessions, and completed groups, are all listed.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "2026-03-01 18:00 أ scheduled أ1 سالم",
                      "2026-03-02 09:00 ب scheduled أ1 سالم",
                      "2026-03-02 10:00  cancelled ب1 ",  // no room: first among equals
                      "2026-03-02 10:00 أ held ب1 ",
                      "2026-03-02 10:00 ب scheduled أ1 سالم",
                  }));
  // The roomless session has no room id, and its room name is the empty text seen above.
  EXPECT_FALSE((*listed)[2].room_id);
  EXPECT_EQ((*listed)[3].room_id, room_a);
  EXPECT_EQ((*listed)[0].course_name, "برمجة");
  // Minutes are derived from start and end: 18:00 to 19:00 gives 60.
  EXPECT_EQ((*listed)[0].minutes, 60);
}

}  // namespace
}  // namespace zuvo::store
