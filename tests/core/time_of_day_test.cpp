// Times of day: the accepted input forms, the stored and display forms, weekday names and the
// weekday of a date.
#include "core/time_of_day.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zuvo::core {
namespace {

// Surrounding white space, including tab and no-break space, is trimmed, but space inside the text
// is not ("9 :00"). The hour is one or two digits up to 23, and the minutes are exactly two digits
// up to 59. So "9:05" gives 9*60+5 = 545, and signs, seconds, dots and Arabic-Indic digits are
// refused.
TEST(ParseTimeOfDay, AcceptsOneOrTwoHourDigitsAndExactlyTwoMinuteDigits) {
  const struct {
    std::string_view text;
    std::optional<MinuteOfDay> minutes;
  } cases[] = {
      {"9:05", 545},
      {"09:05", 545},
      {" 8:00", 480},
      {"\t16:00 \u00a0", 960},
      {"0:00", 0},
      {"23:59", 1439},
      {"24:00", std::nullopt},
      {"12:60", std::nullopt},
      {"9:5", std::nullopt},
      {"08:0", std::nullopt},
      {"0900", std::nullopt},
      {"16:00:00", std::nullopt},
      {"16.00", std::nullopt},
      {"١٦:٠٠", std::nullopt},
      {"", std::nullopt},
      {"+9:00", std::nullopt},
      {"9 :00", std::nullopt},
      {"123:00", std::nullopt},
      {":30", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_time_of_day(c.text), c.minutes) << c.text;
}

TEST(FormatTimeOfDay, StoredFormAndBothDisplayForms) {
  const struct {
    MinuteOfDay minutes;
    std::string_view hhmm;
    std::string_view twelve;
  } cases[] = {
      {0, "00:00", "12:00 ص"},   {5, "00:05", "12:05 ص"},   {75, "01:15", "1:15 ص"},  {570, "09:30", "9:30 ص"},
      {719, "11:59", "11:59 ص"}, {720, "12:00", "12:00 م"}, {785, "13:05", "1:05 م"}, {1439, "23:59", "11:59 م"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_hhmm(c.minutes), c.hhmm);
    EXPECT_EQ(format_time_of_day(c.minutes, false), c.hhmm);
    EXPECT_EQ(format_time_of_day(c.minutes, true), c.twelve);
  }
}

TEST(Weekdays, ArabicNamesFromSundayAndNoneOutsideTheWeek) {
  // Index 0 is Sunday. Anything outside 0..6, including -1, gives an empty name.
  EXPECT_EQ(weekday_name_ar(0), "الأحد");
  EXPECT_EQ(weekday_name_ar(1), "الاثنين");
  EXPECT_EQ(weekday_name_ar(3), "الأربعاء");
  EXPECT_EQ(weekday_name_ar(6), "السبت");
  EXPECT_EQ(weekday_name_ar(7), "");
  EXPECT_EQ(weekday_name_ar(-1), "");
}

TEST(Weekdays, OfADateCountFromThursdayTheFirstOfJanuary1970) {
  // 1970-01-01 is Thursday, which is 4 when Sunday is 0. 1969-12-28 lies four days earlier and
  // gives 0, so negative day counts are wrapped into 0..6.
  EXPECT_EQ(weekday_of(*make_date(1970, 1, 1)), 4);
  EXPECT_EQ(weekday_of(*make_date(1969, 12, 28)), 0);  // before the epoch: still 0..6
  EXPECT_EQ(weekday_of(*make_date(2026, 3, 1)), 0);
  EXPECT_EQ(weekday_of(*make_date(2024, 2, 29)), 4);
}

}  // namespace
}  // namespace zuvo::core
