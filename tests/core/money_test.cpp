// Money arithmetic: overflow at the edges, half-up percentages, the dinar text.
#include <gtest/gtest.h>

#include "core/money.h"
#include "tests/support/money.h"

namespace zuvo::core {
namespace {

using namespace money_literals;

TEST(Money, SumsDetectOverflowAtBothEnds) {
  const Dirhams max(INT64_MAX);
  const Dirhams min(INT64_MIN);
  EXPECT_EQ(checked_add(Dirhams(INT64_MAX - 1), 1_dh), max);
  EXPECT_FALSE(checked_add(max, 1_dh));
  EXPECT_FALSE(checked_sub(min, 1_dh));
  EXPECT_FALSE(checked_neg(min));
  EXPECT_FALSE(checked_mul(Dirhams(INT64_MAX / 2 + 1), 2));
  // Order matters: the first step that leaves the range fails even if later steps come back.
  EXPECT_FALSE(checked_sum({max, 1_dh, -1_dh}));
  EXPECT_EQ(checked_sum({max, -1_dh, 1_dh}), max);
  EXPECT_FALSE(MoneySum().add(max).add(1_dh).sub(5_dh).total());
}

TEST(Money, PercentOfRoundsHalfUpInWideArithmetic) {
  struct Case {
    std::int64_t amount;
    std::int64_t bp;
    std::optional<std::int64_t> expected;
  };
  const Case cases[] = {
      {10000, 1250, 1250},
      {3, 5000, 2},    // 1.5 rounds up
      {1, 4999, 0},    // 0.4999 rounds down
      {1, 5000, 1},    // exactly half rounds up
      {-3, 5000, -2},  // half away from zero
      {INT64_MAX, 10000, INT64_MAX},
      {INT64_MAX, 10001, std::nullopt},
      {INT64_MIN, 10000, INT64_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " x " + std::to_string(c.bp));
    auto got = percent_of(Dirhams(c.amount), BasisPoints(c.bp));
    if (c.expected) {
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, *c.expected);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

TEST(Money, TextWritesDinarsWithThreeDecimals) {
  struct Case {
    std::int64_t amount;
    const char* text;
  };
  const Case cases[] = {{0, "0.000"},
                        {2, "0.002"},
                        {58000, "58.000"},
                        {-1500, "-1.500"},
                        {12500, "12.500"},
                        {-1, "-0.001"},
                        {INT64_MIN, "-9223372036854775.808"},
                        {INT64_MAX, "9223372036854775.807"}};
  for (const Case& c : cases) EXPECT_EQ(money_text(Dirhams(c.amount)), c.text);
}

}  // namespace
}  // namespace zuvo::core
