// Monthly charges as the program raises them at start-up, seen through the commands: the months
// due since the last start across month ends, the every-month discount kept on the enrolment,
// freezes and group end dates, advance credit spent on the new months, a locked day rolled
// forward, and each month billed at the price it had: months that cost nothing (a free group, a
// first month prorated to nothing) are never billed later, and a price change bills the months
// due so far at the old price first.
#include <gtest/gtest.h>

#include "app/dispatch/json.h"
#include "store/connection.h"
#include "tests/app/billing_center.h"

namespace zuvo::test {
namespace {

// Each test starts from a BillingCenter dated 2025-01-15. Members are initialised in declaration
// order and c comes first, so the student and the 40000-a-month group are created inside that
// centre before any test body runs.
class MonthlyChargeTest : public testing::Test {
 protected:
  // The start date makes the 15th the due day of every enrolment made before a test moves the
  // clock, which is why most expected rows fall due on the 15th.
  MonthlyChargeTest() : c("2025-01-15") {}

  // Starts the program again on `date`, signed in as the manager.
  void restart_on(std::string_view date) {
    // The date is set before the reopen because the months are raised at start-up against today;
    // the other order would bill against the previous day. The sign-in comes last so the commands
    // that follow run as c.boss.
    c.set_today(date);
    c.app.reopen();
    c.as(c.boss);
  }
  // Builds sara's enrolment input and sets first_due_date only when one is given. It then merges
  // extra over the top-level keys, which lets a test add a discount or a first payment. A refused
  // enrolment is recorded as a failure without stopping the test.
  std::string enroll(std::string_view group_id, std::optional<std::string> first_due = std::nullopt,
                     Json extra = Json::object()) {
    Json input = BillingCenter::enrollment(sara, group_id);
    if (first_due) input["first_due_date"] = *first_due;
    input.update(extra);
    Reply reply = c.enroll(input);
    EXPECT_TRUE(reply.ok) << reply;
    return reply.json["enrollment"].value("id", "");
  }
  // "period|due date|gross|discount|net" of the enrolment's monthly charges, oldest first.
  std::vector<std::string> months(std::string_view enrollment_id) {
    return c.texts(
        "SELECT ch.period_month || '|' || coalesce(i.due_date, '-') || '|' || ch.gross_dh || '|' || "
        "ch.discount_dh || '|' || ch.net_dh FROM charge ch LEFT JOIN installment i ON i.charge_id = ch.id "
        "WHERE ch.enrollment_id = ?1 AND ch.kind = 'monthly' ORDER BY ch.period_month",
        {enrollment_id});
  }

  // Reads the last month the enrolment counts as billed, which can move forward with no charge row
  // written; .at(0) throws when the id matches no enrolment.
  std::string billed_through(std::string_view enrollment_id) {
    return c.texts("SELECT billed_through_month FROM enrollment WHERE id = ?1", {enrollment_id}).at(0);
  }

