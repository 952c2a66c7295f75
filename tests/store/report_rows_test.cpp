// The strict row readers on a real connection: every stored type where it does not belong fails
// the read at its position, absent optional texts stay absent, the rows keep the query's order,
// and the first failure ends a collection; and the ledger sums with their inclusive bounds.
#include "store/reports/rows.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/reports/reports.h"
#include "store/store.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using Kind = RowReadError::Kind;

class ReportRows : public testing::Test {
 protected:
  test::TestStore db;
  Connection& conn = db.store.conn;
};

TEST_F(ReportRows, ReadColumnsByPositionWithTheirOwnTypes) {
  auto rows =
      collect_report_rows(conn, "SELECT '2025-03-01', NULL, 'ردّ', 2500 UNION ALL SELECT '2025-03-02', 'سالم', 'ب', -7",
                          {}, read_refund_row);
  ASSERT_TRUE(rows) << rows.error().text();
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].student, std::nullopt);
  EXPECT_EQ((*rows)[0].memo, "ردّ");
  EXPECT_EQ((*rows)[0].amount, 2500);
  EXPECT_EQ((*rows)[1].student, "سالم");
  EXPECT_EQ((*rows)[1].amount, -7);

  auto none = collect_report_rows(conn, "SELECT 'x', 1, 2 WHERE 0", {}, read_fee_item_income_row);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST_F(ReportRows, AStoredValueOfTheWrongKindFailsAtItsPosition) {
  struct Case {
    std::string_view sql;
    Kind kind;
    int position;
    std::string_view stored;
  };
  const Case cases[] = {
      {"SELECT 5100, 'أجور', NULL, 3.5", Kind::wrong_type, 3, "real"},
      {"SELECT '5100', 'أجور', NULL, 3", Kind::wrong_type, 0, "text"},
      {"SELECT 5100, NULL, NULL, 3", Kind::wrong_type, 1, "null"},
      {"SELECT 5100, 'أجور', 7, 3", Kind::wrong_type, 2, "integer"},
      {"SELECT 5100, CAST(x'ff' AS TEXT), NULL, 3", Kind::invalid_utf8, 1, ""},
      {"SELECT 5100, 'أجور', NULL", Kind::missing_column, 3, ""},
      {"SELECT 5100, 'أجور', NULL, x'00'", Kind::wrong_type, 3, "blob"},
  };
  for (const Case& c : cases) {
    auto rows = collect_report_rows(conn, c.sql, {}, read_expense_account_row);
    ASSERT_FALSE(rows) << c.sql;
    EXPECT_EQ(rows.error().kind, c.kind) << c.sql;
    EXPECT_EQ(rows.error().position, c.position) << c.sql;
    EXPECT_EQ(rows.error().stored_type, c.stored) << c.sql;
  }
}

// Texts are judged byte by byte, with ASCII and two-byte letters taken on a quicker road: every
// broken form next to them still fails, and every well-formed one passes.
TEST_F(ReportRows, ATextIsReadOnlyWhenItIsWellFormedUtf8) {
  struct Case {
    std::string_view hex;
    bool valid;
  };
  const Case cases[] = {
      {"d8b3d8a7d984d985", true},  // سالم
      {"2b323138d8b330", true},    // ASCII around a letter
      {"dfbf", true},              // the last two-byte code point
      {"e282ac", true},            // three bytes
      {"f09f9880", true},          // four bytes
      {"c080", false},             // an overlong two-byte form
      {"c1bf", false},             // an overlong two-byte form
      {"d8", false},               // a lead byte at the end
      {"d841", false},             // a lead byte followed by ASCII
      {"d8b3d8", false},           // cut after a letter
      {"80", false},               // a lone continuation byte
      {"eda080", false},           // a surrogate
      {"f4908080", false},         // past U+10FFFF
      {"e0808a", false},           // an overlong three-byte form
  };
  for (const Case& c : cases) {
    const std::string sql = "SELECT 5100, CAST(x'" + std::string(c.hex) + "' AS TEXT), NULL, 3";
    auto rows = collect_report_rows(conn, sql, {}, read_expense_account_row);
    EXPECT_EQ(rows.has_value(), c.valid) << c.hex;
    if (!rows) {
      EXPECT_EQ(rows.error().kind, Kind::invalid_utf8) << c.hex;
    }
  }
}

