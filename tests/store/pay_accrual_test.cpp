// The pay accrual run on a real database: held sessions and their pay, fixed monthly pay with ends,
// rule dates and pauses, salaries, idempotence, locked days, and a failure that leaves nothing.
#include "store/pay/accrual.h"

#include <gtest/gtest.h>

#include "store/connection.h"
#include "store/pay/balances.h"
#include "store/store.h"
#include "tests/support/money.h"
#include "tests/support/pay_rows.h"
#include "tests/support/test_store.h"

namespace zuvo::store {
namespace {

using test::GroupShape;
using test::PersonShape;

// value() throws on text that is not a date, so only real dates are passed here.
core::CalendarDate d(std::string_view text) { return core::parse_date(text).value(); }

class PayAccrualTest : public testing::Test {
 protected:
  // A failed run is recorded as a test failure, but the test goes on with an all-zero summary.
  AccrualSummary run(std::string_view today) {
    auto ran = run_accrual(db.store, d(today));
    EXPECT_TRUE(ran) << ran.error().display();
    return ran.value_or(AccrualSummary{});
  }
  std::vector<std::string> earnings() {
    return db.texts(
        "SELECT source || ' ' || amount_dh || ' ' || business_date || ' ' || description_ar "
        "FROM instructor_earning ORDER BY rowid");
  }
  // at(0) throws if no session has this id.
  std::string status_of(const std::string& session) {
    return db.texts("SELECT status FROM session WHERE id = '" + session + "'").at(0);
  }
  std::string person(std::string rule, std::string name = "سالم") {
    return rows.person({.full_name = std::move(name), .default_pay_rule = std::move(rule)});
  }

  // Members initialize in declaration order: rows needs db's connection and course needs rows, so
  // this order must stay.
  test::TestStore db;
  test::PayRows rows{db.store.conn};
  std::string course = rows.course("الرياضيات");
};

// Run on 2025-03-11, eight sessions are held: each one dated before that day, in a group that is
// not planned, and not itself cancelled, including the cancelled group's session. Five of them
// earn; the one with no instructor, the percent_billed one and the one before its group's rule
// date are held unpaid.
TEST_F(PayAccrualTest, PastSessionsAreHeldAndPaidByTheGroupsRule) {
  const std::string per_session =
      rows.group(course, {.instructor_id = person(R"({"kind":"per_session","rate":15000})")});
  const std::string per_hour =
      rows.group(course, {.instructor_id = person(R"({"kind":"per_hour","rate":12000})", "منى")});
  const std::string ten_an_hour =
      rows.group(course, {.instructor_id = person(R"({"kind":"per_hour","rate":10000})", "هدى")});
  const std::string percent =
      rows.group(course, {.instructor_id = person(R"({"kind":"percent_billed","percent_bp":10})", "علا")});
  const std::string planned =
      rows.group(course, {.instructor_id = person(R"({"kind":"per_session","rate":1})", "رنا"), .status = "planned"});
  const std::string cancelled = rows.group(
      course, {.instructor_id = person(R"({"kind":"per_session","rate":700})", "سها"), .status = "cancelled"});
  const std::string no_instructor = rows.group(course, {.pay_rule = R"({"kind":"per_session","rate":9})"});
  const std::string rule_set = rows.group(
      course,
      {.instructor_id = person(R"({"kind":"per_session","rate":300})", "وفاء"), .pay_rule_set_at = "2025-03-10"});

  const std::string paid = rows.session(per_session, "2025-03-10");
  const std::string today = rows.session(per_session, "2025-03-11");
  rows.session(per_hour, "2025-03-08");
  // 45 minutes at 10000 an hour comes to 7500, as the default 16:00–17:30 slot at 12000 an hour
  // gives 18000.
  rows.session(ten_an_hour, "2025-03-09", "09:00", "09:45", 45);
  const std::string percent_session = rows.session(percent, "2025-03-10");
  const std::string planned_session = rows.session(planned, "2025-03-01");
  const std::string cancelled_session = rows.session(cancelled, "2025-03-02", "10:00", "11:00", 60);
  const std::string unpaid_session = rows.session(no_instructor, "2025-03-03");
  const std::string before_rule = rows.session(rule_set, "2025-03-09");
  rows.session(rule_set, "2025-03-10", "18:00", "19:30");
  // A session marked cancelled stays out of the run even though its day has passed.
  rows.session(per_session, "2025-03-05", "10:00", "11:00", 60, "cancelled");

  AccrualSummary summary = run("2025-03-11");
  EXPECT_EQ(summary.sessions_held, 8u);
  EXPECT_EQ(summary.earnings_posted, 5u);
  EXPECT_EQ(summary.salaries_posted, 0u);
  EXPECT_EQ(status_of(paid), "held");
  // The run day itself is not yet past, so its session stays scheduled.
  EXPECT_EQ(status_of(today), "scheduled");
  EXPECT_EQ(status_of(percent_session), "held");
  EXPECT_EQ(status_of(planned_session), "scheduled");
  EXPECT_EQ(status_of(cancelled_session), "held");
  EXPECT_EQ(status_of(unpaid_session), "held");
  EXPECT_EQ(status_of(before_rule), "held");
  // In session order: date, then start time.
  EXPECT_EQ(earnings(), (std::vector<std::string>{
                            "session 700 2025-03-02 حصة 2025-03-02 10:00–11:00: أجر الحصة 0.700 د.ل",
                            "session 18000 2025-03-08 حصة 2025-03-08 16:00–17:30: 1:30 ساعة × 12.000 د.ل",
                            "session 7500 2025-03-09 حصة 2025-03-09 09:00–09:45: 0:45 ساعة × 10.000 د.ل",
                            "session 15000 2025-03-10 حصة 2025-03-10 16:00–17:30: أجر الحصة 15.000 د.ل",
                            "session 300 2025-03-10 حصة 2025-03-10 18:00–19:30: أجر الحصة 0.300 د.ل",
                        }));
  // One log row carries both counts, with no user id.
  EXPECT_EQ(db.texts("SELECT action || ' ' || summary_ar || ' ' || coalesce(user_id, '-') FROM activity_log"),
            std::vector<std::string>{"instructor_pay.daily احتساب الحصص المنعقدة (8) وأجور المدرّبين (5) -"});

  // A second run finds nothing due and begins no transaction.
  const std::int64_t journal_rows = db.count("SELECT count(*) FROM change_journal");
  // With everything already done, a rerun posts nothing and the change journal keeps its count.
  summary = run("2025-03-11");
  EXPECT_EQ(summary.sessions_held + summary.earnings_posted + summary.salaries_posted, 0u);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), journal_rows);
}

