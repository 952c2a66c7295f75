// Charges and the credit applied to them: the entry's lines with and without a discount, the
// instalment labels, the student's advance credit settling new dues oldest first in one batch,
// and the posting day's lock (refused in a command, rolled forward in a job).
#include "store/enroll/charges.h"

#include <gtest/gtest.h>

#include "store/payments/student_credit.h"
#include "store/write_tx.h"
#include "tests/store/billing_fixture.h"

namespace zuvo::test {
namespace {

// Every test has one student and a fixed-price group at 100000 ready.
class ChargesTest : public BillingTest {
 protected:
  void SetUp() override {
    BillingTest::SetUp();
    pupil = student("سارة علي");
    group_id = group("مسائي", 100000);
  }
  // A course charge with no enrolment, posted on 2025-03-10 (the day SetUp pins), with no
  // instalments unless some are given.
  store::NewCharge charge(std::int64_t gross, std::int64_t discount, std::vector<core::PlannedInstallment> dues = {}) {
    return store::NewCharge{.student_id = pupil,
                            .enrollment_id = std::nullopt,
                            .group_id = group_id,
                            .kind = core::ChargeKind::course,
                            .label = "إنجليزي — مسائي",
                            .gross_dh = core::Dirhams(gross),
                            .discount_dh = core::Dirhams(discount),
                            .installments = std::move(dues),
                            .posting_date = day(2025, 3, 10)};
  }
  // Goes through the committed write, so a refused charge rolls back and leaves no rows.
  store::StoreResult<std::string> post(const store::NewCharge& c) {
    return write([&](store::WriteTx& tx) { return store::post_charge(tx, c); });
  }
  std::string entry_of(const std::string& charge_id) {
    // .at(0) throws if the charge row is missing, which turns a missing charge into a test error.
    return texts("SELECT journal_entry_id FROM charge WHERE id = ?1", {charge_id}).at(0);
  }
  std::string pupil;
  std::string group_id;
};

TEST_F(ChargesTest, TheEntryOwesTheNetAndBooksTheDiscount) {
  struct Case {
    std::int64_t gross;
    std::int64_t discount;
    std::vector<std::string> lines;
  };
  // Without a discount, 1300 is debited the net amount and 4100 credited the gross. With a full
  // discount, 4500 takes the whole 100000 and no 1300 line appears. With 2500 off, 1300 carries
  // 100000 − 2500 = 97500.
  const Case cases[] = {
      {100000, 0, {"1300 100000 0", "4100 0 100000"}},
      {100000, 100000, {"4100 0 100000", "4500 100000 0"}},  // nothing owed: no 1300 line
      {100000, 2500, {"1300 97500 0", "4100 0 100000", "4500 2500 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.discount);
    std::vector<core::PlannedInstallment> dues;
    // A single due for the net amount is added only when something is owed; the fully discounted
    // charge has no dues.
    if (c.gross > c.discount) dues.push_back({day(2025, 3, 10), 1, core::Dirhams(c.gross - c.discount)});
    auto posted = post(charge(c.gross, c.discount, dues));
    ASSERT_TRUE(posted) << posted.error().display();
    EXPECT_EQ(entry_lines(entry_of(*posted)), c.lines);
  }
  // DISTINCT collapses the three entries to one row, so all three share kind, memo and business
  // date.
  EXPECT_EQ(texts("SELECT DISTINCT kind || ' ' || memo_ar || ' ' || business_date FROM journal_entry"),
            std::vector<std::string>{"charge إنجليزي — مسائي 2025-03-10"});
  EXPECT_EQ(texts("SELECT fields FROM change_journal WHERE entity = 'charge' ORDER BY seq"),
            (std::vector<std::string>{R"({"kind":"course","net_dh":100000})", R"({"kind":"course","net_dh":0})",
                                      R"({"kind":"course","net_dh":97500})"}));
  expect_books_balance();
}

// 100000 in three parts gives 33000, 33000 and 34000, with the remainder on the last. Dues step by
// month from Jan 31, landing on Feb 28 and then Mar 31. A plan of several dues adds "n of 3" to
// the label; a single due does not.
TEST_F(ChargesTest, InstallmentsAreLabelledByTheirPlaceInThePlan) {
  auto plan =
      core::build_installment_plan(core::Dirhams(100000), core::PlanChoice::equal_installments(3), day(2025, 1, 31));
  ASSERT_TRUE(plan);
  ASSERT_TRUE(post(charge(100000, 0, *plan)));
  EXPECT_EQ(texts("SELECT seq || ' ' || due_date || ' ' || amount_dh || ' ' || label_ar FROM installment ORDER BY seq"),
            (std::vector<std::string>{"1 2025-01-31 33000 إنجليزي — مسائي · القسط 1 من 3",
                                      "2 2025-02-28 33000 إنجليزي — مسائي · القسط 2 من 3",
                                      "3 2025-03-31 34000 إنجليزي — مسائي · القسط 3 من 3"}));
  ASSERT_TRUE(post(charge(5000, 0, {{day(2025, 3, 10), 1, core::Dirhams(5000)}})));
  EXPECT_EQ(count("SELECT count(*) FROM installment WHERE label_ar = 'إنجليزي — مسائي'"),
            1);  // one due keeps the label
}

TEST_F(ChargesTest, HeldCreditSettlesTheNewDuesOldestFirstInOneBatch) {
  ASSERT_TRUE(pay(pupil, 300));  // nothing is owed yet: all of it becomes credit
  EXPECT_EQ(credit(pupil), 300);
  // The dues are listed with April first, yet the credit goes by due date: 300 pays March's 200 in
  // full and 100 of April's 200. That leaves 100 open and no credit.
  auto posted =
      post(charge(400, 0, {{day(2025, 4, 5), 1, core::Dirhams(200)}, {day(2025, 3, 5), 2, core::Dirhams(200)}}));
  ASSERT_TRUE(posted) << posted.error().display();

  EXPECT_EQ(texts("SELECT i.due_date || ' ' || c.amount_dh || ' ' || c.business_date FROM credit_application c "
                  "JOIN installment i ON i.id = c.installment_id ORDER BY c.rowid"),
            (std::vector<std::string>{"2025-03-05 200 2025-03-10", "2025-04-05 100 2025-03-10"}));
  // Both applications share one journal entry, which moves 300 out of 2200 and against 1300.
  EXPECT_EQ(count("SELECT count(DISTINCT journal_entry_id) FROM credit_application"), 1);
  const std::string batch = texts("SELECT journal_entry_id FROM credit_application LIMIT 1").at(0);
  EXPECT_EQ(entry_lines(batch), (std::vector<std::string>{"2200 300 0", "1300 0 300"}));
  EXPECT_EQ(texts("SELECT memo_ar FROM journal_entry WHERE id = ?1", {batch}),
            std::vector<std::string>{"تسوية مستحقات سارة علي من رصيده المقدّم"});
  // The summary shows 300 as 0.300, three decimal places of the displayed unit.
  EXPECT_EQ(texts("SELECT summary_ar FROM activity_log WHERE action = 'credit.apply'"),
            std::vector<std::string>{"تسوية 0.300 د.ل من الرصيد المقدّم لـسارة علي"});
  EXPECT_EQ(credit(pupil), 0);
  EXPECT_EQ(open_dues(pupil), 100);
  expect_books_balance();
}

// Three cases apply nothing: pupil has neither dues nor credit, owing holds −500 against a 900
// due, and settled holds 700 with nothing open. Each transaction is dropped uncommitted; writes ==
// 0 shows nothing was even attempted.
TEST_F(ChargesTest, NoCreditOrNothingOpenAppliesNothingAndWritesNothing) {
  const std::string owing = student("خالد عمر");
  rows.due(owing, "2025-03-01", 900);
  rows.credit_line(owing, 0, 500);  // more spent than held: a negative balance
  const std::string settled = student("منى سالم");
  rows.credit_line(settled, 700, 0);  // credit, but nothing is open
  for (const std::string& who : {pupil, owing, settled}) {
    auto tx = store::begin_write(db.store, std::string("boss"));
    ASSERT_TRUE(tx);
    auto applied = store::apply_student_credit(*tx, who, day(2025, 3, 10));
    ASSERT_TRUE(applied) << applied.error().display();
    EXPECT_EQ(*applied, 0);
    EXPECT_EQ(tx->writes, 0u);
  }
}

// The payment of 1000 gives the later job credit to apply. The lock covers 2025-03-10, so the
// command under "boss" is refused and no charge row remains.
TEST_F(ChargesTest, ALockedDayRefusesACommandAndRollsAJobForward) {
  ASSERT_TRUE(pay(pupil, 1000));
  rows.lock_through("2025-03-12");
  auto refused = post(charge(500, 0, {{day(2025, 3, 10), 1, core::Dirhams(500)}}));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "هذا اليوم مُقفَل. اطلب من المدير إعادة فتحه.");
  EXPECT_EQ(count("SELECT count(*) FROM charge"), 0);

  // A transaction with no user and an explicit date acts as a job. It moves the posting to
  // 2025-03-13, the first day after the lock.
  auto tx = store::begin_write(db.store, std::nullopt, day(2025, 3, 10));
  ASSERT_TRUE(tx);
  ASSERT_TRUE(store::post_charge(*tx, charge(500, 0, {{day(2025, 3, 10), 1, core::Dirhams(500)}})));
  ASSERT_TRUE(store::commit_write(std::move(*tx)));
  // The charge and the credit applied to it both land on the first unlocked day.
  EXPECT_EQ(texts("SELECT DISTINCT business_date FROM journal_entry WHERE kind IN ('charge', 'credit_apply')"),
            std::vector<std::string>{"2025-03-13"});
  EXPECT_EQ(texts("SELECT business_date FROM credit_application"), std::vector<std::string>{"2025-03-13"});
}

// With zero gross, zero discount and no dues, there are no lines to post. The ledger's refusal
// rolls everything back, including the change journal.
TEST_F(ChargesTest, AChargeOfNothingIsRefusedByTheLedgerAndLeavesNothing) {
  auto refused = post(charge(0, 0));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "an entry needs at least two lines");
  EXPECT_EQ(count("SELECT count(*) FROM journal_entry"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), 0);
}

}  // namespace
}  // namespace zuvo::test