TEST_F(ReportRows, TheFirstBadRowEndsTheCollectionAndFailsTheReport) {
  auto rows = collect_report_rows(
      conn, "SELECT 'a', 1, 1, 1, 1 UNION ALL SELECT NULL, 1, 1, 1, 1 UNION ALL SELECT 'c', 1, 1, 1, 1", {},
      read_course_enrollment_row);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().position, 0);
  StoreError failure = row_read_store_error(rows.error());
  EXPECT_EQ(failure.kind(), StoreError::Kind::Sqlite);

  auto engine = collect_report_rows(conn, "SELECT nothing FROM nowhere", {}, read_course_enrollment_row);
  ASSERT_FALSE(engine);
  EXPECT_EQ(engine.error().kind, Kind::engine);
}

TEST_F(ReportRows, AnEngineSumBeyondSixtyFourBitsIsMoneyOverflow) {
  auto rows =
      collect_report_rows(conn, "SELECT 'x', 1, sum(v) FROM (SELECT 9223372036854775807 AS v UNION ALL SELECT 1)", {},
                          read_fee_item_income_row);
  ASSERT_FALSE(rows);
  StoreError failure = row_read_store_error(rows.error());
  EXPECT_TRUE(failure.is_domain());
  EXPECT_EQ(failure.text(), "money overflow");
}

TEST_F(ReportRows, LedgerSumsTakeTheirLinesWithinInclusiveBounds) {
  auto entry = [&](std::string_view id, std::int64_t no, std::string_view date, std::string_view kind) {
    ASSERT_TRUE(
        conn.execute("INSERT INTO journal_entry(id, entry_no, business_date, kind, created_at, sealed) "
                     "VALUES (?1, ?2, ?3, ?4, 't', 0)",
                     {id, no, date, kind}));
  };
  auto line = [&](std::string_view entry_id, std::int64_t no, std::int64_t code, std::int64_t debit,
                  std::int64_t credit) {
    ASSERT_TRUE(
        conn.execute("INSERT INTO journal_line(id, entry_id, line_no, account_code, debit_dh, credit_dh) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     {std::string(entry_id) + std::to_string(no), entry_id, no, code, debit, credit}));
  };
  entry("e1", 1, "2025-03-01", "payment");
  line("e1", 1, 1100, 700, 0);
  line("e1", 2, 1300, 0, 700);
  entry("e2", 2, "2025-03-31", "refund");
  line("e2", 1, 2200, 200, 0);
  line("e2", 2, 1200, 0, 200);
  ASSERT_TRUE(conn.execute("UPDATE journal_entry SET sealed = 1"));

  auto sum = [&](LedgerCondition condition, std::optional<std::string_view> from, std::optional<std::string_view> to) {
    std::optional<core::CalendarDate> f, t;
    if (from) f = core::parse_date(*from);
    if (to) t = core::parse_date(*to);
    return ledger_sum(conn, condition, f, t).value();
  };
  EXPECT_EQ(sum(LedgerCondition::cash_and_banks, std::nullopt, std::nullopt), 500);
  EXPECT_EQ(sum(LedgerCondition::cash_and_banks, "2025-03-01", "2025-03-01"), 700);
  EXPECT_EQ(sum(LedgerCondition::cash_and_banks, "2025-03-02", "2025-03-31"), -200);
  EXPECT_EQ(sum(LedgerCondition::credit_refund_cash, std::nullopt, std::nullopt), -200);
  EXPECT_EQ(sum(LedgerCondition::receivables, std::nullopt, "2025-02-28"), 0);
  EXPECT_EQ(sum(LedgerCondition::advance_credit, std::nullopt, std::nullopt), 200);
}

}  // namespace
}  // namespace zuvo::store