// A percent_collected rule pays nothing per session, yet the held sessions still make a log row.
TEST_F(PayAccrualTest, SessionsPaidByPercentAreHeldWithoutEarnings) {
  const std::string group =
      rows.group(course, {.instructor_id = person(R"({"kind":"percent_collected","percent_bp":4000})")});
  rows.session(group, "2025-03-10");
  rows.session(group, "2025-03-12");
  AccrualSummary summary = run("2025-03-13");
  EXPECT_EQ(summary.sessions_held, 2u);
  EXPECT_EQ(summary.earnings_posted, 0u);
  EXPECT_TRUE(earnings().empty());
  EXPECT_EQ(db.texts("SELECT summary_ar FROM activity_log"),
            std::vector<std::string>{"احتساب الحصص المنعقدة (2) وأجور المدرّبين (0)"});
}

// The group opens mid-March: nothing is due the day before and no journal row is written; on the
// start day March is earned, dated that day, and on 1 April the April month is earned.
TEST_F(PayAccrualTest, FixedMonthlyPayIsEarnedForEveryMonthBegunOfAnOpenGroup) {
  const std::string rule = R"({"amount":50000,"kind":"fixed","when":"monthly"})";
  const std::string teacher = person(rule);
  const std::string group = rows.group(course, {.instructor_id = teacher, .start_date = "2025-03-15"});

  EXPECT_EQ(run("2025-03-14").earnings_posted, 0u);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), 0);
  EXPECT_EQ(run("2025-03-15").earnings_posted, 1u);
  EXPECT_EQ(run("2025-04-01").earnings_posted, 1u);
  EXPECT_EQ(earnings(), (std::vector<std::string>{"fixed 50000 2025-03-15 مبلغ ثابت — شهر مارس 2025",
                                                  "fixed 50000 2025-04-01 مبلغ ثابت — شهر أبريل 2025"}));
  // Each earning is keyed by the group id and its month, so one month's earning is told apart from
  // the next.
  EXPECT_EQ(db.texts("SELECT source_id FROM instructor_earning ORDER BY rowid"),
            (std::vector<std::string>{group + ":2025-03", group + ":2025-04"}));
  // Two months at 50000 each leave 100000 owed.
  EXPECT_EQ(owed_amount(db.store.conn, teacher).value(), 100000);
}

