// Bonuses and deductions on a real database: the checks in order, the deduction limit, the staff
// account and texts, locked days, and that each call is its own adjustment.
#include "store/pay/earning_adjustments.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/ledger.h"
#include "store/pay/balances.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/support/money.h"
#include "tests/support/pay_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::PersonShape;

// Each test gets its own TestStore, PayRows on its connection, and one person made with the
// default shape and the name سالم.
class EarningAdjustmentsTest : public testing::Test {
 protected:
  // Checks and writes one adjustment on `today`; gives the refusal, if any.
  std::optional<StoreError> adjust(const std::string& person, std::int64_t amount, std::string reason = "سبب واضح",
                                   std::string_view today = "2025-03-10") {
    // The check runs on the connection outside any transaction; only a checked adjustment opens a
    // write as user-1 and is posted. A refusal from either step is returned, and a failed post
    // returns before commit, so its transaction is dropped.
    auto checked = prepare_adjustment(db.store.conn, AdjustIn{person, core::Dirhams(amount), std::move(reason)},
                                      core::parse_date(today).value());
    if (!checked) return checked.error();
    auto tx = begin_write(db.store, std::string("user-1"));
    EXPECT_TRUE(tx);
    auto posted = post_adjustment(*tx, *checked);
    if (!posted) return posted.error();
    EXPECT_TRUE(commit_write(std::move(*tx)));
    return std::nullopt;
  }
  // Unwraps both the result and the amount, so an amount that cannot be read fails the test.
  std::int64_t owed(const std::string& person) { return owed_amount(db.store.conn, person).value().value(); }

  test::TestStore db;
  test::PayRows rows{db.store.conn};
  std::string person = rows.person({.full_name = "سالم"});
};

TEST_F(EarningAdjustmentsTest, ChecksComeInOrderWithTheirFields) {
  struct Case {
    std::string person;
    std::int64_t amount;
    std::string reason;
    std::string message;
    std::optional<std::string> field;
    RefusalKind refusal = RefusalKind::rule;
  };
  // Every case uses an unknown person, so only a case that passes the earlier checks reaches the
  // person lookup. The reason " ab " is refused while "أبت" passes; then a zero amount, then
  // -1'000'000'000'001, which is out of range, and only an amount of 5 reaches the lookup.
  const Case cases[] = {
      {"nobody", 0, " ab ", "اكتب سبب المكافأة أو الخصم.", "reason"},
      {"nobody", 0, "أبت", "اكتب مبلغ المكافأة أو الخصم (لا يكون صفراً).", "amount"},
      {"nobody", -1'000'000'000'001, "أبت", "المبلغ غير صالح.", "amount"},
      {"nobody", 5, "أبت", "لم يُعثر على المدرّب.", "instructor_id", RefusalKind::not_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    auto refused = adjust(c.person, c.amount, c.reason);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), c.message);
    EXPECT_EQ(refused->field(), c.field);
    EXPECT_EQ(refused->refusal(), c.refusal);
  }
  // None of the refusals wrote an earning.
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning"), 0);
}

TEST_F(EarningAdjustmentsTest, ADeductionMayTakeWhatIsOwedToZeroButNotBelow) {
  // A bonus of 20000 makes 20000 owed, the ceiling for the deductions that follow.
  EXPECT_FALSE(adjust(person, 20000, "حصص إضافية"));
  // Deducting 20001 would take what is owed below zero, so it is refused, with the amount owed
  // shown as 20.000.
  auto refused = adjust(person, -20001);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text(), "الخصم أكبر من المستحق للمدرّب سالم؛ المستحق الآن 20.000 د.ل.");
  EXPECT_EQ(refused->field(), "amount");
  // A deduction of exactly 20000 is accepted and leaves 0 owed; its padded reason is stored
  // trimmed.
  EXPECT_FALSE(adjust(person, -20000, "  غياب  "));
  EXPECT_EQ(owed(person), 0);
  // At zero owed, even a deduction of 1 is refused.
  refused = adjust(person, -1);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text(), "الخصم أكبر من المستحق للمدرّب سالم؛ المستحق الآن 0.000 د.ل.");

  EXPECT_EQ(db.texts("SELECT e.amount_dh || ' ' || coalesce(e.group_id, '-') || ' ' || e.business_date || ' ' || "
                     "e.description_ar || ' ' || l.account_code || ' ' || substr(e.source_id, 1, 7) "
                     "FROM instructor_earning e JOIN journal_line l ON l.entry_id = e.journal_entry_id AND "
                     "l.line_no = 1 ORDER BY e.rowid"),
            (std::vector<std::string>{"20000 - 2025-03-10 مكافأة: حصص إضافية 5100 manual:",
                                      "-20000 - 2025-03-10 خصم: غياب 2100 manual:"}));
  EXPECT_EQ(
      db.texts("SELECT action || ' ' || entity || ' ' || summary_ar || ' ' || user_id FROM activity_log "
               "ORDER BY rowid"),
      (std::vector<std::string>{"earning.adjust instructor_earning مكافأة 20.000 د.ل للمدرّب سالم — حصص إضافية user-1",
                                "earning.adjust instructor_earning خصم 20.000 د.ل من المدرّب سالم — غياب user-1"}));
  auto statement = load_statement(db.store.conn, person);
  ASSERT_TRUE(statement);
  // The statement's first earning is the deduction, the later of the two.
  EXPECT_EQ(statement->earnings.front().description_ar, "خصم: غياب");
}

TEST_F(EarningAdjustmentsTest, StaffBonusesGoToSalariesAndEveryCallIsItsOwnAdjustment) {
  // An archived staff member can still be adjusted.
  const std::string staff = rows.person({.full_name = "أمل", .kind = "staff", .status = "archived"});
  EXPECT_FALSE(adjust(staff, 1500, "عمل إضافي"));
  EXPECT_FALSE(adjust(staff, 1500, "عمل إضافي"));
  EXPECT_EQ(db.texts("SELECT l.account_code || ' ' || l.debit_dh FROM instructor_earning e JOIN journal_line l "
                     "ON l.entry_id = e.journal_entry_id AND l.line_no = 1"),
            (std::vector<std::string>{"5300 1500", "5300 1500"}));
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log LIMIT 1"),
            std::vector<std::string>{"مكافأة 1.500 د.ل للموظف أمل — عمل إضافي"});
  // A staff deduction with the default reason; the log phrases it with "من" instead of the bonus's
  // "ل".
  EXPECT_FALSE(adjust(staff, -1000));
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log ORDER BY rowid DESC LIMIT 1"),
            std::vector<std::string>{"خصم 1.000 د.ل من الموظف أمل — سبب واضح"});
}

TEST_F(EarningAdjustmentsTest, ALockedDayRefusesTheAdjustmentAndKeepsNothing) {
  // Locks days up to and including 2025-03-10.
  rows.lock_through("2025-03-10");
  auto refused = adjust(person, 500);
  ASSERT_TRUE(refused);
  // The refusal leaves no earning and no activity row.
  EXPECT_EQ(refused->text(), kLockedDayMessage);
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning"), 0);
  EXPECT_EQ(db.count("SELECT count(*) FROM activity_log"), 0);
  // The next, unlocked day accepts the same adjustment.
  EXPECT_FALSE(adjust(person, 500, "سبب واضح", "2025-03-11"));
}

}  // namespace
}  // namespace zuvo::store
