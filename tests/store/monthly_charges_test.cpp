// The monthly charge job on a real database: months across month ends on the billing day,
// freezes, end dates and stopped enrolments, groups that left the job, months that cost nothing
// settled without a charge, one group's run, the every-month discount, one transaction per month
// rolled past locked days, idempotence, and stopping at a failure.
#include "store/enroll/monthly_charges.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/store/billing_fixture.h"

namespace zuvo::test {
namespace {

class MonthlyChargesTest : public BillingTest {
 protected:
  // A monthly enrolment written directly, as the enrolment commit would leave it after its first
  // month; the job sees only what is stored.
  std::string enrollment(std::string_view group_id, std::string_view enrolled_on,
                         std::optional<std::int64_t> billing_day, std::string_view status = "active",
                         std::optional<std::string> stopped_on = std::nullopt) {
    const std::string id = core::new_id();
    exec(
        "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, status, enrolled_on, "
        "billing_day, stopped_on, created_at) VALUES (?1, ?2, ?3, 'monthly', 0, ?4, ?5, ?6, ?7, 't')",
        {id, student(std::string("طالب ") + id), group_id, status, enrolled_on, billing_day, stopped_on});
    return id;
  }
  // The same for a student of this name.
  std::string named_enrollment(std::string_view name, std::string_view group_id, std::string_view enrolled_on,
                               std::int64_t billing_day) {
    const std::string id = core::new_id();
    exec(
        "INSERT INTO enrollment(id, student_id, group_id, pricing_type, list_price_dh, status, enrolled_on, "
        "billing_day, created_at) VALUES (?1, ?2, ?3, 'monthly', 0, 'active', ?4, ?5, 't')",
        {id, student(name), group_id, enrolled_on, billing_day});
    return id;
  }
  store::StoreResult<std::uint32_t> run(core::CalendarDate today) {
    return store::generate_monthly_charges(db.store, std::nullopt, today);
  }
  std::vector<std::string> months_of(const std::string& enrollment_id) {
    return texts(
        "SELECT c.period_month || ' ' || coalesce(i.due_date, '-') || ' ' || c.net_dh FROM charge c "
        "LEFT JOIN installment i ON i.charge_id = c.id WHERE c.enrollment_id = ?1 ORDER BY c.period_month",
        {enrollment_id});
  }

  // Months due through 2025-06-20 for enrolments of each kind the job posts: plain, with an
  // every-month discount, frozen for two months, and one whose first payment left a credit that
  // pays its later months as they are charged (17 months in all).
  void monthly_center() {
    const std::string g = group("شهري", 40000, "monthly");
    named_enrollment("أحمد سالم", g, "2025-01-15", 15);
    const std::string discounted = named_enrollment("هدى علي", g, "2025-02-10", 10);
    exec("UPDATE enrollment SET monthly_discount_dh = 2500 WHERE id = ?1", {discounted});
    freeze(named_enrollment("سالم عمر", g, "2025-01-31", 28), "2025-03-01", std::string("2025-04-30"));
    store::EnrollIn in = enroll_in(student("سارة علي"), g);
    in.first_due_date = "2025-03-05";
    in.first_payment = store::FirstPaymentIn{core::Dirhams(100000), "cash", std::nullopt};
    ASSERT_TRUE(enroll(in));
  }
  static core::CalendarDate center_today() { return day(2025, 6, 20); }