// Run once in mid-June: the group ending 10 May earns March from its 15th, April and May but not
// June; the one paused through April and May earns only March and June; a pause from 2 April
// leaves 1 April open and April is still paid; the rule set on 20 May yields May and June only;
// the completed group earns nothing.
TEST_F(PayAccrualTest, MonthlyPayStopsAtTheEndSkipsPausesAndStartsWithTheRule) {
  const std::string rule = R"({"amount":1000,"kind":"fixed","when":"monthly"})";
  const std::string ends = rows.group(
      course, {.instructor_id = person(rule), .start_date = "2025-03-15", .end_date = "2025-05-10", .name = "تنتهي"});
  const std::string paused =
      rows.group(course, {.instructor_id = person(rule, "منى"), .start_date = "2025-03-01", .name = "متوقفة"});
  const std::string short_pause =
      rows.group(course, {.instructor_id = person(rule, "هدى"), .start_date = "2025-03-01", .name = "توقف قصير"});
  const std::string late_rule = rows.group(course, {.instructor_id = person(rule, "علا"),
                                                    .start_date = "2025-03-01",
                                                    .pay_rule_set_at = "2025-05-20",
                                                    .name = "قاعدة متأخرة"});
  const std::string finished = rows.group(
      course,
      {.instructor_id = person(rule, "رنا"), .status = "completed", .start_date = "2025-03-01", .name = "منتهية"});
  for (auto [group, from, to] :
       {std::tuple{paused, "2025-04-01", "2025-05-31"}, std::tuple{short_pause, "2025-04-02", "2025-04-30"}}) {
    // The pause id joins the group id and the start date, one per row.
    rows.exec(
        "INSERT INTO group_pause(id, group_id, from_date, to_date, reason, created_at) "
        "VALUES (?1 || ?2, ?1, ?2, ?3, 'x', 't')",
        {group, from, to});
  }
  run("2025-06-15");
  auto months_of = [&](const std::string& group) {
    return db.texts("SELECT business_date FROM instructor_earning WHERE group_id = '" + group + "' ORDER BY rowid");
  };
  EXPECT_EQ(months_of(ends), (std::vector<std::string>{"2025-03-15", "2025-04-01", "2025-05-01"}));
  EXPECT_EQ(months_of(paused), (std::vector<std::string>{"2025-03-01", "2025-06-01"}));
  EXPECT_EQ(months_of(short_pause), (std::vector<std::string>{"2025-03-01", "2025-04-01", "2025-05-01", "2025-06-01"}));
  EXPECT_EQ(months_of(late_rule), (std::vector<std::string>{"2025-05-01", "2025-06-01"}));
  EXPECT_TRUE(months_of(finished).empty());
}

// With a zero amount, two runs on the same day write neither an earning nor a log row.
TEST_F(PayAccrualTest, AMonthlyAmountOfZeroStaysDueAndWritesNothing) {
  rows.group(course, {.instructor_id = person(R"({"amount":0,"kind":"fixed","when":"monthly"})")});
  for (int i = 0; i < 2; ++i) {
    AccrualSummary summary = run("2025-02-01");
    EXPECT_EQ(summary.earnings_posted, 0u);
  }
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning"), 0);
  EXPECT_EQ(db.count("SELECT count(*) FROM activity_log"), 0);
}

