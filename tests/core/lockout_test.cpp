// The lockout arithmetic: when a wrong password locks, when a run-out lock restarts the count,
// and which stored lock texts count as a lock.
#include "core/lockout.h"

#include <gtest/gtest.h>

namespace zuvo::core {
namespace {

// Each case starts from a stored failed count and lock end. Reaching five sets the lock end to now
// plus 900,000 ms (15 minutes), and counts beyond five lock the same way. A lock that has ended,
// even at exactly now, restarts the count, so this wrong password makes it 1.
TEST(Lockout, WrongPasswordCountsAndLocksAtTheFifth) {
  constexpr std::int64_t now = 1'700'000'000'000;
  struct Case {
    const char* name;
    std::uint32_t failed;
    std::optional<std::int64_t> until;
    std::uint32_t count;
    std::optional<std::int64_t> lock;
  };
  const Case cases[] = {
      {"first wrong password", 0, std::nullopt, 1, std::nullopt},
      {"fourth", 3, std::nullopt, 4, std::nullopt},
      {"fifth locks for 15 minutes", 4, std::nullopt, 5, now + 900'000},
      {"beyond five still locks", 7, std::nullopt, 8, now + 900'000},
      {"a lock that ran out restarts the count", 5, now - 1, 1, std::nullopt},
      {"a lock ending exactly now has run out", 5, now, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrongPasswordStep step = after_wrong_password(c.failed, c.until, now);
    EXPECT_EQ(step.failed_attempts, c.count);
    EXPECT_EQ(step.locked_until, c.lock);
  }
  // lock_running is strict: a lock ending exactly now is over, and no lock end means no lock.
  EXPECT_TRUE(lock_running(now + 1, now));
  EXPECT_FALSE(lock_running(now, now));
  EXPECT_FALSE(lock_running(std::nullopt, now));
}

TEST(Lockout, ReadsOnlyDecimalLockEnds) {
  EXPECT_EQ(parse_lock_until("1700000900000"), 1'700'000'900'000);
  EXPECT_EQ(parse_lock_until("-5"), -5);
  // Only an optional minus and digits that fit in int64 are read; surrounding space, exponents, a
  // lone sign or overflow give nullopt.
  for (std::string_view bad : {"", "17e11", " 1700000900000", "1700000900000 ", "soon", "99999999999999999999", "-"}) {
    EXPECT_EQ(parse_lock_until(bad), std::nullopt) << bad;
  }
  EXPECT_EQ(parse_lock_until(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace zuvo::core