  // What the books hold, without ids: each charge with its posting, each instalment with what is
  // paid of it, every ledger line in entry order, and the change journal's rows and transactions.
  std::vector<std::string> books() {
    std::vector<std::string> all;
    for (std::string_view sql :
         {"SELECT s.full_name || ' ' || c.kind || ' ' || coalesce(c.period_month, '-') || ' ' || c.gross_dh || ' ' "
          "|| c.discount_dh || ' ' || c.net_dh || ' ' || e.entry_no || ' ' || e.business_date FROM charge c "
          "JOIN student s ON s.id = c.student_id JOIN journal_entry e ON e.id = c.journal_entry_id ORDER BY 1",
          "SELECT s.full_name || ' ' || i.due_date || ' ' || i.amount_dh || ' ' || i.paid_dh FROM installment_status "
          "i JOIN student s ON s.id = i.student_id ORDER BY 1",
          "SELECT e.entry_no || ' ' || e.kind || ' ' || l.line_no || ' ' || l.account_code || ' ' || "
          "coalesce(s.full_name, '-') || ' ' || l.debit_dh || ' ' || l.credit_dh FROM journal_line l JOIN "
          "journal_entry e ON e.id = l.entry_id LEFT JOIN student s ON s.id = l.student_id "
          "ORDER BY e.entry_no, l.line_no",
          "SELECT entity || ' ' || op || ' ' || count(*) FROM change_journal GROUP BY entity, op ORDER BY 1",
          "SELECT 'transactions ' || count(DISTINCT tx_id) FROM change_journal"}) {
      for (std::string& row : texts(sql)) all.push_back(std::move(row));
    }
    return all;
  }
};

// The centre above in a database of its own, for runs to be compared across databases.
class MonthlyCenter : public MonthlyChargesTest {
 public:
  MonthlyCenter() {
    SetUp();
    monthly_center();
  }
  ~MonthlyCenter() override { TearDown(); }
  void TestBody() override {}

  std::vector<std::string> books_after_one_run() {
    auto charged = run(center_today());
    EXPECT_TRUE(charged && *charged == 17u);
    return books();
  }
  // The run stopped by a failure as it writes its (k+1)th month, then run again.
  std::vector<std::string> books_after_a_cut(std::int64_t k) {
    const std::int64_t limit = count("SELECT count(*) FROM charge") + k;
    exec("CREATE TEMP TRIGGER cut_short BEFORE INSERT ON charge WHEN (SELECT count(*) FROM charge) >= " +
         std::to_string(limit) + " BEGIN SELECT RAISE(ABORT, 'cut short'); END");
    auto cut = run(center_today());
    EXPECT_FALSE(cut);
    EXPECT_EQ(count("SELECT count(*) FROM charge"), limit);
    exec("DROP TRIGGER cut_short");
    auto rest = run(center_today());
    EXPECT_TRUE(rest && *rest == 17u - k);
    expect_books_balance();
    return books();
  }
};

TEST_F(MonthlyChargesTest, EachMonthIsChargedOnItsBillingDayUpToToday) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string end_of_month = enrollment(g, "2025-01-31", 28);
  const std::string first_of_month = enrollment(g, "2025-01-31", std::nullopt);
  const std::string mid = enrollment(g, "2025-01-15", 15);
  auto charged = run(day(2025, 4, 14));
  ASSERT_TRUE(charged) << charged.error().display();
  EXPECT_EQ(months_of(end_of_month), (std::vector<std::string>{"2025-01 2025-01-31 40000", "2025-02 2025-02-28 40000",
                                                               "2025-03 2025-03-28 40000"}));
  EXPECT_EQ(months_of(first_of_month),
            (std::vector<std::string>{"2025-01 2025-01-31 40000", "2025-02 2025-02-01 40000",
                                      "2025-03 2025-03-01 40000", "2025-04 2025-04-01 40000"}));
  EXPECT_EQ(months_of(mid), (std::vector<std::string>{"2025-01 2025-01-15 40000", "2025-02 2025-02-15 40000",
                                                      "2025-03 2025-03-15 40000"}));  // April is not due yet
  EXPECT_EQ(*charged, 10u);
  // One transaction per month, posted on the day of the run, with no activity row.
  EXPECT_EQ(count("SELECT count(DISTINCT tx_id) FROM change_journal"), 10);
  EXPECT_EQ(texts("SELECT DISTINCT business_date FROM journal_entry"), std::vector<std::string>{"2025-04-14"});
  EXPECT_EQ(texts("SELECT label_ar FROM charge WHERE enrollment_id = ?1 AND period_month = '2025-02'", {mid}),
            std::vector<std::string>{"إنجليزي — شهري · شهر فبراير 2025"});
  EXPECT_EQ(count("SELECT count(*) FROM activity_log"), 0);

  auto again = run(day(2025, 4, 14));  // nothing is charged twice
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, 0u);
  expect_books_balance();
}

