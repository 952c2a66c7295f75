// Calendar dates, their text form and the timestamp / business-date texts.
#include "core/calendar.h"

#include <gtest/gtest.h>

namespace zuvo::core {
namespace {

// Tests the calendar functions against fixed tables and one day-by-day walk in which format_date,
// parse_date, days_between and add_days are checked against each other. The helper d() parses a
// literal, records a failure if the date is not real, and returns a default CalendarDate so the
// test can go on. Timestamps are milliseconds from 1970-01-01 UTC, and the business date moves to
// the next day at 22:00 UTC.
CalendarDate d(std::string_view text) {
  auto parsed = parse_date(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(CalendarDate{});
}

TEST(Calendar, ParseDateAcceptsOnlyRealDaysInTheExactLayout) {
  struct Case {
    std::string_view text;
    std::optional<CalendarDate> want;
  };
  // The year field is exactly four characters, and a leading "+" or "-" takes one of them, so
  // "+024" is year 24 and "-001" is year -1. A "+" sign inside the month ("+1") is accepted too.
  // Leap years follow the Gregorian rule: 2000 is leap, 1900 and 2100 are not. Spaces, other
  // separators, a time part, a double sign and non-digits are all refused.
  const Case cases[] = {
      {"2024-02-29", CalendarDate{2024, 2, 29}},
      {"2000-02-29", CalendarDate{2000, 2, 29}},
      {"+024-01-05", CalendarDate{24, 1, 5}},
      {"2024-+1-05", CalendarDate{2024, 1, 5}},
      {"-001-12-31", CalendarDate{-1, 12, 31}},
      {"2023-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2100-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},
      {"2024-04-31", std::nullopt},
      {"2024-02-00", std::nullopt},
      {"2024-2-29", std::nullopt},
      {"2024-1-05", std::nullopt},
      {"2024-01-5 ", std::nullopt},
      {" 2024-01-5", std::nullopt},
      {"2024/02/29", std::nullopt},
      {"2024-02-29T10:00", std::nullopt},
      {"", std::nullopt},
      {"2024--1-05", std::nullopt},
      {"+-24-01-05", std::nullopt},
      {"20a4-01-05", std::nullopt},
      {"2024-0x-05", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_date(c.text), c.want) << c.text;
}

TEST(Calendar, MakeDateRefusesDaysThatDoNotExist) {
  EXPECT_FALSE(make_date(2024, 2, 0));
  EXPECT_FALSE(make_date(2024, 0, 1));
  EXPECT_FALSE(make_date(2024, 13, 1));
  EXPECT_FALSE(make_date(2023, 2, 29));
  // 29 February 2024 exists because 2024 is divisible by 4 and is not a century year.
  EXPECT_EQ(make_date(2024, 2, 29), (CalendarDate{2024, 2, 29}));
}

TEST(Calendar, FormatParseAndDayArithmeticAgreeOverFourCenturies) {
  // Every day from 1896 to 2104 crosses the century rules (1900 and 2100 not leap, 2000 leap).
  const CalendarDate first{1896, 1, 1};
  CalendarDate day = first;
  // n counts days from first. The loop runs until the year reaches 2105, about 76,000 passes, and
  // each ASSERT stops the test at the first failure.
  for (std::int64_t n = 0; day.year < 2105; ++n) {
    std::string text = format_date(day);
    ASSERT_EQ(parse_date(text), day) << text;
    ASSERT_EQ(days_between(first, day), n) << text;
    CalendarDate next = add_days(day, 1);
    // The walk relies on CalendarDate's operator< ordering dates by time.
    ASSERT_LT(day, next);
    ASSERT_EQ(add_days(next, -1), day);
    day = next;
  }
  // Years below 1000 are padded with zeros to four digits.
  EXPECT_EQ(format_date(CalendarDate{987, 3, 5}), "0987-03-05");
  // 2024-02-28 to 2024-03-01 crosses 29 February, so it is 2 days, while in 2023 it is 1. Swapping
  // the arguments gives a negative count.
  EXPECT_EQ(days_between(d("2024-02-28"), d("2024-03-01")), 2);
  EXPECT_EQ(days_between(d("2023-02-28"), d("2023-03-01")), 1);
  EXPECT_EQ(days_between(d("2024-03-01"), d("2024-02-28")), -2);
  EXPECT_EQ(add_days(d("2023-12-31"), 1), d("2024-01-01"));
}

TEST(Calendar, NextMonthCutsTheDayWithoutRememberingIt) {
  struct Case {
    std::string_view from, want;
  };
  // next_month keeps the day if it exists in the next month and otherwise uses that month's last
  // day. So 31 January 2024 becomes 29 February, and 31 March becomes 30 April.
  const Case cases[] = {
      {"2024-01-29", "2024-02-29"}, {"2024-01-30", "2024-02-29"}, {"2024-01-31", "2024-02-29"},
      {"2023-01-31", "2023-02-28"}, {"2024-03-31", "2024-04-30"}, {"2024-12-15", "2025-01-15"},
      {"2024-12-31", "2025-01-31"}, {"2024-02-29", "2024-03-29"}, {"2024-05-01", "2024-06-01"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_date(next_month(d(c.from))), c.want) << c.from;
  // Two steps from 31 January end on 29 March, not 31 March, because the second step starts from
  // the cut day, 29.
  EXPECT_EQ(next_month(next_month(d("2024-01-31"))), d("2024-03-29"));
}

TEST(Calendar, AddYearsKeepsTheMonthAndDayAndCutsOnlyTheLeapDay) {
  struct Case {
    std::string_view from;
    std::int32_t years;
    std::string_view want;
  };
  // Only 29 February is ever cut, to the 28th, when the target year is not leap. 2024 plus 4 years
  // stays on the 29th.
  const Case cases[] = {
      {"2026-03-10", 5, "2031-03-10"}, {"2026-03-10", -5, "2021-03-10"}, {"2024-02-29", 5, "2029-02-28"},
      {"2024-02-29", 4, "2028-02-29"}, {"2028-02-29", -5, "2023-02-28"}, {"2026-12-31", 5, "2031-12-31"},
      {"0998-01-31", 5, "1003-01-31"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_date(add_years(d(c.from), c.years)), c.want) << c.from << " " << c.years;
}

TEST(Calendar, TimestampTextIsUtcWithMillisecondsAndSortsAsText) {
  struct Case {
    std::int64_t ms;
    std::string_view want;
  };
  // Year 0 and year 10000 show that the year has at least four digits and no upper width. Negative
  // milliseconds count back from 1970.
  const Case cases[] = {
      {0, "1970-01-01T00:00:00.000Z"},
      {-1, "1969-12-31T23:59:59.999Z"},
      {1'709'251'199'999, "2024-02-29T23:59:59.999Z"},
      {1'711'922'400'000, "2024-03-31T22:00:00.000Z"},
      {-62'167'219'200'000, "0000-01-01T00:00:00.000Z"},
      {253'402'300'800'000, "10000-01-01T00:00:00.000Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_timestamp(c.ms), c.want) << c.ms;
  // Because the fields have fixed width, comparing the texts orders timestamps the same way as
  // comparing their numbers.
  EXPECT_LT(format_timestamp(999), format_timestamp(1000));
  EXPECT_LT(format_timestamp(86'399'999), format_timestamp(86'400'000));
}

TEST(Calendar, BusinessDateTurnsAtTwentyTwoHundredUtc) {
  struct Case {
    std::string_view utc;
    std::int64_t ms;
    std::string_view want;
  };
  // 1'711'922'400'000 is 22:00 UTC on 31 March, the first millisecond of business date 1 April.
  // The negative case shows the same rule before 1970.
  const Case cases[] = {
      {"2024-03-31T21:59:59.999Z", 1'711'922'399'999, "2024-03-31"},
      {"2024-03-31T22:00:00.000Z", 1'711'922'400'000, "2024-04-01"},
      {"2024-02-28T22:00:00.000Z", 1'709'157'600'000, "2024-02-29"},
      {"1969-12-31T21:59:59.999Z", -7'200'001, "1969-12-31"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(format_timestamp(c.ms), c.utc);
    EXPECT_EQ(business_date_text(c.ms), c.want) << c.utc;
    // Each case checks that the text form and the CalendarDate form of the business date agree.
    EXPECT_EQ(business_date(c.ms), d(c.want)) << c.utc;
  }
}

}  // namespace
}  // namespace zuvo::core