  BillingCenter c;
  std::string sara = c.student("سارة علي");
  std::string monthly = c.monthly_group(40000);
};

TEST_F(MonthlyChargeTest, EachStartChargesTheMonthsDueSinceWithTheEveryMonthDiscount) {
  // A percent value of 1000 on 40000 gives 4000 off and 36000 net, as the rows below show. The
  // every_month type repeats that discount on each month.
  const std::string every_month = c.rows.discount_type("every_month");
  const std::string id =
      enroll(monthly, std::nullopt,
             {{"discount", {{"kind", "percent"}, {"value", 1000}, {"type_id", every_month}, {"reason", "أخوة"}}}});
  // On 14 April the dues of 15 January, February and March have passed but 15 April has not, so
  // exactly three months exist.
  restart_on("2025-04-14");
  EXPECT_EQ(months(id),
            (std::vector<std::string>{"2025-01|2025-01-15|40000|4000|36000", "2025-02|2025-02-15|40000|4000|36000",
                                      "2025-03|2025-03-15|40000|4000|36000"}))
      << "April falls due tomorrow";
  // Each month carries the one approval given for the enrolment's discount.
  const std::string approval = c.texts("SELECT id FROM approval").at(0);
  // February is posted on the start day, 2025-04-14, not on its due date, and it keeps the
  // enrolment's discount reason.
  EXPECT_EQ(c.texts("SELECT ch.label_ar || '|' || ch.discount_reason || '|' || ch.approval_id || '|' || "
                    "e.business_date FROM charge ch JOIN journal_entry e ON e.id = ch.journal_entry_id "
                    "WHERE ch.period_month = '2025-02'"),
            std::vector<std::string>{"إنجليزي — الشهرية · شهر فبراير 2025|أخوة|" + approval + "|2025-04-14"});

  restart_on("2025-04-14");
  EXPECT_EQ(months(id).size(), 3u) << "a second start on the same day charges nothing";
  restart_on("2025-04-15");
  EXPECT_EQ(months(id).size(), 4u);
  // Four months at 36000 each make 144000; the preview is asked with amount 0 and only its balance
  // is read.
  EXPECT_EQ(c.call("payment_preview", {{"studentId", sara}, {"amount", 0}}).json["student_balance"], 144000);
  c.expect_books_balance();
}

TEST_F(MonthlyChargeTest, AMonthEndEnrollmentIsBilledOnThe28thAfterItsFirstMonth) {
  // February has no 31st, so its due day becomes the 28th, and March stays on the 28th. A start on
  // 31 March therefore already sees March as due.
  c.set_today("2025-01-31");
  const std::string id = enroll(monthly);
  restart_on("2025-03-31");
  EXPECT_EQ(months(id),
            (std::vector<std::string>{"2025-01|2025-01-31|40000|0|40000", "2025-02|2025-02-28|40000|0|40000",
                                      "2025-03|2025-03-28|40000|0|40000"}));
}

TEST_F(MonthlyChargeTest, FreezesAndAnEndedGroupStopTheMonths) {
  const std::string frozen = enroll(monthly);
  // An open-ended freeze from 1 February stops every month after January.
  c.rows.exec(
      "INSERT INTO enrollment_freeze(id, enrollment_id, from_date, to_date) VALUES ('f1', ?1, '2025-02-01', NULL)",
      {frozen});
  const std::string paused = enroll(c.monthly_group(40000, "المتوقفة"));
  // A freeze over February and March skips just those two months, so April and May are billed on
  // the 15th.
  c.rows.exec(
      "INSERT INTO enrollment_freeze(id, enrollment_id, from_date, to_date) VALUES ('f2', ?1, '2025-02-01', "
      "'2025-03-31')",
      {paused});
  // The group ends on 20 February. February falls due on the 15th, before the end, so it is
  // billed; March is not.
  const std::string ending =
      enroll(c.group({.name = "تنتهي", .price_dh = 40000, .pricing = "monthly", .end_date = "2025-02-20"}));
  restart_on("2025-05-20");
  EXPECT_EQ(months(frozen).size(), 1u);
  EXPECT_EQ(months(paused),
            (std::vector<std::string>{"2025-01|2025-01-15|40000|0|40000", "2025-04|2025-04-15|40000|0|40000",
                                      "2025-05|2025-05-15|40000|0|40000"}));
  EXPECT_EQ(months(ending),
            (std::vector<std::string>{"2025-01|2025-01-15|40000|0|40000", "2025-02|2025-02-15|40000|0|40000"}));
}

TEST_F(MonthlyChargeTest, CreditPaysTheNewMonthsAndALockedDayRollsForward) {
  // The 100000 first payment covers January's 40000 and leaves 60000 as credit.
  const std::string id = enroll(monthly, std::nullopt, {{"first_payment", {{"amount", 100000}, {"method", "cash"}}}});
  EXPECT_EQ(c.credit(sara), 60000);
  c.rows.lock_through("2025-03-20");
  restart_on("2025-03-20");
  // February and March cost 80000; the 60000 credit is spent on them first, which leaves 20000
  // open.
  EXPECT_EQ(months(id).size(), 3u);
  EXPECT_EQ(c.credit(sara), 0);
  EXPECT_EQ(c.open_dues(sara), 20000);
  // The locked 20 March cannot take the postings, so every month raised in that start rolls
  // forward to 2025-03-21.
  EXPECT_EQ(c.texts("SELECT DISTINCT e.business_date FROM charge ch JOIN journal_entry e ON e.id = ch.journal_entry_id "
                    "WHERE ch.period_month > '2025-01'"),
            std::vector<std::string>{"2025-03-21"});
  c.expect_books_balance();
}

TEST_F(MonthlyChargeTest, APriceChangeBillsTheMonthsDueSoFarAtTheOldPrice) {
  Json free_group = c.saved_group(0, "monthly", "المجانية", 1);
  Json paid_group = c.saved_group(40000, "monthly", "المدفوعة", 2);
  const std::string free_seat = enroll(free_group["id"].get<std::string>());
  const std::string paid_seat = enroll(paid_group["id"].get<std::string>());
  // A zero-priced month writes no charge row at all.
  EXPECT_TRUE(months(free_seat).empty());

  c.set_today("2025-02-20");
  paid_group["capacity"] = 25;
  c.ok("group_save", {{"input", paid_group}});
  EXPECT_EQ(months(paid_seat).size(), 1u) << "an edit that keeps the price bills nothing";

  // No start since January: the months due up to the change are billed at the old price first.
  c.set_today("2025-03-18");
  // The free group's months up to March close at zero, so billed_through reaches 2025-03 with no
  // rows and they are never billed at 20000.
  ASSERT_TRUE(c.reprice(free_group, 20000).ok);
  ASSERT_TRUE(c.reprice(paid_group, 50000).ok);
  EXPECT_TRUE(months(free_seat).empty());
  EXPECT_EQ(billed_through(free_seat), "2025-03");
  // February and March were due before the change, so they are billed at the old 40000.
  EXPECT_EQ(months(paid_seat),
            (std::vector<std::string>{"2025-01|2025-01-15|40000|0|40000", "2025-02|2025-02-15|40000|0|40000",
                                      "2025-03|2025-03-15|40000|0|40000"}));
  EXPECT_EQ(c.texts("SELECT DISTINCT j.user_id FROM change_journal j JOIN charge ch ON ch.id = j.entity_id "
                    "WHERE j.entity = 'charge' AND ch.period_month > '2025-01'"),
            std::vector<std::string>{c.boss})
      << "billed by the manager who changed the price";

  // A later start finds those months already billed, so neither seat gains a row at the new price.
  restart_on("2025-03-20");
  EXPECT_TRUE(months(free_seat).empty()) << "no month before the change is billed at the new price";
  EXPECT_EQ(months(paid_seat).size(), 3u);
  // April is the first month due after the change: 20000 and 50000.
  restart_on("2025-04-15");
  EXPECT_EQ(months(free_seat), std::vector<std::string>{"2025-04|2025-04-15|20000|0|20000"});
  EXPECT_EQ(months(paid_seat).back(), "2025-04|2025-04-15|50000|0|50000");
  c.expect_books_balance();
}

TEST_F(MonthlyChargeTest, APriceChangeWhoseMonthsCannotBeBilledIsNotSaved) {
  Json group = c.saved_group(40000, "monthly", "المدفوعة");
  const std::string seat = enroll(group["id"].get<std::string>());
  // Month 13 makes the freeze date unparseable, and the price change must bill the due months
  // before it can be saved.
  c.rows.exec("INSERT INTO enrollment_freeze(id, enrollment_id, from_date) VALUES ('f', ?1, '2025-13-01')", {seat});
  c.set_today("2025-03-18");
  Reply reply = c.reprice(group, 50000);
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(reply.message(), "bad date 2025-13-01");
  // count here reads the single value the query returns: the price is still 40000.
  EXPECT_EQ(c.count("SELECT price_dh FROM class_group WHERE id = ?1", {group["id"].get<std::string>()}), 40000);
}

TEST_F(MonthlyChargeTest, AFirstMonthProratedToNothingIsNeverBilledInFull) {
  // 10 for one day of 31 rounds to 0, so January gets no charge row, yet it counts as billed.
  c.rows.prorate_first_months();
  c.set_today("2025-01-31");
  const std::string id = enroll(c.monthly_group(10, "الرمزية"));  // 10 dirhams for 1 day of 31: 0
  EXPECT_TRUE(months(id).empty());
  EXPECT_EQ(billed_through(id), "2025-01");
  restart_on("2025-02-28");
  EXPECT_EQ(months(id), std::vector<std::string>{"2025-02|2025-02-28|10|0|10"});
}

TEST_F(MonthlyChargeTest, AFreeGroupOwesNothingAllYearAndNothingBackOnceItIsPaid) {
  Json group = c.saved_group(0, "monthly", "التجريبية");
  const std::string id = enroll(group["id"].get<std::string>());
  // Each start passes month ends at price 0, so billed_through follows the clock to 2026-01
  // without a single row.
  for (const char* day : {"2025-03-01", "2025-07-20", "2025-12-31", "2026-01-15"}) restart_on(day);
  EXPECT_TRUE(months(id).empty());
  EXPECT_EQ(billed_through(id), "2026-01");
  c.set_today("2026-01-20");
  // January's due day passed at price 0 before this change, so January is never billed at 30000.
  ASSERT_TRUE(c.reprice(group, 30000).ok);
  restart_on("2026-02-15");
  EXPECT_EQ(months(id), std::vector<std::string>{"2026-02|2026-02-15|30000|0|30000"});
  // Only February is billed, so the student owes exactly 30000.
  EXPECT_EQ(c.open_dues(sara), 30000);
  c.expect_books_balance();
}

}  // namespace
}  // namespace zuvo::test