TEST_F(MonthlyChargesTest, FreezesEndDatesAndStatusesKeepMonthsUncharged) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string frozen_for_good = enrollment(g, "2025-01-15", 15, "frozen");
  freeze(frozen_for_good, "2025-02-01");
  const std::string frozen_a_month = enrollment(g, "2025-01-15", 15);
  freeze(frozen_a_month, "2025-02-10", std::string("2025-03-20"));
  const std::string stopped = enrollment(g, "2025-01-15", 15, "stopped", std::string("2025-02-20"));
  const std::string withdrawn = enrollment(g, "2025-01-15", 15, "withdrawn");
  const std::string ended =
      enrollment(group("منتهية التاريخ", 40000, "monthly", 20, "open", std::string("2025-03-01")), "2025-01-15", 15);
  const std::string completed = enrollment(group("منتهية", 40000, "monthly", 20, "completed"), "2025-01-15", 15);
  const std::string free_group = enrollment(group("مجانية", 0, "monthly"), "2025-01-15", 15);
  ASSERT_TRUE(run(day(2025, 6, 1)));
  EXPECT_EQ(months_of(frozen_for_good).size(), 1u);  // only January
  EXPECT_EQ(months_of(frozen_a_month), (std::vector<std::string>{"2025-01 2025-01-15 40000", "2025-04 2025-04-15 40000",
                                                                 "2025-05 2025-05-15 40000"}));
  EXPECT_EQ(months_of(stopped).size(), 2u);  // up to its stop
  EXPECT_EQ(months_of(ended).size(), 2u);    // not after the group's end date
  EXPECT_TRUE(months_of(withdrawn).empty());
  EXPECT_TRUE(months_of(completed).empty());
  EXPECT_TRUE(months_of(free_group).empty());
}

TEST_F(MonthlyChargesTest, MonthsThatCostNothingAreSettledWithoutAChargeAndNeverBilledLater) {
  const std::string g = group("مجانية", 0, "monthly");
  const std::string e = enrollment(g, "2025-01-15", 15);
  freeze(e, "2025-03-01", std::string("2025-03-31"));
  const std::string other = enrollment(group("تجريبية", 0, "monthly"), "2025-02-01", 1);
  auto settled = run(day(2025, 4, 20));
  ASSERT_TRUE(settled) << settled.error().display();
  EXPECT_EQ(*settled, 0u);
  EXPECT_TRUE(months_of(e).empty());
  // One transaction marks each enrolment billed through its last month due, journaled.
  EXPECT_EQ(texts("SELECT entity || ' ' || entity_id || ' ' || op || ' ' || fields FROM change_journal ORDER BY seq"),
            (std::vector<std::string>{"enrollment " + e + " update {\"billed_through_month\":\"2025-04\"}",
                                      "enrollment " + other + " update {\"billed_through_month\":\"2025-04\"}"}));
  EXPECT_EQ(count("SELECT count(DISTINCT tx_id) FROM change_journal"), 1);
  ASSERT_TRUE(run(day(2025, 4, 20)));
  EXPECT_EQ(count("SELECT count(*) FROM change_journal"), 2) << "nothing new to settle";

  // A price set later applies from the next month due; the free months stay free.
  exec("UPDATE class_group SET price_dh = 20000 WHERE id = ?1", {g});
  ASSERT_TRUE(run(day(2025, 6, 15)));
  EXPECT_EQ(months_of(e), (std::vector<std::string>{"2025-05 2025-05-15 20000", "2025-06 2025-06-15 20000"}));
  expect_books_balance();
}

TEST_F(MonthlyChargesTest, OneGroupsRunBillsOnlyThatGroup) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string mine = enrollment(g, "2025-01-15", 15);
  const std::string other = enrollment(group("أخرى", 40000, "monthly"), "2025-01-15", 15);
  auto charged = store::generate_group_monthly_charges(db.store, std::string("boss"), g, day(2025, 3, 15));
  ASSERT_TRUE(charged) << charged.error().display();
  EXPECT_EQ(*charged, 3u);
  EXPECT_EQ(months_of(mine).size(), 3u);
  EXPECT_TRUE(months_of(other).empty());
  EXPECT_EQ(texts("SELECT DISTINCT user_id FROM change_journal"), std::vector<std::string>{"boss"});
}

