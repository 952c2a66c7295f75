// The locking rule: locks, closes and reopens ordered by their shared sequence.
#include <gtest/gtest.h>

#include "core/lock_state.h"

namespace zuvo::core {
namespace {

// Every day here is in March 2024; the cast expects 1 to 31.
CalendarDate march(int day) { return *make_date(2024, 3, static_cast<std::uint8_t>(day)); }
// The third field is false for a lock and true for a close.
LockRow lock(std::int64_t seq, int day) { return LockRow{seq, march(day), false}; }
LockRow close(std::int64_t seq, int day) { return LockRow{seq, march(day), true}; }
ReopenRow reopen(std::int64_t seq, int day) { return ReopenRow{seq, march(day)}; }

// With no reopen, a day is locked when it is on or before the latest date any lock or close
// reaches. A reopen frees only its own day, and after it only rows with a higher sequence count: a
// newer lock reaching the day, or a newer close of that same day. Rows older than the last reopen
// never lock it again, and reopens without locks change nothing.
TEST(LockState, LocksClosesAndReopensBySequence) {
  struct Case {
    const char* name;
    LockState state;
    int day;
    bool locked;
  };
  const Case cases[] = {
      {"no locks, reopens alone", {{}, {reopen(1, 5)}}, 5, false},
      {"lock through the 10th: the 10th", {{lock(1, 10)}, {}}, 10, true},
      {"lock through the 10th: earlier", {{lock(1, 10)}, {}}, 1, true},
      {"lock through the 10th: the 11th", {{lock(1, 10)}, {}}, 11, false},
      {"reopened 5th", {{lock(1, 10)}, {reopen(2, 5)}}, 5, false},
      {"neighbour of a reopen (4th)", {{lock(1, 10)}, {reopen(2, 5)}}, 4, true},
      {"neighbour of a reopen (6th)", {{lock(1, 10)}, {reopen(2, 5)}}, 6, true},
      {"closed again after the reopen", {{lock(1, 10), close(3, 5)}, {reopen(2, 5)}}, 5, true},
      {"a close of another day", {{lock(1, 10), close(3, 6)}, {reopen(2, 5)}}, 5, false},
      {"a newer lock short of the day", {{lock(1, 10), lock(3, 3)}, {reopen(2, 5)}}, 5, false},
      {"a newer lock through the day", {{lock(1, 10), lock(3, 5)}, {reopen(2, 5)}}, 5, true},
      {"a newer lock past the day", {{lock(1, 10), lock(3, 8)}, {reopen(2, 5)}}, 5, true},
      {"only rows newer than the last reopen count",
       {{lock(1, 10), close(3, 5)}, {reopen(2, 5), reopen(4, 5)}},
       5,
       false},
      {"a later close moves the locked-through date", {{lock(1, 10), close(2, 12)}, {}}, 11, true},
      {"an older lock does not re-lock", {{lock(1, 10), lock(2, 10)}, {reopen(3, 5)}}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_locked(c.state, march(c.day)), c.locked);
  }
}

// A free day is returned as it is. Otherwise the walk goes forward: from the 5th it stops at the
// reopened 7th, and from the 8th at the 11th, the first day after the lock. The walk also crosses
// into the next year.
TEST(LockState, NextUnlockedDayWalksPastTheLockedDays) {
  LockState state{{lock(1, 10)}, {reopen(2, 7)}};
  EXPECT_EQ(next_unlocked_day(state, march(5)), march(7));
  EXPECT_EQ(next_unlocked_day(state, march(8)), march(11));
  EXPECT_EQ(next_unlocked_day(state, march(20)), march(20));
  LockState year_end{{LockRow{1, *make_date(2024, 12, 31), false}}, {}};
  EXPECT_EQ(next_unlocked_day(year_end, *make_date(2024, 12, 30)), *make_date(2025, 1, 1));
}

TEST(LockState, DatePartAndDayMonthYearText) {
  // Text longer than ten bytes is cut to its first ten. Unpadded or empty text is returned as
  // given.
  EXPECT_EQ(date_part("2024-03-01"), "2024-03-01");
  EXPECT_EQ(date_part("2024-03-01T10:00"), "2024-03-01");
  EXPECT_EQ(date_part("2024-3-1"), "2024-3-1");
  EXPECT_EQ(date_part(""), "");
  // An 11th byte inside a character: the whole text is kept (and so fails to parse).
  EXPECT_EQ(date_part("2024-03-0\xD9\xA1"), "2024-03-0\xD9\xA1");
  // Day and month are zero-padded, day first, then a four-digit year.
  EXPECT_EQ(format_date_dmy(*make_date(2025, 3, 7)), "07/03/2025");
  EXPECT_EQ(format_date_dmy(*make_date(2024, 12, 31)), "31/12/2024");
}

}  // namespace
}  // namespace zuvo::core
