// The report frame's pure rules: kinds by wire name, periods from the request's dates, period
// texts, totals (checked), and the ledger check notes.
#include "core/report_table.h"

#include <gtest/gtest.h>

namespace zuvo::core {
namespace {

// Parses a literal date and unwraps it with value(), so a mistyped date in a case throws and fails
// the test instead of slipping through as an empty date.
CalendarDate d(std::string_view text) { return parse_date(text).value(); }

TEST(ReportKinds, NamesAreMatchedExactlyInTheirOrder) {
  // The kinds table must hold thirteen entries, and each entry's kind enum value must equal its
  // index, so a kind can be looked up by position as well as by name.
  ASSERT_EQ(report_kinds().size(), 13u);
  for (std::size_t i = 0; i < report_kinds().size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(report_kinds()[i].kind), i);
    // Each entry's own name must lead back to its kind. The two misses below show that the lookup
    // folds no letter case and trims no spaces.
    EXPECT_EQ(report_kind_from_name(report_kinds()[i].name), report_kinds()[i].kind);
  }
  EXPECT_EQ(report_kind_from_name("Daily_Cash"), std::nullopt);
  EXPECT_EQ(report_kind_from_name("daily_cash "), std::nullopt);
  // Permission and title come from the same table, picked by kind.
  EXPECT_EQ(report_kind_info(ReportKind::instructor_dues).permission, "reports.staff");
  EXPECT_EQ(report_kind_info(ReportKind::dues_ageing).title, "المستحقات المتأخرة");
}

TEST(ReportPeriods, RangeAndDayFollowTheirPrecedence) {
  struct Case {
    std::optional<std::string_view> from, to, date;
    std::string_view range_from, range_to, day;
  };
  // Today is fixed at 2025-03-15. The range end is to, else date, else today. With no from, the
  // range starts on the first of the month. A from later than the end is swapped with it, so 04-02
  // with a default end of 03-15 gives 03-15..04-02. The day is date, else to, else today.
  const Case cases[] = {
      {{}, {}, {}, "2025-03-01", "2025-03-15", "2025-03-15"},
      {"2025-03-20", "2025-03-05", {}, "2025-03-05", "2025-03-20", "2025-03-05"},
      {{}, {}, "2025-03-10", "2025-03-01", "2025-03-10", "2025-03-10"},
      {"2025-03-10", {}, {}, "2025-03-10", "2025-03-15", "2025-03-15"},
      {"2025-04-02", {}, {}, "2025-03-15", "2025-04-02", "2025-03-15"},
      {{}, "2025-03-10", "2025-03-12", "2025-03-01", "2025-03-10", "2025-03-12"},
  };
  for (const Case& c : cases) {
    ReportParams params;
    params.today = d("2025-03-15");
    if (c.from) params.from = d(*c.from);
    if (c.to) params.to = d(*c.to);
    if (c.date) params.date = d(*c.date);
    DateRange range = report_range(params);
    EXPECT_EQ(format_date(range.from), c.range_from);
    EXPECT_EQ(format_date(range.to), c.range_to);
    EXPECT_EQ(format_date(report_day(params)), c.day);
  }
}

TEST(ReportPeriods, TextsWriteDaysWithTwoDigitDayAndMonth) {
  // Dates print as DD/MM/YYYY with zero padding. A range whose two ends are the same day collapses
  // to the single-day text.
  EXPECT_EQ(report_period_text(d("2025-03-05"), d("2025-03-20")), "من 05/03/2025 إلى 20/03/2025");
  EXPECT_EQ(report_period_text(d("2025-03-10"), d("2025-03-10")), "يوم 10/03/2025");
  EXPECT_EQ(as_of_text(d("2026-01-09")), "حتى 09/01/2026");
}

TEST(ReportRowCells, StayInKeyOrderWhateverOrderTheyAreSetIn) {
  struct Case {
    std::vector<std::pair<std::string, std::int64_t>> sets;
    std::vector<std::pair<std::string, std::int64_t>> held;
  };
  // Cells stay sorted by plain byte order, so "a" < "ab" < "abc". Setting a key again replaces its
  // value in place: setting b to 2 and then 5 leaves one b holding 5.
  const Case cases[] = {
      {{{"a", 1}, {"b", 2}, {"c", 3}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {{{"c", 3}, {"b", 2}, {"a", 1}}, {{"a", 1}, {"b", 2}, {"c", 3}}},
      {{{"b", 2}, {"a", 1}, {"c", 3}, {"b", 5}}, {{"a", 1}, {"b", 5}, {"c", 3}}},
      {{{"ab", 1}, {"a", 2}, {"abc", 3}, {"abc", 4}}, {{"a", 2}, {"ab", 1}, {"abc", 4}}},
  };
  for (const Case& c : cases) {
    ReportRow row;
    for (const auto& [key, value] : c.sets) row.set(key, value);
    std::vector<std::pair<std::string, std::int64_t>> held;
    // Iteration yields key and variant-value pairs. std::get throws if a cell is not an int64.
    for (const auto& [key, value] : row) held.emplace_back(key, std::get<std::int64_t>(value));
    EXPECT_EQ(held, c.held);
    for (const auto& [key, value] : c.held) EXPECT_EQ(std::get<std::int64_t>(row.find(key)->second), value);
    // An absent key gives end(), as a map's find does.
    EXPECT_EQ(row.find("zz"), row.end());
  }
}

TEST(ReportTotals, SumNumberCellsOnlyAndRefuseAWrappedSum) {
  ReportTable table = new_report_table(ReportKind::discounts, std::nullopt, {}, "t");
  // With no rows, each requested key is still written, with a total of 0.
  EXPECT_TRUE(set_report_totals(table, {"amount"}));
  EXPECT_EQ(table.totals, (ReportTotals{{"amount", 0}}));  // an empty table still totals 0

  // Only int64 cells add up. The string and the empty monostate cells are skipped, and a row
  // without the key adds nothing. So amount is 5, count is 2 + 3 = 5, and a key found in no row
  // totals 0.
  table.rows = {{{"amount", std::int64_t{5}}, {"count", std::monostate{}}},
                {{"amount", std::string("نص")}, {"count", std::int64_t{2}}},
                {{"count", std::int64_t{3}}}};
  EXPECT_TRUE(set_report_totals(table, {"amount", "count", "missing"}));
  EXPECT_EQ(table.totals, (ReportTotals{{"amount", 5}, {"count", 5}, {"missing", 0}}));
  EXPECT_EQ(report_total(table, "count"), 5);
  // A key that was never totalled reads as 0, the same as a total of nothing.
  EXPECT_EQ(report_total(table, "nothing"), 0);

  // INT64_MAX + 1 would wrap, so set_report_totals returns false instead of storing a wrapped sum.
  table.rows = {{{"amount", INT64_MAX}}, {{"amount", std::int64_t{1}}}};
  EXPECT_FALSE(set_report_totals(table, {"amount"}));
}

// Amounts are integer thousandths printed with three decimals: 1234500 gives 1234.500, 5 gives
// 0.005 and -5 gives -0.005. Equal figures print once. Different figures print both, report first.
// The label goes inside the parentheses as given.
TEST(LedgerCheckNote, StatesAgreementOrBothFiguresExactly) {
  EXPECT_EQ(ledger_check_note("الخصومات 4500", 1234500, 1234500),
            "يطابق دفتر الأستاذ (الخصومات 4500): نعم — 1234.500 د.ل");
  EXPECT_EQ(ledger_check_note("س", 0, 0), "يطابق دفتر الأستاذ (س): نعم — 0.000 د.ل");
  EXPECT_EQ(ledger_check_note("س", 5, -5), "لا يطابق دفتر الأستاذ (س): التقرير 0.005 د.ل والدفتر -0.005 د.ل");
}

}  // namespace
}  // namespace zuvo::core