// For the run on 1 April: a start on 15 March pays 17 of March's 31 days, 3100000 × 17 / 31 =
// 1700000, then the full April; the salary set on 20 March is earned from March only, not January
// or February; the archived person and the one starting 2 April get nothing, and the start in
// month 13 is skipped without failing the run.
TEST_F(PayAccrualTest, SalariesAreEarnedMonthByMonthTheFirstProRated) {
  rows.person({.full_name = "أمل", .kind = "staff", .salary_dh = 3100000, .salary_start = "2025-03-15"});
  rows.person({.full_name = "باسم", .salary_dh = 2000000, .salary_start = "2025-04-01"});
  rows.person({.full_name = "جمال", .salary_dh = 600000, .salary_start = "2025-01-01", .salary_set_at = "2025-03-20"});
  rows.person({.full_name = "دانة", .salary_dh = 500000, .salary_start = "2025-01-01", .status = "archived"});
  rows.person({.full_name = "هالة", .salary_dh = 500000, .salary_start = "2025-04-02"});
  rows.person({.full_name = "وليد", .salary_dh = 500000, .salary_start = "2025-13-01"});

  AccrualSummary summary = run("2025-04-01");
  EXPECT_EQ(summary.salaries_posted, 5u);
  EXPECT_EQ(db.texts("SELECT i.full_name || ' ' || e.source_id || ' ' || e.amount_dh || ' ' || e.business_date || ' ' "
                     "|| e.description_ar || ' ' || l.account_code FROM instructor_earning e JOIN instructor i ON "
                     "i.id = e.instructor_id JOIN journal_line l ON l.entry_id = e.journal_entry_id AND l.line_no = 1 "
                     "ORDER BY e.rowid"),
            (std::vector<std::string>{
                "أمل 2025-03 1700000 2025-03-15 راتب مارس 2025 (من 15/3) 5300",
                "أمل 2025-04 3100000 2025-04-01 راتب شهر أبريل 2025 5300",
                "باسم 2025-04 2000000 2025-04-01 راتب شهر أبريل 2025 5100",
                "جمال 2025-03 600000 2025-03-01 راتب شهر مارس 2025 5100",
                "جمال 2025-04 600000 2025-04-01 راتب شهر أبريل 2025 5100",
            }));
  EXPECT_EQ(db.texts("SELECT action || ' ' || summary_ar FROM activity_log"),
            std::vector<std::string>{"salary.accrue احتساب الرواتب الشهرية (5)"});
  // The salary that starts after today begins on its start date, pro-rated; then nothing is due.
  EXPECT_EQ(run("2025-04-02").salaries_posted, 1u);
  // 29 of April's 30 days: 500000 × 29 / 30 is 483333.33, posted as 483333.
  EXPECT_EQ(db.texts("SELECT amount_dh || ' ' || description_ar FROM instructor_earning ORDER BY rowid DESC LIMIT 1"),
            std::vector<std::string>{"483333 راتب أبريل 2025 (من 2/4)"});
  // By 30 April every month begun is already posted.
  EXPECT_EQ(run("2025-04-30").salaries_posted, 0u);
}

// Days through 26 March are locked, so both earnings, from 10 and 24 March, land on 27 March,
// after the lock and after the run day, and their journal entry carries the same date.
TEST_F(PayAccrualTest, EarningsOnLockedDaysMoveToTheFirstOpenDayFromTheRun) {
  const std::string group = rows.group(course, {.instructor_id = person(R"({"kind":"per_session","rate":500})")});
  rows.session(group, "2025-03-10");
  rows.session(group, "2025-03-24");
  rows.lock_through("2025-03-26");
  run("2025-03-25");
  EXPECT_EQ(db.texts("SELECT e.business_date || ' ' || j.business_date FROM instructor_earning e "
                     "JOIN journal_entry j ON j.id = e.journal_entry_id ORDER BY e.rowid"),
            (std::vector<std::string>{"2025-03-27 2025-03-27", "2025-03-27 2025-03-27"}));
}

// 2025-02-30 compares below 2025-03-05 as text, so the run picks it up and then cannot post it;
// the whole run fails with that date in its message, and neither the good session nor the salary
// leaves any trace.
TEST_F(PayAccrualTest, AFailingRunLeavesNothingBehind) {
  const std::string group = rows.group(course, {.instructor_id = person(R"({"kind":"per_session","rate":500})")});
  const std::string good = rows.session(group, "2025-02-10");
  // A stored date that sorts before today but names no day cannot be posted.
  const std::string bad = rows.session(group, "2025-02-30");
  rows.person({.full_name = "أمل", .kind = "staff", .salary_dh = 1000, .salary_start = "2025-01-01"});
  auto ran = run_accrual(db.store, d("2025-03-05"));
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().text(), "bad business date 2025-02-30");
  EXPECT_EQ(status_of(good), "scheduled");
  EXPECT_EQ(status_of(bad), "scheduled");
  EXPECT_EQ(db.count("SELECT count(*) FROM instructor_earning"), 0);
  EXPECT_EQ(db.count("SELECT count(*) FROM change_journal"), 0);
  // The job wrapper reports the same failure.
  EXPECT_FALSE(run_accrual_job(db.store, d("2025-03-05")));
}

}  // namespace
}  // namespace zuvo::store