TEST_F(MonthlyChargesTest, TheEveryMonthDiscountIsReappliedWithItsApproval) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string half = enrollment(g, "2025-01-10", 10);
  exec(
      "UPDATE enrollment SET monthly_discount_bp = 12000, monthly_discount_reason = 'منحة', "
      "monthly_discount_approval_id = ?2 WHERE id = ?1",
      {half, approval});
  const std::string fixed = enrollment(g, "2025-01-10", 10);
  exec("UPDATE enrollment SET monthly_discount_dh = 2500 WHERE id = ?1", {fixed});
  ASSERT_TRUE(run(day(2025, 2, 10)));
  // 12000 bp counts as the whole price: a charge of nothing, no instalment, Cr 4150 / Dr 4500.
  EXPECT_EQ(months_of(half), (std::vector<std::string>{"2025-01 - 0", "2025-02 - 0"}));
  EXPECT_EQ(texts("SELECT discount_reason || ' ' || (approval_id = ?2) FROM charge WHERE enrollment_id = ?1 LIMIT 1",
                  {half, approval}),
            std::vector<std::string>{"منحة 1"});
  const std::string zero_entry =
      texts("SELECT journal_entry_id FROM charge WHERE enrollment_id = ?1 LIMIT 1", {half}).at(0);
  EXPECT_EQ(entry_lines(zero_entry), (std::vector<std::string>{"4150 0 40000", "4500 40000 0"}));
  EXPECT_EQ(months_of(fixed), (std::vector<std::string>{"2025-01 2025-01-10 37500", "2025-02 2025-02-10 37500"}));
  EXPECT_EQ(count("SELECT count(*) FROM charge WHERE enrollment_id = ?1 AND discount_reason IS NULL", {fixed}), 2);
  expect_books_balance();
}

TEST_F(MonthlyChargesTest, ALockedDayRollsTheMonthForwardInsteadOfStoppingTheJob) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string e = enrollment(g, "2025-01-10", 10);
  rows.lock_through("2025-02-12");
  ASSERT_TRUE(run(day(2025, 2, 10)));
  EXPECT_EQ(months_of(e).size(), 2u);
  EXPECT_EQ(texts("SELECT DISTINCT business_date FROM journal_entry"), std::vector<std::string>{"2025-02-13"});
}

TEST_F(MonthlyChargesTest, TheEnrollmentDoneAtTheCommitIsNotChargedAgain) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string pupil = student("سارة علي");
  store::EnrollIn in = enroll_in(pupil, g);
  in.first_due_date = "2025-03-05";
  in.first_payment = store::FirstPaymentIn{core::Dirhams(100000), "cash", std::nullopt};  // 60000 left as credit
  ASSERT_TRUE(enroll(in));
  ASSERT_TRUE(run(day(2025, 5, 5)));
  EXPECT_EQ(count("SELECT count(*) FROM charge WHERE kind = 'monthly'"), 3);
  // The credit left by the first payment pays the later months as they are charged.
  EXPECT_EQ(open_dues(pupil), 20000);
  EXPECT_EQ(credit(pupil), 0);
  expect_books_balance();
}

// A run stopped after k months (the program ended, say) and run again at the next start charges
// no month twice and misses none: the books end as one run that nothing stopped leaves them.
TEST(MonthlyChargesRunAgain, ARunCutShortAndRunAgainEndsAsOneRunThatNothingStopped) {
  const std::vector<std::string> whole = MonthlyCenter().books_after_one_run();
  ASSERT_EQ(std::count_if(whole.begin(), whole.end(),
                          [](const std::string& row) { return row.find(" monthly 2025-") != std::string::npos; }),
            18);
  for (std::int64_t k : {1, 6, 16}) {
    SCOPED_TRACE("cut after " + std::to_string(k) + " months");
    EXPECT_EQ(MonthlyCenter().books_after_a_cut(k), whole);
  }
}

TEST_F(MonthlyChargesTest, AFailureStopsTheJobAndKeepsWhatWasCommitted) {
  const std::string g = group("شهري", 40000, "monthly");
  const std::string good = enrollment(g, "2025-01-10", 10);
  const std::string bad = enrollment(g, "2025-01-10", 10);
  freeze(bad, "2025-13-01");
  auto failed = run(day(2025, 3, 10));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "bad date 2025-13-01");
  EXPECT_EQ(months_of(good).size(), 3u);  // the enrolment read first was charged before the failure
  EXPECT_TRUE(months_of(bad).empty());
  EXPECT_EQ(count("SELECT count(*) FROM journal_entry WHERE sealed = 0"), 0);
}

}  // namespace
}  // namespace zuvo::test
