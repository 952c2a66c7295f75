// Record ids: form, strict order within one process, and the counter's edge cases.
#include "core/ids.h"

#include <gtest/gtest.h>

#include <set>

#include "tests/support/test_system.h"

namespace zuvo::core {
namespace {

// A valid id has 36 characters with hyphens at 8, 13, 18 and 23 and lowercase hex elsewhere. The
// version nibble is 7, and the variant nibble lies in 8 to b, so its top bits are 10.
void expect_v7_form(const std::string& id) {
  ASSERT_EQ(id.size(), 36u) << id;
  for (size_t i = 0; i < id.size(); ++i) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      EXPECT_EQ(id[i], '-') << id;
    } else {
      EXPECT_TRUE((id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f')) << id;
    }
  }
  EXPECT_EQ(id[14], '7') << id;
  EXPECT_TRUE(id[19] == '8' || id[19] == '9' || id[19] == 'a' || id[19] == 'b') << id;
}

// The pinned clock gives all 5000 ids one timestamp. The first 13 characters are its 48 bits (12
// hex digits and a hyphen), so only the counter can make the text increase.
TEST(Ids, NewIdsInOneMillisecondIncreaseStrictlyAsText) {
  test::PinnedClock clock(1'711'922'400'000);
  std::string first = new_id();
  std::string previous = first;
  for (int i = 0; i < 5000; ++i) {
    std::string id = new_id();
    expect_v7_form(id);
    ASSERT_LT(previous, id);
    previous = id;
  }
  // One millisecond throughout: only the counter told them apart.
  EXPECT_EQ(previous.substr(0, 13), first.substr(0, 13));
}

// A random source that always answers with the same byte.
Uuid7Generator::RandomFill constant_random(std::uint8_t byte) {
  return [byte](std::span<std::uint8_t> out) {
    for (auto& b : out) b = byte;
  };
}

// 4 + 8 + 6 + 8 + 8 + 8 = 42 bits, so a full counter is (1 << 42) - 1.
std::uint64_t counter_of(const UuidBytes& u) {
  // 4 bits in byte 6, 8 in byte 7, 6 in byte 8 (after the variant), then bytes 9 to 11.
  return (std::uint64_t(u[6] & 0x0f) << 38) | (std::uint64_t(u[7]) << 30) | (std::uint64_t(u[8] & 0x3f) << 24) |
         (std::uint64_t(u[9]) << 16) | (std::uint64_t(u[10]) << 8) | std::uint64_t(u[11]);
}

// The first six bytes, read big-endian, form the 48-bit millisecond timestamp.
std::int64_t timestamp_of(const UuidBytes& u) {
  std::int64_t ts = 0;
  for (int i = 0; i < 6; ++i) ts = (ts << 8) | u[i];
  return ts;
}

// With every random byte 0xff, a fresh counter has all bits set except the top one, giving (1 <<
// 41) - 1. The next id in the same millisecond adds one, giving 1 << 41.
TEST(Ids, CounterStartsFreshEachMillisecondAndCountsWithinIt) {
  Uuid7Generator generator;
  auto random = constant_random(0xff);
  UuidBytes a = generator.next(1000, random);
  UuidBytes b = generator.next(1000, random);
  EXPECT_EQ(timestamp_of(a), 1000);
  EXPECT_EQ(counter_of(a), (std::uint64_t{1} << 41) - 1);  // random, top bit clear
  EXPECT_EQ(counter_of(b), std::uint64_t{1} << 41);
  EXPECT_LT(uuid_text(a), uuid_text(b));
}

// Each generator starts as if it just issued an id at ms 1000. A clock behind that keeps 1000 and
// adds one to the counter. A full counter moves to 1001 and restarts from the random bytes, which
// are zero here. A later clock uses its own time.
TEST(Ids, ABackwardClockOrAFullCounterNeverBreaksTheOrder) {
  const std::uint64_t full = (std::uint64_t{1} << 42) - 1;
  auto random = constant_random(0x00);
  struct Case {
    std::string_view what;
    std::uint64_t counter;
    std::int64_t clock;
    std::int64_t want_ts;
    std::uint64_t want_counter;
  };
  const Case cases[] = {
      {"clock went back", 7, 900, 1000, 8},     {"same millisecond", 7, 1000, 1000, 8},
      {"counter full", full, 1000, 1001, 0},    {"counter full, clock went back", full, 10, 1001, 0},
      {"new millisecond", full, 2000, 2000, 0},
  };
  for (const Case& c : cases) {
    Uuid7Generator generator(1000, c.counter);
    UuidBytes id = generator.next(c.clock, random);
    EXPECT_EQ(timestamp_of(id), c.want_ts) << c.what;
    EXPECT_EQ(counter_of(id), c.want_counter) << c.what;
    EXPECT_EQ(id[6] >> 4, 7) << c.what;
    EXPECT_EQ(id[8] >> 6, 2) << c.what;
  }
}

// All 64 texts being distinct is a likelihood check on the random bits, not a guarantee.
TEST(Ids, RandomV4CarriesVersionAndVariantBits) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    UuidBytes u = random_uuid_v4();
    EXPECT_EQ(u[6] >> 4, 4);
    EXPECT_EQ(u[8] >> 6, 2);
    seen.insert(uuid_text(u));
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace
}  // namespace zuvo::core
