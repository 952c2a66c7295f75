// Earnings arithmetic: shares and their rounding, session pay, due months, pro-rated salaries,
// the pause of a reopened group and the lines of an earning's entry.
#include "core/pay_earnings.h"

#include <gtest/gtest.h>

#include "tests/support/money.h"

namespace zuvo::core {
namespace {

// Calls value() without a check, so every date text used in the cases must parse.
CalendarDate d(std::string_view text) { return parse_date(text).value(); }

// Dates are turned back into text so a failed vector comparison shows readable dates.
std::vector<std::string> texts(const std::vector<CalendarDate>& dates) {
  std::vector<std::string> out;
  for (const CalendarDate& date : dates) out.push_back(format_date(date));
  return out;
}

TEST(PayEarnings, SharesRoundHalfUpAndRefuseWhatCannotBePaid) {
  struct Case {
    std::int64_t amount;
    std::int64_t bp;
    std::variant<std::int64_t, RuleRefusal> expected;
  };
  // Worked rounding: 12345 × 1250 = 15,431,250, and dividing by 10,000 leaves 1250, below half of
  // 10,000, so the share is 1543. A negative amount is refused on the field "amount". A percentage
  // outside 0..10000 is refused on "percent_bp".
  const Case cases[] = {
      {100000, 4000, 40000},
      {12345, 1250, 1543},  // remainder 1250 rounds down
      {3, 5000, 2},         // exactly half rounds up
      {1, 5000, 1},
      {1, 4999, 0},
      {INT64_MAX, 10000, INT64_MAX},
      {-1, 5000, RuleRefusal{std::string(kNegativePayMessage), "amount"}},
      {100, 10001, RuleRefusal{std::string(kInvalidAmountMessage), "percent_bp"}},
      {100, -1, RuleRefusal{std::string(kInvalidAmountMessage), "percent_bp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.amount) + " x " + std::to_string(c.bp));
    auto share = pay_share(Dirhams(c.amount), BasisPoints(c.bp));
    if (const auto* amount = std::get_if<std::int64_t>(&c.expected)) {
      ASSERT_TRUE(share);
      EXPECT_EQ(*share, *amount);
    } else {
      ASSERT_FALSE(share);
      EXPECT_EQ(share.error().message_ar, std::get<RuleRefusal>(c.expected).message_ar);
      EXPECT_EQ(share.error().field, std::get<RuleRefusal>(c.expected).field);
    }
  }
  // percent_text drops trailing zeros from the hundredths: 1250 bp gives "12.5", 4000 gives "40",
  // 5 gives "0.05".
  EXPECT_EQ(percent_text(BasisPoints(1205)), "12.05");
  EXPECT_EQ(percent_text(BasisPoints(1250)), "12.5");
  EXPECT_EQ(percent_text(BasisPoints(4000)), "40");
  EXPECT_EQ(percent_text(BasisPoints(5)), "0.05");
  EXPECT_EQ(percent_text(BasisPoints(10000)), "100");
}

TEST(PayEarnings, SessionPayByRuleKind) {
  const SessionFacts ninety{"2025-03-10", "16:00", "17:30", 90};
  // A per-session rule pays its rate as is. The description carries the session date, the times
  // and the rate as money text.
  auto per_session = session_pay(PerSession{Dirhams(15000)}, ninety);
  ASSERT_TRUE(per_session);
  EXPECT_EQ(per_session->amount, 15000);
  EXPECT_EQ(per_session->description, "حصة 2025-03-10 16:00–17:30: أجر الحصة 15.000 د.ل");

  // Hourly pay is rate × minutes / 60: 12000 × 90 / 60 = 18000. The description shows the 90
  // minutes as 1:30.
  auto hourly = session_pay(PerHour{Dirhams(12000)}, ninety);
  ASSERT_TRUE(hourly);
  EXPECT_EQ(hourly->amount, 18000);
  EXPECT_EQ(hourly->description, "حصة 2025-03-10 16:00–17:30: 1:30 ساعة × 12.000 د.ل");

  // A percentage rule pays nothing per session; its description only names the session.
  auto percent = session_pay(PercentBilled{BasisPoints(4000)}, ninety);
  ASSERT_TRUE(percent);
  EXPECT_EQ(percent->amount, 0);
  EXPECT_EQ(percent->description, "حصة 2025-03-10 16:00–17:30");

  struct Case {
    std::int64_t rate;
    std::int64_t minutes;
    std::int64_t expected;
  };
  // Traced: 1000 × 1 / 60 = 16.67 rounds to 17. 1 × 30 / 60 = 0.5 rounds half up to 1. 1 × 29 / 60
  // gives 0. A rate at kAmountLimit over a full 1440-minute day gives 24 × the limit without
  // refusal.
  for (const Case& c : {Case{10000, 45, 7500}, Case{1000, 1, 17}, Case{1, 30, 1}, Case{1, 29, 0},
                        Case{kAmountLimit, 1440, kAmountLimit * 24}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " per hour, " + std::to_string(c.minutes) + " minutes");
    auto pay = session_pay(PerHour{Dirhams(c.rate)}, SessionFacts{"2025-01-01", "08:00", "09:00", c.minutes});
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->amount, c.expected);
  }

  const SessionFacts hour{"2025-01-01", "08:00", "09:00", 60};
  // INT64_MAX per hour for 120 minutes is refused with the invalid-amount message rather than
  // wrapping. A zero-minute session is refused even under a per-session rule, which does not use
  // the minutes.
  EXPECT_EQ(session_pay(PerHour{Dirhams(INT64_MAX)}, SessionFacts{"2025-01-01", "08:00", "10:00", 120}).error(),
            kInvalidAmountMessage);
  EXPECT_EQ(session_pay(PerSession{Dirhams(-1)}, hour).error(), kNegativePayMessage);
  EXPECT_EQ(session_pay(PerHour{Dirhams(-1)}, hour).error(), kNegativePayMessage);
  EXPECT_EQ(session_pay(PerSession{Dirhams(5)}, SessionFacts{"2025-01-01", "08:00", "09:00", 0}).error(),
            kSessionLengthMessage);
}

// The start month is due on the start date itself, and later months on their 1st. The month of the
// end date is still due, but months after it are not. A set_at date makes its own month, taken
// from the 1st, the first due one. An earned key "YYYY-MM" removes that month, while the key
// "start" removes none.
TEST(PayEarnings, DueMonthsStartOnTheStartDateThenOnEachFirst) {
  struct Case {
    const char* name;
    const char* start;
    std::optional<const char*> end;
    const char* today;
    std::optional<const char*> set_at;
    std::vector<std::string> earned;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"before the start", "2025-03-15", {}, "2025-03-14", {}, {}, {}},
      {"on the start", "2025-03-15", {}, "2025-03-15", {}, {}, {"2025-03-15"}},
      {"next month from its 1st", "2025-03-15", {}, "2025-04-01", {}, {"2025-03"}, {"2025-04-01"}},
      {"the end month is due, the next is not",
       "2025-03-15",
       "2025-05-10",
       "2025-07-01",
       {},
       {},
       {"2025-03-15", "2025-04-01", "2025-05-01"}},
      {"a rule set in May pays May in full", "2025-03-15", {}, "2025-05-20", "2025-05-10", {}, {"2025-05-01"}},
      {"the start key ':start' earns no month",
       "2025-01-01",
       {},
       "2025-02-01",
       {},
       {"start"},
       {"2025-01-01", "2025-02-01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<CalendarDate> end = c.end ? std::optional(d(*c.end)) : std::nullopt;
    std::optional<CalendarDate> set_at = c.set_at ? std::optional(d(*c.set_at)) : std::nullopt;
    EXPECT_EQ(texts(due_pay_months(d(c.start), end, d(c.today), set_at, c.earned)), c.expected);
  }
  // At most 1200 months are counted from the start.
  auto century = due_pay_months(d("1900-01-01"), std::nullopt, d("2200-01-01"), std::nullopt, {});
  // The cap of 1200 months counted from 1900-01 makes 1999-12 the last due month, however far
  // today lies.
  ASSERT_EQ(century.size(), 1200u);
  EXPECT_EQ(format_date(century.back()), "1999-12-01");
  EXPECT_EQ(fixed_month_description(d("2025-03-01")), "مبلغ ثابت — شهر مارس 2025");
  EXPECT_EQ(month_label(d("2024-12-31")), "شهر ديسمبر 2024");
}

// Pro-rating is salary × days from the start to the month's end, inclusive, / days in that month,
// rounded half up. For example, 3,100,000 × 17 / 31 = 1,700,000, and 1000 × 11 / 30 = 366.67 gives
// 367. February 2024 has 29 days. A start on the 1st pays the whole month with the month-name
// description.
TEST(PayEarnings, SalaryMonthsAreWholeOrProRatedByDays) {
  struct Case {
    std::int64_t salary;
    const char* start;
    const char* month;
    std::int64_t amount;
    const char* description;
  };
  const Case cases[] = {
      {3100000, "2025-03-15", "2025-03-15", 1700000, "راتب مارس 2025 (من 15/3)"},  // 17 of 31 days
      {3100000, "2025-03-15", "2025-04-01", 3100000, "راتب شهر أبريل 2025"},
      {3100000, "2025-03-01", "2025-03-01", 3100000, "راتب شهر مارس 2025"},
      {2900000, "2024-02-10", "2024-02-10", 2000000, "راتب فبراير 2024 (من 10/2)"},  // 20 of 29
      {2800000, "2025-02-10", "2025-02-10", 1900000, "راتب فبراير 2025 (من 10/2)"},  // 19 of 28
      {1000, "2025-06-20", "2025-06-20", 367, "راتب يونيو 2025 (من 20/6)"},          // 11 of 30: 366.67
      {1, "2025-06-16", "2025-06-16", 1, "راتب يونيو 2025 (من 16/6)"},               // 15 of 30: exactly half
      {1, "2025-06-17", "2025-06-17", 0, "راتب يونيو 2025 (من 17/6)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " " + c.month);
    auto line = salary_for_month(Dirhams(c.salary), d(c.start), d(c.month));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->amount, c.amount);
    EXPECT_EQ(line->description, c.description);
  }
  // A zero salary is refused with the negative-pay message, so only a positive salary yields a
  // line.
  EXPECT_EQ(salary_for_month(Dirhams(0), d("2025-01-01"), d("2025-01-01")).error(), kNegativePayMessage);
}

TEST(PayEarnings, APauseRunsFromAfterTheLastEarnedMonthToBeforeTheReopening) {
  // Keys are group id, colon, month. "g10:" does not match "g1", and "start" and "junk" are
  // skipped when finding the latest month. earned_month_keys still returns every suffix after
  // "g1:".
  const std::vector<std::string> ids = {"g1:start", "g1:2025-02", "g1:2025-03", "g10:2025-06", "g1:junk"};
  ASSERT_EQ(latest_fixed_month("g1", ids), d("2025-03-01"));
  EXPECT_EQ(earned_month_keys("g1", ids), (std::vector<std::string>{"start", "2025-02", "2025-03", "junk"}));

  // The pause runs from the 1st of the month after the last earned one (March gives April 1) to
  // the last day before the reopening month (July gives June 30).
  auto span = group_pause_span(d("2025-01-10"), std::nullopt, d("2025-03-01"), d("2025-07-05"));
  ASSERT_TRUE(span);
  EXPECT_EQ(format_date(span->first), "2025-04-01");
  EXPECT_EQ(format_date(span->second), "2025-06-30");
  // Reopened in the month right after the last earned one: nothing stood still.
  EXPECT_FALSE(group_pause_span(d("2025-01-10"), std::nullopt, d("2025-03-01"), d("2025-04-20")));
  // Nothing earned yet: from the start, or from the day the rule was set when that is later.
  auto from_start = group_pause_span(d("2025-01-10"), d("2024-12-01"), std::nullopt, d("2025-03-02"));
  ASSERT_TRUE(from_start);
  EXPECT_EQ(format_date(from_start->first), "2025-01-10");
  EXPECT_EQ(format_date(from_start->second), "2025-02-28");
  auto from_rule = group_pause_span(d("2025-01-10"), d("2025-02-03"), std::nullopt, d("2025-03-02"));
  ASSERT_TRUE(from_rule);
  EXPECT_EQ(format_date(from_rule->first), "2025-02-03");
}

TEST(PayEarnings, AnEarningDebitsTheExpenseOrTakesItBack) {
  // A positive earning debits the given expense account and credits wages owed, tagging the
  // instructor and group on the credit line.
  auto positive = earning_lines("p1", "g1", Dirhams(500), kStaffSalaryAccount);
  ASSERT_TRUE(positive);
  EXPECT_EQ((*positive)[0].account, kStaffSalaryAccount);
  EXPECT_EQ((*positive)[0].debit_dh, 500);
  EXPECT_EQ((*positive)[1].account, kWagesOwedAccount);
  EXPECT_EQ((*positive)[1].credit_dh, 500);
  EXPECT_EQ((*positive)[1].instructor_id, "p1");
  EXPECT_EQ((*positive)[1].group_id, "g1");

  // A negative earning swaps the sides and books the absolute value, 500, on each line. INT64_MIN
  // is refused below because its absolute value does not fit.
  auto negative = earning_lines("p1", std::nullopt, Dirhams(-500), kInstructorPayAccount);
  ASSERT_TRUE(negative);
  EXPECT_EQ((*negative)[0].account, kWagesOwedAccount);
  EXPECT_EQ((*negative)[0].debit_dh, 500);
  EXPECT_EQ((*negative)[1].account, kInstructorPayAccount);
  EXPECT_EQ((*negative)[1].credit_dh, 500);
  EXPECT_FALSE((*negative)[0].group_id);
  // The swapped pair is accepted as the lines of an earning entry draft.
  EXPECT_TRUE(make_entry_draft("e1", EntryKind::earning, "memo", *negative));

  EXPECT_EQ(earning_lines("p1", std::nullopt, Dirhams(INT64_MIN), kInstructorPayAccount).error(),
            kInvalidAmountMessage);
}

}  // namespace
}  // namespace zuvo::core
