// Earnings as the page sees them in a person's statement, with the clock pinned: held sessions
// paid per hour (rounded half up) and per session, fixed monthly pay with the pause of a reopened
// group, the one-off amount when a group opens, pro-rated salaries, shares of billed and collected
// money from the billing operations, and a second run that earns nothing twice.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "core/clock.h"
#include "store/class_groups/status.h"
#include "store/connection.h"
#include "store/enroll/charges.h"
#include "store/payments/payments.h"
#include "store/store.h"
#include "store/write_tx.h"
#include "tests/app/pay_fixture.h"

namespace zuvo::test {
namespace {

using Strings = std::vector<std::string>;

Json per_hour(std::int64_t rate) { return {{"kind", "per_hour"}, {"rate", rate}}; }
// when is "on_group_start" for a one-off as a group opens, or "monthly" for once a month, as the
// tests below use it.
Json fixed(std::int64_t amount, std::string_view when) {
  return {{"amount", amount}, {"kind", "fixed"}, {"when", when}};
}

// Opens (or reopens) a group the way the status change does, in one write.
void open_group(PayCenter& c, const std::string& group_id) {
  // The change is prepared for today with the manager role. If it fails, its error is returned
  // before apply_group_status runs.
  c.in_tx([&](store::WriteTx& tx) -> store::StoreResult<void> {
    auto change = store::prepare_group_status_change(tx.conn(), group_id, "open", std::string("عادت المجموعة"),
                                                     core::Role::manager, core::business_today());
    if (!change) return std::unexpected(change.error());
    return store::apply_group_status(tx, *change);
  });
}

TEST(PayEarningsFlow, HeldSessionsArePaidPerHourRoundedHalfUpAndPerSessionOnceOnly) {
  PayCenter c("2025-03-11");
  const std::string hourly = c.instructor("هادي", per_hour(12000));
  const std::string by_session = c.instructor("سامي", {{"kind", "per_session"}, {"rate", 15000}});
  // Rates of 1000 and 1001 leave a fraction in the exact pay, which exercises the rounding.
  const std::string thirds = c.instructor("فرح", per_hour(1000));
  const std::string halves = c.instructor("قمر", per_hour(1001));
  // A share of collected money earns from payments, not from sessions.
  const std::string by_share = c.instructor("شادي", {{"kind", "percent_collected"}, {"percent_bp", 4000}});
  c.with_rows([&](PayRows& rows) {
    const std::string course = rows.course();
    auto group_of = [&](const std::string& who) { return rows.group(course, {.instructor_id = who}); };
    const std::string hourly_group = group_of(hourly);
    rows.session(hourly_group, "2025-03-10");  // 16:00-17:30, 90 minutes
    rows.session(hourly_group, "2025-03-11");  // today: not held yet
    rows.session(group_of(by_session), "2025-03-10");
    rows.session(group_of(thirds), "2025-03-10", "16:00", "16:01", 1);   // 16.67 -> 17
    rows.session(group_of(halves), "2025-03-09", "16:00", "16:30", 30);  // 500.5 -> 501
    rows.session(group_of(by_share), "2025-03-10");                      // held, earns nothing
  });
  // Sessions dated before 2025-03-11 are marked held and paid; today's stays scheduled.
  c.accrue();

  // 90 minutes at 12000 an hour: 12000 × 90 / 60 = 18000.
  EXPECT_EQ(c.earnings(hourly), Strings{"18000|session|حصة 2025-03-10 16:00–17:30: 1:30 ساعة × 12.000 د.ل"});
  EXPECT_EQ(c.earnings(by_session), Strings{"15000|session|حصة 2025-03-10 16:00–17:30: أجر الحصة 15.000 د.ل"});
  // One minute at 1000 an hour is 16.67, rounded to 17.
  EXPECT_EQ(c.earnings(thirds), Strings{"17|session|حصة 2025-03-10 16:00–16:01: 0:01 ساعة × 1.000 د.ل"});
  // Thirty minutes at 1001 an hour is 500.5, rounded half up to 501.
  EXPECT_EQ(c.earnings(halves), Strings{"501|session|حصة 2025-03-09 16:00–16:30: 0:30 ساعة × 1.001 د.ل"});
  EXPECT_TRUE(c.earnings(by_share).empty());
  EXPECT_EQ(c.app.texts("SELECT date || ' ' || status FROM session ORDER BY date, rowid"),
            (Strings{"2025-03-09 held", "2025-03-10 held", "2025-03-10 held", "2025-03-10 held", "2025-03-10 held",
                     "2025-03-11 scheduled"}));
  EXPECT_EQ(c.owed(hourly), 18000);
  // The ledger holds the same 18000 as the statement.
  EXPECT_EQ(c.owed_in_ledger(hourly), 18000);

  // Run again: nothing new is due, so nothing is earned or posted twice.
  const std::int64_t entries = c.app.count("SELECT count(*) FROM journal_entry");
  const std::string before = c.statement(hourly).text;
  c.accrue();
  EXPECT_EQ(c.app.count("SELECT count(*) FROM journal_entry"), entries);
  EXPECT_EQ(c.statement(hourly).text, before);

  // The next day the session of the 11th is held and paid; the earlier ones are not paid again.
  c.set_today("2025-03-12");
  // On the 12th the session of the 11th counts as held, and 18000 more makes owed 36000.
  c.accrue();
  EXPECT_EQ(c.earnings(hourly).size(), 2u);
  EXPECT_EQ(c.owed(hourly), 36000);
}

TEST(PayEarningsFlow, FixedPayIsEarnedAtTheStartOrEachMonthSkippingTheMonthsAGroupStoodCompleted) {
  PayCenter c("2025-03-14");
  const std::string monthly = c.instructor("منى", fixed(50000, "monthly"));
  const std::string starter = c.instructor("ربيع", fixed(30000, "on_group_start"));
  std::string monthly_group;
  std::string planned_group;
  c.with_rows([&](PayRows& rows) {
    const std::string course = rows.course();
    // The group starts on the 15th, so nothing is earned on the 14th.
    monthly_group = rows.group(course, {.instructor_id = monthly, .start_date = "2025-03-15"});
    planned_group = rows.group(course, {.instructor_id = starter, .status = "planned", .start_date = "2025-03-01"});
  });
  c.accrue();
  EXPECT_TRUE(c.earnings(monthly).empty()) << "the group starts tomorrow";

  c.set_today("2025-03-15");
  // On the 15th the group starts and March's 50000 is earned.
  c.accrue();
  // Opening the planned group earns starter's one-off 30000, which shows after the April run.
  open_group(c, planned_group);
  c.set_today("2025-04-01");
  // The 1 April run adds April's month.
  c.accrue();
  EXPECT_EQ(c.earnings(starter), Strings{"30000|fixed|مبلغ ثابت عند بدء المجموعة"});
  EXPECT_EQ(c.earnings(monthly),
            (Strings{"50000|fixed|مبلغ ثابت — شهر أبريل 2025", "50000|fixed|مبلغ ثابت — شهر مارس 2025"}));

  // Completed in April and reopened on 5 July: May and June stood still; July is due again.
  c.with_rows(
      [&](PayRows& rows) { rows.exec("UPDATE class_group SET status = 'completed' WHERE id = ?1", {monthly_group}); });
  c.set_today("2025-07-05");
  // Reopening on 5 July records May and June, the whole months the group stood completed, as a
  // pause, so neither month is earned.
  open_group(c, monthly_group);
  c.accrue();
  EXPECT_EQ(c.app.texts("SELECT from_date || ' ' || to_date FROM group_pause"), Strings{"2025-05-01 2025-06-30"});
  EXPECT_EQ(c.earnings(monthly),
            (Strings{"50000|fixed|مبلغ ثابت — شهر يوليو 2025", "50000|fixed|مبلغ ثابت — شهر أبريل 2025",
                     "50000|fixed|مبلغ ثابت — شهر مارس 2025"}));
  // March is posted on the start day. April and July are posted on the 1st of their month, though
  // July's was raised on the 5th.
  EXPECT_EQ(
      c.app.texts("SELECT business_date FROM instructor_earning WHERE instructor_id = ?1 ORDER BY rowid", {monthly}),
      (Strings{"2025-03-15", "2025-04-01", "2025-07-01"}));
}

TEST(PayEarningsFlow, SalariesArePaidMonthlyTheFirstMonthProRatedStaffOnTheirOwnAccount) {
  PayCenter c("2025-03-15");
  // The first month is earned on saving, before any accrual: 3,100,000 × 17 / 31 = 1,700,000.
  const std::string clerk =
      c.staff("أمل", {{"salary", {{"amount", 3'100'000}, {"start_date", "2025-03-15"}}}, {"job_title", "استقبال"}});
  const std::string teacher =
      c.ok("instructor_save", {{"input",
                                {{"full_name", "باسم"},
                                 {"phone", "0912345678"},
                                 {"default_pay_rule", per_hour(0)},
                                 {"salary", {{"amount", 2'000'000}, {"start_date", "2025-03-15"}}}}}})
          .json.value("id", "");
  // March has 31 days and the salary starts on the 15th: 17 days of 31.
  EXPECT_EQ(c.earnings(clerk), Strings{"1700000|salary|راتب مارس 2025 (من 15/3)"});

  c.set_today("2025-04-01");
  c.accrue();
  // Two runs on 1 April earn April only once.
  c.accrue();
  EXPECT_EQ(c.earnings(clerk),
            (Strings{"3100000|salary|راتب شهر أبريل 2025", "1700000|salary|راتب مارس 2025 (من 15/3)"}));
  // Staff salaries debit 5300: 1,700,000 + 3,100,000 = 4,800,000.
  EXPECT_EQ(c.app.count("SELECT coalesce(sum(debit_dh), 0) FROM journal_line WHERE account_code = 5300"), 4'800'000);
  EXPECT_EQ(c.owed(teacher), 1'096'774 + 2'000'000);  // 2,000,000 × 17 / 31 = 1,096,774.19
  // Instructor pay debits 5100, here only the teacher's 3,096,774.
  EXPECT_EQ(c.app.count("SELECT coalesce(sum(debit_dh), 0) FROM journal_line WHERE account_code = 5100"), 3'096'774);
}

TEST(PayEarningsFlow, SharesOfBilledAndCollectedMoneyAreEarnedByTheBillingOperations) {
  PayCenter c("2025-03-10");
  // 2500 basis points is 25% of what is billed; 1250 is 12.5% of what is collected.
  const std::string billed = c.instructor("بدر", {{"kind", "percent_billed"}, {"percent_bp", 2500}});
  const std::string collected = c.instructor("كمال", {{"kind", "percent_collected"}, {"percent_bp", 1250}});
  std::string billed_group, collected_group, ali, huda, ali_enrollment, huda_enrollment;
  c.with_rows([&](PayRows& rows) {
    const std::string course = rows.course();
    billed_group = rows.group(course, {.instructor_id = billed, .name = "الصباحية"});
    collected_group = rows.group(course, {.instructor_id = collected, .name = "المسائية"});
    ali = rows.student("علي الطالب");
    huda = rows.student("هدى الطالبة");
    ali_enrollment = rows.enrollment(ali, billed_group);
    huda_enrollment = rows.enrollment(huda, collected_group);
  });
  auto charge_of = [&](const std::string& student, const std::string& enrollment, const std::string& group) {
    // A single installment for the full 100000 falls due and is posted today.
    return store::NewCharge{.student_id = student,
                            .enrollment_id = enrollment,
                            .group_id = group,
                            .kind = core::ChargeKind::course,
                            .label = "رسوم الدورة",
                            .gross_dh = core::Dirhams(100000),
                            .discount_dh = core::Dirhams(0),
                            .installments = {{core::business_today(), 1, core::Dirhams(100000)}},
                            .posting_date = core::business_today()};
  };
  c.in_tx([&](store::WriteTx& tx) -> store::StoreResult<void> {
    for (const auto& charge :
         {charge_of(ali, ali_enrollment, billed_group), charge_of(huda, huda_enrollment, collected_group)}) {
      // Posting stops at the first failure and returns its error.
      if (auto posted = store::post_charge(tx, charge); !posted) return std::unexpected(posted.error());
    }
    return {};
  });
  // 100000 × 2500 / 10000 = 25000 is earned when the charge is posted; the collected share earns
  // nothing yet.
  EXPECT_EQ(c.earnings(billed), Strings{"25000|charge|25% من رسوم «رسوم الدورة» — علي الطالب"});
  EXPECT_TRUE(c.earnings(collected).empty());

  c.in_tx([&](store::WriteTx& tx) -> store::StoreResult<void> {
    for (const std::string& student : {huda, ali}) {
      // huda pays first, so her receipt has the lower number and is receipts[0].
      auto paid = store::commit_payment(tx, {.student_id = student, .amount = core::Dirhams(30000), .method = "cash"});
      if (!paid) return std::unexpected(paid.error());
    }
    return {};
  });
  EXPECT_EQ(c.earnings(billed).size(), 1u) << "a billed share earns nothing when paid";
  const Strings receipts = c.app.texts("SELECT display_no FROM document WHERE doc_type = 'receipt' ORDER BY number");
  ASSERT_EQ(receipts.size(), 2u);
  // 30000 × 1250 / 10000 = 3750, earned from huda's payment alone.
  EXPECT_EQ(c.earnings(collected), Strings{"3750|payment|12.5% من دفعة الإيصال " + receipts[0] + " — هدى الطالبة"});

  Reply balances = c.ok("instructor_balances");
  ASSERT_EQ(balances.json.size(), 2u);
  // The billed-share instructor is listed first, with his group, its 25000 and its rule; the other
  // owes 3750.
  EXPECT_EQ(balances.json[0]["instructor_name"], "بدر");
  EXPECT_EQ(
      balances.json[0]["by_group"],
      Json::parse(R"([{"earned":25000,"group_id":")" + billed_group +
                  R"(","group_name":"الرياضيات — الصباحية","rule":{"kind":"percent_billed","percent_bp":2500}}])"));
  EXPECT_EQ(balances.json[1]["owed"], 3750);
}

}  // namespace
}  // namespace zuvo::test
