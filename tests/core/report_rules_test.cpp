// Single report figures: margins, ageing buckets, month labels, days late, cash-day status.
#include "core/report_rules.h"

#include <gtest/gtest.h>

namespace zuvo::core {
namespace {

// The margin is profit × 10000 / net, rounded half away from zero. For example, 60000 / 90000 =
// 6666.67 gives 6667, and 1 / 20000 = 0.5 bp gives 1, while -1 gives -1. A net of zero gives 0.
// INT64_MIN / 1 is refused, yet INT64_MAX over itself yields 10000.
TEST(ReportRules, MarginRoundsHalvesAwayFromZeroAndRefusesWhatDoesNotFit) {
  struct Case {
    std::int64_t profit, net;
    std::optional<std::int64_t> margin;
  };
  const Case cases[] = {
      {60000, 90000, 6667},
      {1, 20000, 1},
      {-1, 20000, -1},
      {5, 0, 0},
      {1, 2, 5000},
      {-30000, -60000, 5000},
      {30000, -60000, -5000},
      {0, 7, 0},
      {INT64_MIN, 1, std::nullopt},
      {INT64_MAX, INT64_MAX, 10000},
      {INT64_MIN, INT64_MIN, 10000},
  };
  for (const Case& c : cases) {
    auto margin = margin_bp(c.profit, c.net);
    if (c.margin) {
      ASSERT_TRUE(margin) << c.profit << "/" << c.net;
      EXPECT_EQ(*margin, *c.margin) << c.profit << "/" << c.net;
    } else {
      EXPECT_FALSE(margin) << c.profit << "/" << c.net;
    }
  }
}

TEST(ReportRules, AgeingBucketsAndDaysLate) {
  const CalendarDate day = *parse_date("2026-03-31");
  struct Case {
    std::string_view due;
    AgeBucket bucket;
  };
  // The buckets are 0..30, 31..60, 61..90 and over 90 days. March 1 is 30 days before March 31;
  // 2025-12-31 is 90 days and 2025-12-30 is 91.
  const Case cases[] = {{"2026-03-31", AgeBucket::d0_30},   {"2026-03-01", AgeBucket::d0_30},
                        {"2026-02-28", AgeBucket::d31_60},  {"2026-01-30", AgeBucket::d31_60},
                        {"2026-01-29", AgeBucket::d61_90},  {"2025-12-31", AgeBucket::d61_90},
                        {"2025-12-30", AgeBucket::d90_plus}};
  for (const Case& c : cases) EXPECT_EQ(age_bucket(days_between(*parse_date(c.due), day)), c.bucket) << c.due;
  // Only past due dates count. A future or unparsable due text gives 0.
  EXPECT_EQ(days_late("2026-03-30", day), 1);
  EXPECT_EQ(days_late("2026-03-31", day), 0);
  EXPECT_EQ(days_late("2026-04-02", day), 0);
  EXPECT_EQ(days_late("not a date", day), 0);
}

TEST(ReportRules, MonthLabelsAndCashDayStatus) {
  EXPECT_EQ(unpaid_month_label("2026-03"), "مارس 2026");
  // Month 13 or no month gives an empty label.
  EXPECT_EQ(unpaid_month_label("2026-13"), "");
  EXPECT_EQ(unpaid_month_label(std::nullopt), "");
  EXPECT_EQ(cash_day_status(true, std::nullopt), "غير مُقفل");
  // When the first argument is false and there is no difference, the status is a dash. With a
  // difference, its sign picks the closed status: zero, negative or positive.
  EXPECT_EQ(cash_day_status(false, std::nullopt), "—");
  EXPECT_EQ(cash_day_status(true, 0), "مُقفل — مطابق");
  EXPECT_EQ(cash_day_status(true, -500), "مُقفل — عجز");
  EXPECT_EQ(cash_day_status(true, 500), "مُقفل — زيادة");
}

}  // namespace
}  // namespace zuvo::core
